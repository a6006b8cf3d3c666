/*
 * Loads transfer requests over REST in coroutines and publishes each step as a whole new state
 * through setState(). build() opens a new generation and queues the first refresh(), which fetches
 * the list and then awaits select() for the chosen record. confirm() and reject() send their call
 * through decided() and finish in afterDecision(), which reloads. The session may change or the
 * object may go while a load or decision is suspended, so each notes the generation first and,
 * once resumed, tests a QPointer and then the numbers before it touches members.
 */
#include "features/manual_transfer/application/manual_transfer_controller.h"

#include "core/json_readers.h"
#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/manual_transfer/application/manual_transfer_summary_controller.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/idempotency/pos_idempotency_key.h"

#include <QJsonArray>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace quorvale {

namespace {

// Serves both the creation and the later update of the provider, so both start from the same two
// inputs.
void buildFromSession(ManualTransferController &controller, Scope &scope)
{
    const PosSessionState &session = scope.read(posSessionStateProvider);
    controller.build(session, scope.read(posApiClientProvider));
}

// A missing or non-array "items" gives an empty list, and entries that are not objects are
// skipped.
QList<ManualTransferRequest> requestsOf(const QJsonObject &answer)
{
    QList<ManualTransferRequest> requests;
    const QJsonValue items = answer.value(QLatin1String("items"));
    if (!items.isArray())
        return requests;
    for (const QJsonValue &item : items.toArray()) {
        if (item.isObject())
            requests.append(ManualTransferRequest::fromJson(item.toObject()));
    }
    return requests;
}

// The record as the detail, and in place of every list entry with its id.
ManualTransferState withRecord(ManualTransferState state, const ManualTransferRequest &record)
{
    // The list is not filtered again here: an entry whose new status no longer fits the filter
    // stays until the next list load. A record that is not listed changes the detail alone.
    for (ManualTransferRequest &item : state.items) {
        if (item.id == record.id)
            item = record;
    }
    state.detail = record;
    return state;
}

} // namespace

const ManualTransferState ManualTransferState::idle {};

// Everything but the loading flag is at its default, so a new session also starts without the
// earlier status filter and search text.
ManualTransferState ManualTransferState::initial()
{
    ManualTransferState state;
    state.loading = true;
    return state;
}

ManualTransferState ManualTransferState::withoutDetail() const
{
    ManualTransferState next = *this;
    next.detail.reset();
    return next;
}

const Provider<ManualTransferController> manualTransferControllerProvider {
    { "manualTransferControllerProvider" },
    [](Scope &scope) {
        // The callbacks hold the scope by reference and need it alive whenever they run. They look
        // up the other controllers at the time of the call, not while this one is being made.
        auto controller = std::make_unique<ManualTransferController>(
            [&scope] { scope.read(posSessionControllerProvider).handleUnauthorized(); },
            [&scope] { return scope.read(manualTransferSummaryControllerProvider).refresh(); });
        buildFromSession(*controller, scope);
        return controller;
    },
    [](ManualTransferController &controller, Scope &scope) { buildFromSession(controller, scope); }
};

ManualTransferController::ManualTransferController(std::function<void()> handleUnauthorized,
    std::function<QCoro::Task<>()> refreshSummary, QObject *parent)
    : QObject(parent)
    , m_handleUnauthorized(std::move(handleUnauthorized))
    , m_refreshSummary(std::move(refreshSummary))
{
}

void ManualTransferController::setState(ManualTransferState state)
{
    // An equal state is dropped, so stateChanged() means that some field differs. The member is
    // replaced before the signal, so handlers read the new values.
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

void ManualTransferController::build(
    const PosSessionState &session, std::shared_ptr<PosApiClient> client)
{
    // Raised before anything else, on a sign-out too, so that answers still under way for the
    // earlier session no longer pass isCurrent().
    ++m_generation;
    m_client = session.phase == PosSessionPhase::authenticated ? std::move(client) : nullptr;
    if (!m_client) {
        setState(ManualTransferState::idle);
        return;
    }
    setState(ManualTransferState::initial());
    const quint64 generation = m_generation;
    // The timer waits for the event loop, and with this object as its context it does not fire
    // once the object is gone. If build() runs twice before that, the first timer finds an older
    // generation and does nothing.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            requestRefresh();
    });
}

void ManualTransferController::requestRefresh()
{
    posSpawn(refresh());
}

void ManualTransferController::requestSelect(qint64 id, bool review)
{
    posSpawn(select(id, review));
}

// Decisions use Load::none and are judged by generation alone. Loads must also carry the newest
// number of their kind: if list loads 4 and 5 overlap, the answer to 4 is dropped even when it
// arrives last.
bool ManualTransferController::isCurrent(quint64 generation, Load load, quint64 revision) const
{
    if (generation != m_generation)
        return false;
    switch (load) {
    case Load::none:
        return true;
    case Load::list:
        return revision == m_listRevision;
    case Load::detail:
        return revision == m_detailRevision;
    }
    return false;
}

