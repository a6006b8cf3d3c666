/*
 * Loads the signed-in staff member's discount limits from the POS service and holds them as one
 * observable state. The provider hands the controller a session, a repository and a callback for a
 * 401; rebuild blanks the state and queues a refresh, which awaits the repository and publishes an
 * accepted policy or none. A generation counter, raised by both rebuild and refresh, decides
 * whether an answer may still be published when it arrives.
 */
#include "features/cashier/application/cashier_discount_policy_controller.h"

#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "shared/data/api/pos_api_client.h"

#include <QPointer>
#include <QTimer>

namespace quorvale {

namespace {

// Used for the first set-up and again as the provider's rebuild step, so both wire the controller
// alike. The callback holds the scope by reference and looks up the session controller only when
// called, so the scope must still be alive then.
void rebuildFromScope(CashierDiscountPolicyController &controller, Scope &scope)
{
    PosSessionState session = scope.read(posSessionStateProvider);
    std::shared_ptr<CashierDiscountPolicyRepository> repository
        = scope.read(cashierDiscountPolicyRepositoryProvider);
    controller.rebuild(std::move(session), std::move(repository),
        [&scope] { scope.read(posSessionControllerProvider).handleUnauthorized(); });
}

} // namespace

const Provider<std::shared_ptr<CashierDiscountPolicyRepository>>
    cashierDiscountPolicyRepositoryProvider { { "cashierDiscountPolicyRepositoryProvider" },
        [](Scope &scope) {
            std::shared_ptr<PosApiClient> client = scope.read(posApiClientProvider);
            std::shared_ptr<CashierDiscountPolicyRepository> repository;
            if (client)
                repository
                    = std::make_shared<ApiCashierDiscountPolicyRepository>(std::move(client));
            return std::make_unique<std::shared_ptr<CashierDiscountPolicyRepository>>(
                std::move(repository));
        } };

const Provider<CashierDiscountPolicyController> cashierDiscountPolicyControllerProvider {
    { "cashierDiscountPolicyControllerProvider" },
    [](Scope &scope) {
        auto controller = std::make_unique<CashierDiscountPolicyController>();
        rebuildFromScope(*controller, scope);
        return controller;
    },
    rebuildFromScope
};

ApiCashierDiscountPolicyRepository::ApiCashierDiscountPolicyRepository(
    std::shared_ptr<PosApiClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<CashierDiscountPolicy> ApiCashierDiscountPolicyRepository::fetch()
{
    const std::shared_ptr<PosApiClient> client = m_client;
    QCoro::Task<QJsonObject> call = client->getDiscountPolicy();
    const QJsonObject answer = co_await std::move(call);
    const std::optional<CashierDiscountPolicy> policy = CashierDiscountPolicy::tryParse(answer);
    // An unreadable answer becomes an exception, which refresh handles in its catch-all like a
    // failed call.
    if (!policy)
        throw CashierDiscountPolicyError("Invalid discount policy");
    co_return *policy;
}

CashierDiscountPolicyController::CashierDiscountPolicyController(QObject *parent)
    : QObject(parent)
{
}

CashierDiscountPolicyController::~CashierDiscountPolicyController() = default;

void CashierDiscountPolicyController::setState(CashierDiscountPolicyState state)
{
    // Equal states end here, so listeners are not woken for nothing. The member is replaced before
    // the signal, so a slot reading state() sees the new value.
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

void CashierDiscountPolicyController::rebuild(PosSessionState session,
    std::shared_ptr<CashierDiscountPolicyRepository> repository,
    std::function<void()> handleUnauthorized)
{
    const quint64 generation = ++m_generation;
    m_session = std::move(session);
    m_repository = std::move(repository);
    m_handleUnauthorized = std::move(handleUnauthorized);
    if (m_session.phase == PosSessionPhase::authenticated) {
        // The zero delay runs the refresh from the event loop, after the blank state below is set.
        // With this as context the timer dies with the controller, and the generation test drops
        // it if another rebuild or refresh came first.
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                requestRefresh();
        });
    }
    // Another staff member or restaurant: the previous limits are gone at once.
    setState({});
}

void CashierDiscountPolicyController::requestRefresh()
{
    posSpawn(refresh());
}

QCoro::Task<> CashierDiscountPolicyController::refresh()
{
    // The local copy keeps the repository alive while its fetch is suspended, even if rebuild
    // replaces the member.
    const std::shared_ptr<CashierDiscountPolicyRepository> repository = m_repository;
    if (m_session.phase != PosSessionPhase::authenticated || !repository || m_state.loading)
        co_return;
    // Every rebuild moves the generation on, so it also stands for the session record.
    const quint64 generation = ++m_generation;
    const qint64 restaurantId = m_session.restaurantId;
    const QString currency = m_session.currency;
    // The old policy stays visible while loading, and the loading flag turns away a second
    // refresh.
    setState({ m_state.policy, true, false });

    const QPointer<CashierDiscountPolicyController> self(this);
    std::optional<CashierDiscountPolicy> policy;
    bool noPolicy = false;
    bool unauthorized = false;
    try {
        QCoro::Task<CashierDiscountPolicy> fetch = repository->fetch();
        policy = co_await std::move(fetch);
    } catch (const PosApiException &error) {
        noPolicy = error.statusCode() == 404;
        unauthorized = error.statusCode() == 401;
    } catch (...) {
        // Unreachable, unreadable: the limits are unknown.
    }
    // self is tested first because m_generation cannot be read once the controller is gone. A
    // superseded refresh publishes nothing: the rebuild has already cleared its loading flag.
    if (!self || generation != m_generation)
        co_return;
    if (policy && policy->restaurantId == restaurantId && policy->currency == currency) {
        setState({ policy, false, false });
        co_return;
    }
    // A policy of another restaurant or currency is no better than none.
    if (unauthorized && m_handleUnauthorized) {
        m_handleUnauthorized();
        // The handler can change the session, and so rebuild or destroy this controller, hence the
        // second check.
        if (!self || generation != m_generation)
            co_return;
    }
    // A 404 gives no policy with unavailable false; a 500 or a policy in the wrong currency gives
    // no policy with unavailable true.
    setState({ std::nullopt, false, !noPolicy });
}

} // namespace quorvale
