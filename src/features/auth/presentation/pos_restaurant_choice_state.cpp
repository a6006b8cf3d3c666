/*
 * Feeds two lists of restaurants to the view: those offered during sign-in and the bindings saved
 * on this terminal. Both classes listen to the session's stateChanged and pass choices back to the
 * session controller. The sign-in panel keeps its own copy of the list and a selection that
 * outlives refreshes, and enters only when told to. The saved picker stores no list, reads the
 * session record on each call and switches as soon as an entry is chosen. The free functions at
 * the top supply the tile data and the fallback names.
 */
#include "features/auth/presentation/pos_restaurant_choice_state.h"

#include "core/pos_async.h"
#include "shared/i18n/pos_i18n.h"

namespace quorvale {

QVariantMap posRestaurantTile(const PosRestaurantAccess &access, bool selected,
                              const QString &langCode)
{
    // An unnamed terminal gets the translated generic name, which also goes into the detail line:
    // "Bar 1" with "EUR" reads "Bar 1 · EUR".
    const QString terminal = access.terminalName.isEmpty()
        ? posT(langCode, QStringLiteral("login.pos_terminal"))
        : access.terminalName;
    return {
        {QStringLiteral("restaurantId"), access.restaurantId},
        {QStringLiteral("terminalId"), access.terminalId},
        {QStringLiteral("name"), access.displayName()},
        {QStringLiteral("terminalName"), terminal},
        {QStringLiteral("currency"), access.currency},
        {QStringLiteral("detail"), terminal + QStringLiteral(" · ") + access.currency},
        {QStringLiteral("selected"), selected},
    };
}

QString posCurrentRestaurantTitle(const PosSessionState &state, const QString &langCode)
{
    if (!state.restaurantName.isEmpty())
        return state.restaurantName;
    // Without a name the title is built from the restaurant id, so the result depends on the
    // language only in this case.
    return posT(langCode, QStringLiteral("login.restaurant_number"),
                {{QStringLiteral("id"), state.restaurantId}});
}

QString posCurrentTerminalName(const PosSessionState &state, const QString &langCode)
{
    return state.terminalName.isEmpty() ? posT(langCode, QStringLiteral("login.pos_terminal"))
                                        : state.terminalName;
}

// --- restaurant choice ---

PosRestaurantSelectPanelState::PosRestaurantSelectPanelState(QObject *parent) : QObject(parent) {}

void PosRestaurantSelectPanelState::setSession(PosSessionController *session)
{
    if (session == m_session)
        return;
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    if (m_session)
        connect(m_session, &PosSessionController::stateChanged, this,
                &PosRestaurantSelectPanelState::takeList);
    // Takes over the new session's list at once rather than at its next change. With a null
    // session this empties both the list and the selection.
    takeList();
}

void PosRestaurantSelectPanelState::setLangCode(const QString &code)
{
    if (code == m_langCode)
        return;
    m_langCode = code;
    emit changed();
}

void PosRestaurantSelectPanelState::takeList()
{
    const QList<PosRestaurantAccess> next =
        m_session ? m_session->state().pendingRestaurants : QList<PosRestaurantAccess>{};
    // An unchanged list with a selection is left as it is, so a refresh doesn't undo what staff
    // picked.
    if (next != m_accesses || !m_selected) {
        std::optional<PosRestaurantAccess> kept;
        if (m_selected) {
            for (const PosRestaurantAccess &access : next) {
                // Matched by id, but the entry from the new list is kept, so changed names or
                // terminals come along. With 9 selected, a new list of 12 and 9 keeps 9, while a
                // list of 12 and 15 falls back to 12.
                if (access.restaurantId == m_selected->restaurantId) {
                    kept = access;
                    break;
                }
            }
        }
        if (!kept && !next.isEmpty())
            kept = next.first();
        m_accesses = next;
        m_selected = kept;
    }
    // Emitted even when the list is the same, because busy() and error() read the same session
    // record and may have changed.
    emit changed();
}

QVariantList PosRestaurantSelectPanelState::tiles() const
{
    QVariantList out;
    for (const PosRestaurantAccess &access : m_accesses)
        out.append(posRestaurantTile(
            access, m_selected && access.restaurantId == m_selected->restaurantId, m_langCode));
    return out;
}

int PosRestaurantSelectPanelState::selectedIndex() const
{
    // -1 stands for no selection, as with an empty list.
    if (!m_selected)
        return -1;
    for (int i = 0; i < m_accesses.size(); ++i) {
        if (m_accesses.at(i).restaurantId == m_selected->restaurantId)
            return i;
    }
    return -1;
}

bool PosRestaurantSelectPanelState::busy() const
{
    return m_session && m_session->state().busy;
}

QString PosRestaurantSelectPanelState::error() const
{
    return m_session ? m_session->state().error : QString();
}

void PosRestaurantSelectPanelState::select(int index)
{
    // The choice is frozen while the session is busy, and an index outside the list is ignored.
    if (busy() || index < 0 || index >= m_accesses.size())
        return;
    m_selected = m_accesses.at(index);
    emit changed();
}

void PosRestaurantSelectPanelState::enter()
{
    if (!canEnter() || !m_session)
        return;
    posSpawn(m_session->selectLoginRestaurant(*m_selected));
}

void PosRestaurantSelectPanelState::back()
{
    if (!canGoBack() || !m_session)
        return;
    // Leaving the choice signs out instead of only hiding the panel.
    m_session->signOut();
}

// --- saved bindings ---

PosSavedRestaurantPickerState::PosSavedRestaurantPickerState(QObject *parent) : QObject(parent) {}

void PosSavedRestaurantPickerState::setSession(PosSessionController *session)
{
    if (session == m_session)
        return;
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    // The signal is forwarded directly: with no copy of the list here, the view only has to read
    // again.
    if (m_session)
        connect(m_session, &PosSessionController::stateChanged, this,
                &PosSavedRestaurantPickerState::changed);
    emit changed();
}

void PosSavedRestaurantPickerState::setLangCode(const QString &code)
{
    if (code == m_langCode)
        return;
    m_langCode = code;
    emit changed();
}

QList<PosRestaurantAccess> PosSavedRestaurantPickerState::saved() const
{
    return m_session ? m_session->state().savedRestaurants : QList<PosRestaurantAccess>{};
}

QVariantList PosSavedRestaurantPickerState::items() const
{
    QVariantList out;
    for (const PosRestaurantAccess &access : saved()) {
        out.append(QVariantMap{
            {QStringLiteral("terminalId"), access.terminalId},
            {QStringLiteral("title"), access.displayName()},
            {QStringLiteral("subtitle"), access.terminalName},
        });
    }
    return out;
}

int PosSavedRestaurantPickerState::currentIndex() const
{
    const QList<PosRestaurantAccess> list = saved();
    // This also covers a missing session, for which saved() is empty, so the loop below can use
    // m_session without a check.
    if (list.isEmpty())
        return -1;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).terminalId == m_session->state().terminalId)
            return i;
    }
    // When no binding matches the session's terminal, the first entry counts as current.
    return 0;
}

QString PosSavedRestaurantPickerState::cardTitle() const
{
    return posCurrentRestaurantTitle(m_session ? m_session->state() : PosSessionState{},
                                     m_langCode);
}

QString PosSavedRestaurantPickerState::cardSubtitle() const
{
    return posCurrentTerminalName(m_session ? m_session->state() : PosSessionState{}, m_langCode);
}

void PosSavedRestaurantPickerState::choose(int index)
{
    const QList<PosRestaurantAccess> list = saved();
    if (!m_session || index < 0 || index >= list.size())
        return;
    const qint64 terminalId = list.at(index).terminalId;
    // Picking the terminal already in use does nothing, so no needless switch starts.
    if (terminalId == m_session->state().terminalId)
        return;
    // The first binding saved for that terminal.
    for (const PosRestaurantAccess &access : list) {
        // Terminal ids may repeat in the list. If entries 0 and 3 share an id, choosing index 3
        // selects entry 0.
        if (access.terminalId == terminalId) {
            posSpawn(m_session->selectSavedRestaurant(access));
            return;
        }
    }
}

} // namespace quorvale