// The tasks of the REST client are made in statements of their own and then awaited, so that no
// temporary of the call lives across a suspension.

QCoro::Task<> ManualTransferController::refresh(bool keepSelection)
{
    if (!m_client)
        co_return;
    QPointer<ManualTransferController> self(this);
    // The local copy keeps the client alive through the suspension, even if build() replaces or
    // drops the member meanwhile.
    const std::shared_ptr<PosApiClient> client = m_client;
    const quint64 generation = m_generation;
    const quint64 revision = ++m_listRevision;
    ManualTransferState next = m_state;
    (next.items.isEmpty() ? next.loading : next.refreshing) = true;
    next.error.clear();
    setState(std::move(next));

    QJsonObject answer;
    try {
        auto list = client->listManualTransferRequests(m_state.query, m_state.statusFilter);
        answer = co_await std::move(list);
    } catch (const PosApiException &error) {
        // A service failure becomes the state's error and the task ends normally. Any other
        // exception clears the flags and goes on to whoever awaits the task.
        if (self)
            handleError(error, generation, Load::list, revision);
        co_return;
    } catch (...) {
        if (self)
            clearFlags(generation, Load::list, revision);
        throw;
    }
    // The pointer must be tested first, because isCurrent() reads members of an object that may be
    // gone.
    if (!self || !isCurrent(generation, Load::list, revision))
        co_return;

    const QList<ManualTransferRequest> items = requestsOf(answer);
    // A tap that selected a request while the list loaded wins over the earlier selection.
    qint64 chosen = keepSelection ? m_state.selectedId : 0;
    const bool listed = std::any_of(items.begin(), items.end(),
        [chosen](const ManualTransferRequest &item) { return item.id == chosen; });
    // A selection missing from the new list falls to its first entry, or to 0 when it is empty:
    // with 7 selected, an answer of 9 and 4 selects 9.
    if (!listed)
        chosen = items.isEmpty() ? 0 : items.first().id;
    // A total that is not a number reads as absent.
    const qint64 total
        = json::numberIntValue(answer.value(QLatin1String("total"))).value_or(items.size());

    // Read again after the wait, so that changes made meanwhile, such as a detail load that has
    // begun, are not overwritten by the copy from before.
    next = m_state;
    next.loading = false;
    next.refreshing = false;
    next.items = items;
    next.total = total;
    next.selectedId = chosen;
    setState(chosen == 0 ? next.withoutDetail() : std::move(next));
    // Passing false keeps a reload from marking a proof as under review; that takes a select()
    // call with review set.
    if (chosen > 0)
        co_await select(chosen, false);
}

QCoro::Task<> ManualTransferController::select(qint64 id, bool review)
{
    if (!m_client || id <= 0)
        co_return;
    QPointer<ManualTransferController> self(this);
    const std::shared_ptr<PosApiClient> client = m_client;
    const quint64 generation = m_generation;
    // Makes any earlier record load stale: when 5 and then 8 are selected, a late answer for 5
    // cannot replace the record of 8.
    const quint64 revision = ++m_detailRevision;
    ManualTransferState next = m_state;
    next.selectedId = id;
    next.detailLoading = true;
    next.error.clear();
    setState(std::move(next));

    ManualTransferRequest record;
    try {
        auto fetch = client->getManualTransferRequest(id);
        record = ManualTransferRequest::fromJson(co_await std::move(fetch));
        // Rests on the record just fetched, as the list entry may be older. Between the two waits
        // the code uses locals alone, so one test of the object afterwards is enough.
        if (review && record.canReview()) {
            auto mark = client->reviewManualTransfer(id);
            const ManualTransferRequest reviewed
                = ManualTransferRequest::fromJson(co_await std::move(mark));
            // An answer that is not the request's record leaves the one just read.
            if (reviewed.id == id)
                record = reviewed;
        }
    } catch (const PosApiException &error) {
        if (self)
            handleError(error, generation, Load::detail, revision);
        co_return;
    } catch (...) {
        if (self)
            clearFlags(generation, Load::detail, revision);
        throw;
    }
    if (!self || !isCurrent(generation, Load::detail, revision))
        co_return;
    next = m_state;
    next.detailLoading = false;
    setState(withRecord(std::move(next), record));
}

QCoro::Task<bool> ManualTransferController::confirm(qint64 id)
{
    if (!m_client || m_state.busy)
        co_return false;
    QPointer<ManualTransferController> self(this);
    const quint64 generation = m_generation;
    QString &held = m_confirmationKeys[id];
    if (held.isEmpty())
        held = createPosIdempotencyKey(QStringLiteral("manual-transfer-confirm-%1").arg(id));
    // A copy, because the reference points into the hash and may dangle once other keys are added
    // or this one is removed.
    const QString key = held;
    // Nothing suspends between the busy test and this call, so a second confirmation or rejection
    // finds the flag set and returns false.
    setBusy();
    auto decision = decided(m_client->confirmManualTransfer(id, key), generation);
    // On a failure the key stays: a repeat is the same confirmation to the service.
    if (!co_await std::move(decision))
        co_return false;
    // The service has accepted the confirmation by now, so the result is true even though there is
    // no object left to update.
    if (!self)
        co_return true;
    // Dropped even if the session changed meanwhile: the confirmation is done, and a later one for
    // this id gets a new key.
    m_confirmationKeys.remove(id);
    co_await afterDecision(generation);
    co_return true;
}

