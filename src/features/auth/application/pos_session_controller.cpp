/*
 * Publishes the session record and keeps credentials, stores and messages in step with it. Callers
 * copy m_state, edit the copy and hand it to setState, whose signal makes the scope drop its
 * snapshot and the REST client built from it. Operations take a ticket first and compare it again
 * after a wait, so a later sign-out or attempt wins. Sign-out changes the record at once and lets
 * the stores follow; unpairing writes the stores first and changes tokens and record last.
 */
#include "features/auth/application/pos_session_controller.h"

#include "core/pos_async.h"
#include "features/auth/data/pos_session_storage.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/i18n/pos_locale.h"

#include <QPointer>
#include <QTimer>
#include <QVariantMap>

namespace quorvale {

namespace {

// A dynamic property on the controller marks that the watch is connected. The state factory runs
// again after an invalidation, so without the mark three re-reads would leave four connections,
// each invalidating on every change.
const char *const kScopeWatchProperty = "_quorvale_state_watch";

} // namespace

const Provider<PosSessionController> posSessionControllerProvider {
    { "posSessionControllerProvider" },
    [](Scope &scope) {
        auto controller
            = std::make_unique<PosSessionController>(PosSessionServices::fromScope(scope));
        // The raw pointer stays valid after the unique_ptr is moved out, since the object itself
        // does not move. As the timer's context it also cancels the restore if the controller is
        // destroyed before the timer fires.
        auto *raw = controller.get();
        // Right after the current event-loop task, so that the first state is published first.
        QTimer::singleShot(0, raw, [raw] { posSpawn(raw->restore()); });
        return controller;
    }
};

const Provider<PosSessionState> posSessionStateProvider { { "posSessionStateProvider" },
    [](Scope &scope) {
        auto &session = scope.read(posSessionControllerProvider);
        // One watch per controller, whichever factory made it: each new record disposes the
        // snapshot and, with it, everything that was built from it.
        if (!session.property(kScopeWatchProperty).toBool()) {
            session.setProperty(kScopeWatchProperty, true);
            QObject::connect(&session, &PosSessionController::stateChanged, &session,
                [&scope] { scope.invalidate(posSessionStateProvider); });
        }
        // A copy, so readers hold one consistent record until the invalidation replaces it.
        return std::make_unique<PosSessionState>(session.state());
    } };

const Provider<std::shared_ptr<PosApiClient>> posApiClientProvider { { "posApiClientProvider" },
    [](Scope &scope) {
        // Reading the snapshot provider, not session.state(), is what ties the client to the
        // record: when the snapshot is disposed, the client goes with it. Whoever still holds the
        // shared pointer keeps the older client alive.
        const PosSessionState &state = scope.read(posSessionStateProvider);
        std::shared_ptr<PosApiClient> client;
        if (state.phase == PosSessionPhase::authenticated)
            client = scope.read(posSessionControllerProvider).buildClient();
        return std::make_unique<std::shared_ptr<PosApiClient>>(std::move(client));
    } };

PosSessionController::PosSessionController(QObject *parent)
    : PosSessionController(PosSessionServices::platformDefaults(), parent)
{
}

// m_storage is built from m_services after the parameter was moved from, so m_services must stay
// declared before m_storage. The storage is shared so that a suspended operation can keep it alive
// without the controller.
PosSessionController::PosSessionController(PosSessionServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_storage(std::make_shared<PosSessionStorage>(m_services.preferences, m_services.secrets))
{
    m_state.baseUrl = m_services.defaultBaseUrl;
}

PosSessionController::~PosSessionController() = default;

void PosSessionController::setState(PosSessionState state)
{
    // An equal record emits nothing, which spares a rebuild of everything that depends on the
    // snapshot.
    if (state == m_state)
        return;
    // The record carries only finished text. If the new error matches what the last text() call
    // produced, its kind and code are remembered for a later language switch; a cleared error or
    // one from elsewhere forgets them.
    if (state.error != m_state.error) {
        const bool fromLastMessage = m_lastMessage && !state.error.isEmpty()
            && state.error
                == posLoginText(m_messageLanguage, m_lastMessage->kind, m_lastMessage->errorCode);
        m_shownMessage = fromLastMessage ? m_lastMessage : std::nullopt;
    }
    m_state = std::move(state);
    emit stateChanged();
}

void PosSessionController::showMessagesIn(const QString &langCode)
{
    setMessageLanguage(langCode);
    if (!m_shownMessage || m_state.error.isEmpty())
        return;
    // Copied because setState may reassign m_shownMessage while the message is being replaced.
    const Message shown = *m_shownMessage;
    PosSessionState next = m_state;
    next.error = text(shown.kind, shown.errorCode);
    setState(std::move(next));
    m_shownMessage = shown;
}

// Raises the generation, which outdates every earlier ticket. If a pairing holds ticket 4 and the
// user signs out, the generation becomes 5 and the pairing finds itself stale when it resumes.
PosSessionController::Ticket PosSessionController::beginSessionChange()
{
    return Ticket { ++m_generation };
}

PosSessionController::Ticket PosSessionController::beginRequest()
{
    const Ticket ticket = beginSessionChange();
    PosSessionState next = m_state;
    next.busy = true;
    next.error.clear();
    next.errorField.clear();
    setState(std::move(next));
    return ticket;
}

void PosSessionController::setMessageLanguage(const QString &langCode)
{
    m_messageLanguage = normalizePOSLocale(langCode);
}

QString PosSessionController::text(PosLoginText kind, const QString &errorCode) const
{
    // Recorded even though the method is const, because setState compares the new error with this
    // message. Build the text before calling setState, and build no other in between.
    m_lastMessage = Message { kind, errorCode };
    return posLoginText(m_messageLanguage, kind, errorCode);
}

// For input refused before a request starts: neither `busy` nor the generation changes, so an
// operation already running goes on.
void PosSessionController::setError(PosLoginText kind, const QString &field)
{
    PosSessionState next = m_state;
    next.error = text(kind);
    next.errorField = field;
    setState(std::move(next));
}

// Call it only after checking the ticket; it overwrites `busy` and the message without looking at
// the generation.
void PosSessionController::failWithStorageError(PosLoginText kind)
{
    PosSessionState next = m_state;
    next.busy = false;
    next.error = text(kind, QStringLiteral("LOCAL_STORAGE_ERROR"));
    next.errorField.clear();
    setState(std::move(next));
}

void PosSessionController::noteServiceOutcome(
    const QString &baseUrl, const PosApiException *failure) const
{
    if (!m_services.noteServiceOutcome)
        return;
    // Any HTTP status counts as an answer, so a 500 still means reachable. With status 0 the
    // transport decides: a transport failure means unreachable, none means the service did answer.
    const bool answered = !failure || failure->statusCode() != 0
        || failure->transportFailure() == PosTransportFailure::none;
    m_services.noteServiceOutcome(baseUrl, answered);
}

QCoro::Task<> PosSessionController::storeShownSession()
{
    auto storage = m_storage;
    // Record and token are copied before the first wait, and only these copies are used
    // afterwards, so the writes belong to one consistent session.
    const PosSessionState shown = m_state;
    const QString terminalToken = m_terminalToken;
    if (shown.phase != PosSessionPhase::authenticated)
        co_await storage->clearStaffSession();
    if (shown.terminalId <= 0 || terminalToken.isEmpty())
        co_return;
    // The binding is written only if the stored terminal or its token differs from the one on
    // screen.
    const PosSessionStorage::StoredBinding stored = co_await storage->loadBinding();
    if (stored.terminalId == shown.terminalId && stored.access.terminalToken == terminalToken)
        co_return;
    PosRestaurantAccess binding = bindingOf(shown);
    binding.terminalToken = terminalToken;
    co_await storage->persistSelectedRestaurant(shown.baseUrl, binding);
}

QCoro::Task<> PosSessionController::storeShownSessionInTurn()
{
    QPointer<PosSessionController> self(this);
    // The record is read after the turn is won, not when the call was made. If the session changes
    // again during the wait, the newest one is stored.
    const PosAsyncMutex::Lock turn = co_await m_storageTurns.lock();
    if (self)
        co_await storeShownSession();
}

// Does not check the phase itself; posApiClientProvider asks for a client only while signed in.
std::shared_ptr<PosApiClient> PosSessionController::buildClient() const
{
    return PosApiClient::forBaseUrl(m_state.baseUrl, QString::number(m_state.terminalId),
        m_terminalToken, m_staffSessionToken, m_services.httpTimeouts);
}

// Ends the staff session but keeps the terminal token, so the next sign-in needs no new pairing.
// The staff token is cleared before the record is published, so a listener of stateChanged cannot
// build a client with it.
void PosSessionController::signOut()
{
    beginSessionChange();
    m_staffSessionToken.clear();
    m_pendingExpiry.reset();
    PosSessionState next = m_state;
    // Terminal 12 goes to the locked screen; without a terminal, id 0, there is nothing to lock
    // and the device counts as unpaired.
    next.phase = m_state.terminalId < 1 ? PosSessionPhase::unpaired : PosSessionPhase::locked;
    next.staffName.clear();
    next.staffNo.clear();
    next.permissions.clear();
    next.pendingRestaurants.clear();
    next.error.clear();
    // A request still in flight belongs to the session that just ended and will not clear it.
    next.busy = false;
    setState(std::move(next));
    // After the record: the stores follow what the screen now shows.
    posSpawn(storeShownSessionInTurn());
}

void PosSessionController::handleUnauthorized()
{
    // Several requests may fail with 401 together. The first one signs out; the rest find another
    // phase and do nothing, where a second sign-out would raise the generation and cancel a
    // sign-in just begun.
    if (m_state.phase == PosSessionPhase::authenticated)
        signOut();
}

// Drops the current terminal and falls back to the first other saved one. With 7 and 9 saved and 7
// current, 9 becomes the binding and the screen is locked; with only 7 saved, the device becomes
// unpaired.
QCoro::Task<> PosSessionController::unpair()
{
    const Ticket ticket = beginSessionChange();
    QPointer<PosSessionController> self(this);
    auto storage = m_storage;
    // The pointer is tested first because isCurrent reads a member of the controller.
    auto stale = [&] { return !self || !isCurrent(ticket); };

    m_pendingExpiry.reset();
    const PosSessionState record = m_state;
    QList<PosRestaurantAccess> remaining;
    for (const PosRestaurantAccess &access : record.savedRestaurants) {
        if (access.terminalId != record.terminalId)
            remaining.append(access);
    }

    try {
        const PosAsyncMutex::Lock turn = co_await m_storageTurns.lock();
        // Another operation may have taken over while this one waited for its turn; nothing has
        // been written yet, so leaving is enough.
        if (stale())
            co_return;
        co_await storage->clearStaffSession();
        if (record.terminalId > 0)
            co_await storage->deleteCredential(
                PosSessionStorage::secureRestaurantTokenKey(record.terminalId));
        co_await storage->saveSavedRestaurants(remaining);
        if (remaining.isEmpty()) {
            co_await storage->removeBinding();
            // Overtaken after writing: the binding on screen is put back. The turn is still held
            // here, so the variant that takes no lock is used.
            if (stale()) {
                if (self)
                    co_await storeShownSession();
                co_return;
            }
            m_terminalToken.clear();
            m_staffSessionToken.clear();
            // Starts from an empty record, so staff, restaurant and message vanish; only the
            // address and the remembered sign-in are carried over.
            PosSessionState next;
            next.phase = PosSessionPhase::unpaired;
            next.baseUrl = record.baseUrl;
            next.savedLoginId = record.savedLoginId;
            next.savedPassword = record.savedPassword;
            next.rememberPassword = record.rememberPassword;
            setState(std::move(next));
            co_return;
        }
        const PosRestaurantAccess next = remaining.first();
        co_await storage->persistSelectedRestaurant(record.baseUrl, next);
        if (stale()) {
            if (self)
                co_await storeShownSession();
            co_return;
        }
        // Tokens change only after the last check and with no wait before the record is published,
        // so terminal id and token always match.
        m_terminalToken = next.terminalToken;
        m_staffSessionToken.clear();
        PosSessionState state = withBinding(m_state, next);
        state.phase = PosSessionPhase::locked;
        state.staffName.clear();
        state.staffNo.clear();
        state.permissions.clear();
        state.pendingRestaurants.clear();
        state.savedRestaurants = remaining;
        state.busy = false;
        state.error.clear();
        setState(std::move(state));
    } catch (const std::exception &) {
        // A failed write arrives here before tokens or record were touched, so the old binding
        // stays on screen with the storage message.
        if (!stale())
            failWithStorageError(PosLoginText::loginFailed);
    }
}

// Keeps the order of the list, which choosePendingRestaurant relies on for its index. The terminal
// token is left out of what the screens receive.
QVariantList PosSessionController::describe(const QList<PosRestaurantAccess> &accesses) const
{
    QVariantList out;
    for (const PosRestaurantAccess &access : accesses) {
        out.append(QVariantMap {
            { QStringLiteral("restaurantId"), access.restaurantId },
            { QStringLiteral("restaurantName"), access.restaurantName },
            { QStringLiteral("displayName"), access.displayName() },
            { QStringLiteral("terminalId"), access.terminalId },
            { QStringLiteral("terminalName"), access.terminalName },
            { QStringLiteral("currency"), access.currency },
            { QStringLiteral("timezone"), access.timezone },
        });
    }
    return out;
}

QVariantList PosSessionController::pendingRestaurants() const
{
    return describe(m_state.pendingRestaurants);
}

QVariantList PosSessionController::savedRestaurants() const
{
    return describe(m_state.savedRestaurants);
}

void PosSessionController::requestPairing(const QString &langCode, const QString &pairingCode)
{
    posSpawn(pair(langCode, pairingCode));
}

void PosSessionController::requestAccountActivation(const QString &account, const QString &langCode,
    const QString &password, qint64 restaurantId, const QString &terminalName)
{
    posSpawn(activateWithAccount(account, langCode, password, restaurantId, terminalName));
}

void PosSessionController::requestPinLogin(
    const QString &langCode, const QString &staffNo, const QString &pin)
{
    posSpawn(login(langCode, staffNo, PosLoginMethod::pin, pin));
}

void PosSessionController::requestPasswordLogin(
    const QString &langCode, const QString &account, const QString &password, bool rememberPassword)
{
    posSpawn(login(langCode, account, PosLoginMethod::password, password, rememberPassword));
}

void PosSessionController::choosePendingRestaurant(int index)
{
    // With three pending restaurants 0 to 2 are accepted; -1 or 3, perhaps from a list that has
    // since changed, does nothing.
    if (index >= 0 && index < m_state.pendingRestaurants.size())
        posSpawn(selectLoginRestaurant(m_state.pendingRestaurants.at(index)));
}

void PosSessionController::chooseSavedRestaurant(qint64 terminalId)
{
    for (const PosRestaurantAccess &access : m_state.savedRestaurants) {
        if (access.terminalId == terminalId) {
            posSpawn(selectSavedRestaurant(access));
            // Leaves the loop at once, since the started operation may already have replaced the
            // list being walked. It received its own copy of the access.
            return;
        }
    }
}

void PosSessionController::requestUnpair()
{
    posSpawn(unpair());
}

} // namespace quorvale
