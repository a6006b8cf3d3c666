/*
 * Drives the bank-transfer review page from controllers read out of the terminal's scope. Once QML
 * has built the page, attach() takes the controllers and sends their change signals into update(),
 * which hands the selected record to the detail pane and rebuilds the chips and tiles. The other
 * texts and flags are worked out when QML reads them, so they reach the view only because update()
 * ends with changed(). User actions go the other way, mostly as spawned coroutines on the
 * controller, whose stateChanged signal leads back into update(). Before attach() the getters cope
 * with missing controllers and no timer polls.
 */
#include "features/manual_transfer/presentation/manual_transfer_page_state.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/manual_transfer/application/manual_transfer_access.h"
#include "features/manual_transfer/application/manual_transfer_controller.h"
#include "features/manual_transfer/application/manual_transfer_summary_controller.h"
#include "features/manual_transfer/presentation/manual_transfer_texts.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "features/shifts/application/shift_controller.h"
#include "features/shifts/presentation/shift_reconciliation_dialog.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"

#include <QQuickItem>

namespace quorvale {

// Reads the session and shift afresh on each call, so callers must ask again after either changes.
// With payment.create, no shift and the shift state still loading, the banner shows but its button
// stays off; once loading ends without a shift, both are true. Without payment.create both are
// false, whatever the shift is.
ManualTransferScreenFacts manualTransferScreenFacts(Scope &scope)
{
    const QStringList &permissions = scope.read(posSessionStateProvider).permissions;
    const ShiftState &shift = scope.read(shiftControllerProvider).state();
    ManualTransferScreenFacts facts;
    facts.mayResolve = manualTransferMayResolve(permissions, shift);
    facts.showsShiftBanner
        = permissions.contains(QStringLiteral("payment.create")) && !shift.shift.has_value();
    facts.canOpenShift = facts.showsShiftBanner && !shift.loading;
    return facts;
}

ManualTransferPageState::ManualTransferPageState(QObject *parent)
    : QObject(parent)
{
    // Only the interval is set here. The timer starts in attach(), so a page that found no scope
    // does not poll.
    m_poll.setInterval(pollInterval);
    // Single shot, and restarted by each text change: keystrokes at 0, 200 and 400 ms lead to one
    // search at 850 ms.
    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(searchDelay);
    // The controller is held by a QPointer and may be gone when the timer fires, hence the check
    // before each use.
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (m_controller)
            posSpawn(m_controller->refresh(true));
    });
    connect(&m_searchDelay, &QTimer::timeout, this, &ManualTransferPageState::applySearch);
    // Only the text of the last keystroke within the delay is searched for.
    connect(&m_search, &PosTextController::textChanged, this, [this] { m_searchDelay.start(); });
    // The shelf lives inside this state, so its loader never outlives it.
    m_shelf = new ManualTransferProofShelf(
        [this](qint64 requestId, qint64 proofId) {
            return loadManualTransferProof(m_controller, requestId, proofId);
        },
        this);
    // The pane works on the shelf by reference, so the shelf has to be created first.
    m_detail = new ManualTransferDetailPane(*m_shelf, this);
    connect(m_detail, &ManualTransferDetailPane::backRequested, this, &ManualTransferPageState::back);
}

ManualTransferPageState::~ManualTransferPageState()
{
    m_poll.stop();
    m_searchDelay.stop();
}

// Waits for completion because the QML engine, and through it the scope, is looked up from the
// finished object. Without a scope the page stays unattached: it logs a warning, update() returns
// early, and chips and tiles stay empty.
void ManualTransferPageState::componentComplete()
{
    QQmlEngine *engine = qmlEngine(this);
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    if (!scope) {
        qCWarning(lcPosTransfers, "The transfer page was built without the terminal's scope");
        return;
    }
    attach(*scope);
}

// Takes effect once. A second call would connect every signal again and run update() several times
// per change, so it returns as soon as a scope is held. The scope is kept as a plain pointer and
// must outlive this state, while the controllers are guarded by QPointer.
void ManualTransferPageState::attach(Scope &scope)
{
    if (m_scope)
        return;
    m_scope = &scope;
    m_controller = &scope.read(manualTransferControllerProvider);
    m_summary = &scope.read(manualTransferSummaryControllerProvider);
    m_shift = &scope.read(shiftControllerProvider);
    m_realtime = &scope.read(posRealtimeControllerProvider);
    m_session = &scope.read(posSessionControllerProvider);
    // Remembered before the signal is connected, so that only a tick that moves after attaching
    // causes a reload.
    m_refreshTick = m_realtime->refreshTick();

    connect(m_controller, &ManualTransferController::stateChanged, this,
        &ManualTransferPageState::update);
    connect(m_summary, &ManualTransferSummaryController::stateChanged, this,
        &ManualTransferPageState::update);
    connect(m_shift, &ShiftController::stateChanged, this, &ManualTransferPageState::update);
    connect(m_session, &PosSessionController::stateChanged, this, &ManualTransferPageState::update);
    // The realtime state also changes for reasons other than the tick, so the tick is compared
    // first. With 7 remembered, a change that still reports 7 is ignored, and one that reports 8
    // stores 8 and refreshes once.
    connect(m_realtime, &PosRealtimeController::stateChanged, this, [this] {
        if (!m_realtime || m_realtime->refreshTick() == m_refreshTick)
            return;
        m_refreshTick = m_realtime->refreshTick();
        if (m_controller)
            posSpawn(m_controller->refresh(true));
    });
    m_poll.start();
    update();
}