QCoro::Task<bool> ManualTransferController::reject(qint64 id, QString reason)
{
    // A reason of nothing but spaces counts as none: the result is false, and no request is sent.
    const QString trimmed = reason.trimmed();
    if (!m_client || m_state.busy || trimmed.isEmpty())
        co_return false;
    QPointer<ManualTransferController> self(this);
    const quint64 generation = m_generation;
    setBusy();
    auto decision = decided(m_client->rejectManualTransfer(id, trimmed), generation);
    const std::optional<QJsonObject> answer = co_await std::move(decision);
    if (!answer)
        co_return false;
    if (!self)
        co_return true;
    const ManualTransferRequest record = ManualTransferRequest::fromJson(*answer);
    // An answer that is not the request's record changes nothing; the reload follows.
    if (generation == m_generation && record.id == id)
        setState(withRecord(m_state, record));
    co_await afterDecision(generation);
    co_return true;
}

void ManualTransferController::setBusy()
{
    ManualTransferState next = m_state;
    next.busy = true;
    next.error.clear();
    setState(std::move(next));
}

// The result tells success from failure by whether it holds a value, so even an empty JSON object
// counts as success. After a session change the answer is still returned, but the new state, which
// began without the busy flag, is left alone.
QCoro::Task<std::optional<QJsonObject>> ManualTransferController::decided(
    QCoro::Task<QJsonObject> call, quint64 generation)
{
    QPointer<ManualTransferController> self(this);
    try {
        QJsonObject answer = co_await std::move(call);
        if (self && generation == m_generation) {
            ManualTransferState next = m_state;
            next.busy = false;
            setState(std::move(next));
        }
        co_return answer;
    } catch (const PosApiException &error) {
        if (self)
            handleError(error, generation);
    } catch (...) {
        if (self)
            clearFlags(generation);
        throw;
    }
    co_return std::nullopt;
}

QCoro::Task<> ManualTransferController::afterDecision(quint64 generation)
{
    QPointer<ManualTransferController> self(this);
    if (generation != m_generation)
        co_return;
    // The selection is kept if the decided request is still listed; otherwise refresh() moves on
    // to the first entry. The summary waits for this reload, and the object and generation are
    // tested again because either may have changed during it.
    co_await refresh();
    if (self && generation == m_generation && m_refreshSummary)
        co_await m_refreshSummary();
}

QCoro::Task<QByteArray> ManualTransferController::loadProof(qint64 requestId, qint64 proofId)
{
    // Without a client the caller gets empty bytes, not an exception, so it must handle an empty
    // result as well as a failure.
    if (!m_client)
        co_return QByteArray();
    const std::shared_ptr<PosApiClient> client = m_client;
    co_return co_await client->getManualTransferProof(requestId, proofId);
}

QCoro::Task<> ManualTransferController::setQuery(QString query)
{
    const QString trimmed = query.trimmed();
    // Compared after trimming, so typing a trailing space causes no reload.
    if (trimmed == m_state.query)
        co_return;
    // The state must hold the new text before refresh() starts, since the request takes its search
    // text from there.
    ManualTransferState next = m_state;
    next.query = trimmed;
    setState(std::move(next));
    co_await refresh();
}

QCoro::Task<> ManualTransferController::setStatusFilter(QString status)
{
    // The status is compared and stored exactly as given, without trimming.
    if (status == m_state.statusFilter)
        co_return;
    ManualTransferState next = m_state;
    next.statusFilter = status;
    setState(std::move(next));
    co_await refresh();
}

void ManualTransferController::handleError(
    const PosApiException &error, quint64 generation, Load load, quint64 revision)
{
    // A failure of an outdated load is dropped whole, a 401 included, so it cannot put its error
    // over a newer load.
    if (!isCurrent(generation, load, revision))
        return;
    if (error.statusCode() == 401) {
        // The callback may run build() or end this object before it returns. After a build() the
        // generation has moved on, so clearFlags() leaves the new state's loading flag alone.
        QPointer<ManualTransferController> self(this);
        m_handleUnauthorized();
        // The sign-out normally starts the controller over; should it not, no flag stays set.
        if (self)
            clearFlags(generation);
        return;
    }
    ManualTransferState next = m_state;
    next.loading = next.refreshing = next.detailLoading = next.busy = false;
    next.error = error.message();
    setState(std::move(next));
}

// Leaves the error text as it is; the callers pass the exception on after this.
void ManualTransferController::clearFlags(quint64 generation, Load load, quint64 revision)
{
    if (!isCurrent(generation, load, revision))
        return;
    ManualTransferState next = m_state;
    next.loading = next.refreshing = next.detailLoading = next.busy = false;
    setState(std::move(next));
}

} // namespace quorvale
