/*
 * Keeps the figures of the bank-transfer summary current for the signed-in session. The provider
 * creates the controller once and passes a changed session or client through the same build(),
 * which resets the state, restarts the timer and queues a first refresh. Timer ticks and outside
 * requests go through requestRefresh() into the refresh() coroutine, which turns the JSON answer
 * into a new state. Generation and revision counters are compared after the await, so an answer
 * for a former session or an overtaken request changes nothing.
 */
#include "features/manual_transfer/application/manual_transfer_summary_controller.h"

#include "core/json_readers.h"
#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "shared/data/api/pos_api_client.h"

#include <QPointer>

namespace quorvale {

namespace {

void buildFromSession(ManualTransferSummaryController &controller, Scope &scope)
{
    const PosSessionState &session = scope.read(posSessionStateProvider);
    controller.build(session, scope.read(posApiClientProvider));
}

// Strict on purpose of the flags below: the text "true" or the number 1 counts as false, as does a
// missing value.
bool isJsonTrue(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

} // namespace

const ManualTransferSummaryState ManualTransferSummaryState::empty { true, false, 0, false };
const ManualTransferSummaryState ManualTransferSummaryState::initial { false, false, 0, false };

const Provider<ManualTransferSummaryController> manualTransferSummaryControllerProvider {
    { "manualTransferSummaryControllerProvider" },
    [](Scope &scope) {
        // The session controller is looked up only when a 401 arrives, not while this one is being
        // created. The lambda holds the scope by reference, so the scope must outlive the
        // controller.
        auto controller = std::make_unique<ManualTransferSummaryController>(
            [&scope] { scope.read(posSessionControllerProvider).handleUnauthorized(); });
        buildFromSession(*controller, scope);
        return controller;
    },
    [](ManualTransferSummaryController &controller, Scope &scope) {
        buildFromSession(controller, scope);
    }
};

ManualTransferSummaryController::ManualTransferSummaryController(
    std::function<void()> handleUnauthorized, QObject *parent)
    : QObject(parent)
    , m_handleUnauthorized(std::move(handleUnauthorized))
{
    m_poll.setInterval(pollInterval);
    connect(&m_poll, &QTimer::timeout, this, &ManualTransferSummaryController::requestRefresh);
}

void ManualTransferSummaryController::setState(ManualTransferSummaryState state)
{
    // A poll that brings the same figures emits nothing, so QML bindings are not evaluated again.
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void ManualTransferSummaryController::build(
    const PosSessionState &session, std::shared_ptr<PosApiClient> client)
{
    // Raised before anything else, so that a refresh still awaiting its answer and a queued first
    // refresh both find a different number and give up.
    ++m_generation;
    m_poll.stop();
    const bool mayRead = session.phase == PosSessionPhase::authenticated
        && session.permissions.contains(QLatin1String(permission));
    // A null client is the mark for "may not read"; refresh() tests the same pointer.
    m_client = mayRead ? std::move(client) : nullptr;
    if (!m_client) {
        setState(ManualTransferSummaryState::empty);
        return;
    }
    setState(ManualTransferSummaryState::initial);
    m_poll.start();
    const quint64 generation = m_generation;
    // Runs from the event loop, after build() has returned. If build() is called twice before
    // that, only the second call's generation still matches and one refresh starts.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            requestRefresh();
    });
}

void ManualTransferSummaryController::requestRefresh()
{
    posSpawn(refresh());
}

QCoro::Task<> ManualTransferSummaryController::refresh()
{
    if (!m_client) {
        setState(ManualTransferSummaryState::empty);
        co_return;
    }
    // The controller can be destroyed during the await, so self is tested before any member is
    // touched; the order of the conditions below matters.
    QPointer<ManualTransferSummaryController> self(this);
    // The local copy keeps the client alive for this request even if build() replaces m_client
    // meanwhile.
    const std::shared_ptr<PosApiClient> client = m_client;
    const quint64 generation = m_generation;
    // With refreshes 4 and 5 under way, m_revision is 5: the outcome of 4 is dropped whether it
    // arrives first or last.
    const quint64 revision = ++m_revision;
    QJsonObject answer;
    try {
        answer = co_await client->getManualTransferSummary();
    } catch (const PosApiException &error) {
        if (self && generation == m_generation && revision == m_revision)
            handleError(error);
        co_return;
    }
    if (!self || generation != m_generation || revision != m_revision)
        co_return;
    const QJsonValue count = answer.value(QLatin1String("pending_review_count"));
    // A count that is there but not a number is a broken answer: keep what is shown.
    if (!count.isUndefined() && !count.isNull() && !count.isDouble())
        co_return;
    ManualTransferSummaryState next;
    next.loaded = true;
    next.enabled = isJsonTrue(answer.value(QLatin1String("enabled")));
    next.navigationVisible = isJsonTrue(answer.value(QLatin1String("navigation_visible")));
    // No readable integer gives 0, and a negative count such as -3 is raised to 0.
    next.pendingReviewCount = std::max<qint64>(0, json::numberIntValue(count).value_or(0));
    setState(next);
}

void ManualTransferSummaryController::handleError(const PosApiException &error)
{
    // Any other failure keeps the summary as it is and shows nothing.
    if (error.statusCode() != 401)
        return;
    // No more polling with a session that has ended, whether or not the sign-out rebuilds us.
    m_poll.stop();
    m_handleUnauthorized();
}

} // namespace quorvale