// The single path from controller state to the view. It is safe to call early, as the setters do,
// because it does nothing until attach() has run. The detail pane gets its inputs before changed()
// is emitted, so showsDetailPane(), which asks the pane whether it has a request, answers from the
// new state.
void ManualTransferPageState::update()
{
    if (!m_scope || !m_controller)
        return;
    const ManualTransferState &state = m_controller->state();
    // Decisions need a loaded record as well as the right to resolve; without a record the facts
    // are not even read.
    const bool decisions = state.detail && manualTransferScreenFacts(*m_scope).mayResolve;
    m_detail->setInputs(state.detail, state.busy, decisions, narrow(), m_langCode,
        manualTransferTimePreferences(m_scope->read(posSessionStateProvider)));
    QVariantList chips = buildChips();
    // Compared by content, because a poll that brings back the same rows would otherwise make the
    // views rebuild them every 15 seconds.
    if (chips != m_chips) {
        m_chips = std::move(chips);
        emit chipsChanged();
    }
    QVariantList tiles = buildTiles();
    if (tiles != m_tiles) {
        m_tiles = std::move(tiles);
        emit tilesChanged();
    }
    // Emitted unconditionally, since the properties behind it are computed on reading and there is
    // no stored copy to compare with.
    emit changed();
}

// The language is normalized before the comparison, so two spellings of the same locale count as
// no change. The chip and tile labels are built in this language, which is why update() has to
// run. The emit after it is what tells QML before attach(), when update() returns without
// emitting.
void ManualTransferPageState::setLangCode(const QString &langCode)
{
    const QString normalized = normalizePOSLocale(langCode);
    if (normalized == m_langCode)
        return;
    m_langCode = normalized;
    update();
    emit changed();
}

// Passing the 920 limit, say from 1280 to 900, changes what narrow() gives to the detail pane, so
// update() runs here too. As in setLangCode(), the extra emit covers the time before attach().
void ManualTransferPageState::setAvailableWidth(qreal width)
{
    if (qFuzzyCompare(width, m_width))
        return;
    m_width = width;
    update();
    emit changed();
}

QString ManualTransferPageState::t(const char *key) const
{
    return posT(m_langCode, QString::fromLatin1(key));
}

QString ManualTransferPageState::title() const
{
    return t("manual_transfer.title");
}

QString ManualTransferPageState::subtitle() const
{
    return t("manual_transfer.subtitle");
}

QString ManualTransferPageState::searchHint() const
{
    return t("manual_transfer.search_hint");
}

QString ManualTransferPageState::refreshLabel() const
{
    return t("common.refresh");
}

bool ManualTransferPageState::loading() const
{
    return m_controller && m_controller->loading();
}

bool ManualTransferPageState::refreshing() const
{
    return m_controller && m_controller->refreshing();
}

// The first chip has an empty status code and is the selected one while the controller's filter is
// empty, or when there is no controller. The codes are passed back unchanged through
// setStatusFilter(), so they must match what the controller expects.
QVariantList ManualTransferPageState::buildChips() const
{
    const QString current = m_controller ? m_controller->statusFilter() : QString();
    QVariantList out;
    for (const char *status :
        { "", "proof_submitted", "reviewing", "awaiting_transfer", "confirmed", "rejected" }) {
        const QString code = QString::fromLatin1(status);
        out.append(QVariantMap { { QStringLiteral("status"), code },
            { QStringLiteral("label"), manualTransferStatusLabel(m_langCode, code) },
            { QStringLiteral("selected"), code == current } });
    }
    return out;
}

QString ManualTransferPageState::queueTitle() const
{
    return posT(m_langCode, QStringLiteral("manual_transfer.queue_count"),
        { { QStringLiteral("count"), m_controller ? m_controller->total() : 0 } });
}

QString ManualTransferPageState::emptyText() const
{
    return t("manual_transfer.empty");
}

// Builds one map per request in the controller's order. The keys are the ones the QML rows read,
// so renaming one needs the same change there. A request without a submission time gets an empty
// string instead of a date.
QVariantList ManualTransferPageState::buildTiles() const
{
    QVariantList out;
    if (!m_controller || !m_scope)
        return out;
    const ManualTransferState &state = m_controller->state();
    const PosDateTimePreferences preferences
        = manualTransferTimePreferences(m_scope->read(posSessionStateProvider));
    for (const ManualTransferRequest &request : state.items) {
        const ManualTransferStatusLook look = manualTransferStatusLook(request.status);
        out.append(QVariantMap {
            { QStringLiteral("id"), request.id },
            { QStringLiteral("label"), request.displayLabel() },
            { QStringLiteral("amount"), formatMoneyMinor(request.amountMinor, request.currency) },
            { QStringLiteral("statusLine"),
                manualTransferStatusLabel(m_langCode, request.status) + QStringLiteral(" · ")
                    + request.transferReference },
            { QStringLiteral("submittedAt"),
                request.submittedAt
                    ? PosTimeFormatter::fullDateTime(*request.submittedAt, preferences)
                    : QString() },
            { QStringLiteral("statusIcon"), look.icon },
            { QStringLiteral("statusColor"), look.color },
            { QStringLiteral("selected"), request.id == state.selectedId },
        });
    }
    return out;
}

bool ManualTransferPageState::showsShiftBanner() const
{
    return m_scope && manualTransferScreenFacts(*m_scope).showsShiftBanner;
}

bool ManualTransferPageState::canOpenShift() const
{
    return m_scope && manualTransferScreenFacts(*m_scope).canOpenShift;
}

QString ManualTransferPageState::shiftBannerText() const
{
    return manualTransferShiftBannerText(m_langCode);
}

QString ManualTransferPageState::shiftBannerButton() const
{
    return manualTransferShiftBannerButton(m_langCode);
}

// Needs a loaded summary, so the banner does not flash up before the setting is known. With
// transfers disabled, 3 pending reviews show it and 0 hide it, as there is then nothing left to
// review.
bool ManualTransferPageState::showsDisabledBanner() const
{
    if (!m_summary)
        return false;
    const ManualTransferSummaryState &summary = m_summary->state();
    return summary.loaded && !summary.enabled && summary.pendingReviewCount > 0;
}

QString ManualTransferPageState::disabledText() const
{
    return posAdhocTextForLang(m_langCode,
        QStringLiteral("Bank transfer is disabled. Only existing payment proofs can be reviewed."),
        QStringLiteral("La transferencia bancaria está desactivada. Solo se pueden revisar "
                       "justificantes pendientes."),
        QStringLiteral("银行转账已停用，仅可处理现有待审核凭证。"),
        QStringLiteral("銀行轉帳已停用，僅可處理現有待審核憑證。"));
}

QString ManualTransferPageState::errorText() const
{
    const QString error = m_controller ? m_controller->error() : QString();
    return error.isEmpty() ? QString() : posApiErrorText(m_langCode, QString(), error);
}

// In the narrow layout the detail replaces the list only if it was asked for there and a record is
// present. A request selected at width 1280 therefore does not cover the list when the width drops
// to 900, because selectRequest() sets the flag only while narrow.
bool ManualTransferPageState::showsDetailPane() const
{
    if (!narrow())
        return true;
    return m_detailAsked && m_detail && m_detail->hasRequest();
}

void ManualTransferPageState::refresh()
{
    if (m_controller)
        m_controller->requestRefresh();
}

void ManualTransferPageState::setStatusFilter(const QString &status)
{
    if (m_controller)
        posSpawn(m_controller->setStatusFilter(status));
}

// Entry point for QML, which cannot await the task; a failure is logged here and goes no further.
void ManualTransferPageState::select(qint64 id)
{
    posSpawn(selectRequest(id), [](std::exception_ptr) {
        qCWarning(lcPosTransfers, "A transfer request could not be opened");
    });
}

QCoro::Task<> ManualTransferPageState::selectRequest(qint64 id)
{
    if (!m_controller || !m_scope)
        co_return;
    // The page can be destroyed while the record loads, so no member may be touched after the
    // await until this pointer has been checked.
    QPointer<ManualTransferPageState> self(this);
    const bool review = manualTransferScreenFacts(*m_scope).mayResolve;
    QCoro::Task<> selecting = m_controller->select(id, review);
    co_await std::move(selecting);
    // Width is checked after loading, so a window resized in the meantime gets the layout that
    // fits it now.
    if (!self || !narrow())
        co_return;
    m_detailAsked = true;
    emit changed();
}

// Only the flag is cleared. The controller keeps its selection, so the tile stays marked, and
// since chips and tiles do not depend on the flag, changed() is enough.
void ManualTransferPageState::back()
{
    m_detailAsked = false;
    emit changed();
}

// Checks the rule again instead of relying on the button's state, which may be out of date by the
// time of the click.
void ManualTransferPageState::openShift(QQuickItem *context)
{
    if (!canOpenShift())
        return;
    posSpawn(showOpenShiftDialog(context));
}

// Reads the text when the delay ends, not when the key was pressed, so the latest input is what
// gets searched.
void ManualTransferPageState::applySearch()
{
    if (m_controller)
        posSpawn(m_controller->setQuery(m_search.text()));
}

} // namespace quorvale
