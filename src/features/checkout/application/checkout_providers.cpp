/*
 * Wires the checkout's controllers and services to the scope's providers. The callbacks made here
 * hold a guarded pointer to the scope and look a provider up when they are called, so an object
 * that outlives a session works with what the scope holds then. Once the scope is gone they answer
 * with null, an empty value or nothing. The settlement and split bundles both lead back to one
 * PendingPaymentFollower, which takes over payments left pending and announces that money moved.
 */
#include "features/checkout/application/guest_check_print_service.h"
#include "features/checkout/application/pending_payment_follower.h"
#include "features/checkout/application/refund_controller.h"
#include "features/checkout/application/settlement_controller.h"
#include "features/checkout/application/split_controller.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/checkout/application/checkout_cashier_operations.h"
#include "features/checkout/data/checkout_repository.h"
#include "features/shifts/application/shift_controller.h"
#include "shared/printing/dispatch/pos_server_print_dispatcher.h"

#include <QPointer>

namespace quorvale {

namespace {

// Read at the moment of each action, never while a provider is being made, so that holding
// the source does not tie its owner to one session.
std::function<std::shared_ptr<CheckoutRepository>()> repositorySource(Scope &scope)
{
    QPointer<Scope> guarded(&scope);
    // Null means the scope is gone, and users of the source must expect it: printForOrder fails
    // then, and the follower's checkNow skips its round.
    return [guarded]() -> std::shared_ptr<CheckoutRepository> {
        return guarded ? guarded->read(checkoutRepositoryProvider) : nullptr;
    };
}

// The session's answer to an HTTP 401.
std::function<void()> unauthorizedHandler(Scope &scope)
{
    QPointer<Scope> guarded(&scope);
    return [guarded] {
        if (guarded)
            guarded->read(posSessionControllerProvider).handleUnauthorized();
    };
}

// The arguments come by value because they must live in the coroutine frame across the await. The
// client is handed in by the caller and not looked up again here, so the jobs go out through the
// one the caller started with.
QCoro::Task<> dispatchThrough(QPointer<Scope> scope, std::shared_ptr<PosApiClient> client,
                              qint64 orderId)
{
    if (!scope)
        co_return;
    QCoro::Task<POSServerPrintDispatchResult> dispatch =
        scope->read(posServerPrintDispatcherProvider).dispatchOrderJobs(std::move(client), orderId);
    // The dispatch result is dropped: the caller learns that the work ended, not how it went.
    co_await std::move(dispatch);
}

QCoro::Task<std::optional<ShiftState>> rereadShiftThrough(QPointer<Scope> scope)
{
    // No value tells the caller that nothing was read, which a default ShiftState would hide.
    if (!scope)
        co_return std::nullopt;
    QCoro::Task<std::optional<ShiftState>> reading
        = scope->read(shiftControllerProvider).ensureCurrentShift();
    co_return co_await std::move(reading);
}

// Who the follows of the pending payments belong to: the staff member signed in at this terminal
// and restaurant; empty while nobody is.
QString followerSessionIdentity(Scope &scope)
{
    const PosSessionState &session = scope.read(posSessionStateProvider);
    if (session.phase != PosSessionPhase::authenticated)
        return {};
    // Terminal 3, restaurant 12 and staff number 7 give 3/12/7. A change in one part makes a new
    // identity, and followSession then drops the follows of the old one.
    return QStringLiteral("%1/%2/%3")
        .arg(session.terminalId)
        .arg(session.restaurantId)
        .arg(session.staffNo);
}

// Hands what a closed dialog left pending to the terminal's follower.
std::function<void(FollowedPayment)> followerHandOver(Scope &scope)
{
    QPointer<Scope> guarded(&scope);
    return [guarded](FollowedPayment payment) {
        if (guarded)
            guarded->read(pendingPaymentFollowerProvider).follow(std::move(payment));
    };
}

std::function<void(qint64)> followerAnnouncement(Scope &scope)
{
    QPointer<Scope> guarded(&scope);
    return [guarded](qint64 orderId) {
        if (guarded)
            guarded->read(pendingPaymentFollowerProvider).announce(orderId);
    };
}

} // namespace

SettlementServices settlementServices(Scope &scope)
{
    QPointer<Scope> guarded(&scope);
    SettlementServices services;
    services.repository = repositorySource(scope);
    services.onUnauthorized = unauthorizedHandler(scope);
    // Read once while the bundle is made, unlike the callbacks around it: the bundle keeps what
    // the provider gives now.
    services.cashier = scope.read(checkoutCashierOperationsProvider);
    // Returns the state the controller holds at the time of the call, without waiting; rereadShift
    // is the one that awaits ensureCurrentShift.
    services.shift = [guarded] {
        return guarded ? guarded->read(shiftControllerProvider).state() : ShiftState{};
    };
    services.rereadShift = [guarded] { return rereadShiftThrough(guarded); };
    services.client = [guarded]() -> std::shared_ptr<PosApiClient> {
        return guarded ? guarded->read(posApiClientProvider) : nullptr;
    };
    services.dispatchOrderJobs = [guarded](std::shared_ptr<PosApiClient> client, qint64 orderId) {
        return dispatchThrough(guarded, std::move(client), orderId);
    };
    services.followPayment = followerHandOver(scope);
    services.moneyMoved = followerAnnouncement(scope);
    return services;
}

const AutoDisposeProvider<SettlementController> settlementControllerProvider{
    {"settlementControllerProvider"},
    [](Scope &scope) { return std::make_shared<SettlementController>(settlementServices(scope)); }};

const AutoDisposeProvider<RefundController> refundControllerProvider{
    {"refundControllerProvider"}, [](Scope &scope) {
        return std::make_shared<RefundController>(repositorySource(scope),
                                                  unauthorizedHandler(scope));
    }};

// Differs from the settlement bundle in three places: it adds the session's currency and sets
// neither a 401 handler nor a print dispatch. A change to a callback the two share has to be made
// in both functions.
SplitServices splitServices(Scope &scope)
{
    QPointer<Scope> guarded(&scope);
    SplitServices services;
    services.repository = repositorySource(scope);
    services.cashier = scope.read(checkoutCashierOperationsProvider);
    services.shift = [guarded] {
        return guarded ? guarded->read(shiftControllerProvider).state() : ShiftState{};
    };
    services.rereadShift = [guarded] { return rereadShiftThrough(guarded); };
    services.sessionCurrency = [guarded] {
        return guarded ? guarded->read(posSessionStateProvider).currency : QString();
    };
    services.client = [guarded]() -> std::shared_ptr<PosApiClient> {
        return guarded ? guarded->read(posApiClientProvider) : nullptr;
    };
    services.followPayment = followerHandOver(scope);
    services.moneyMoved = followerAnnouncement(scope);
    return services;
}

const Provider<SplitServices> splitServicesProvider{
    {"splitServicesProvider"},
    [](Scope &scope) { return std::make_unique<SplitServices>(splitServices(scope)); }};

const Provider<PendingPaymentFollower> pendingPaymentFollowerProvider{
    {"pendingPaymentFollowerProvider"},
    [](Scope &scope) {
        QPointer<Scope> guarded(&scope);
        PendingPaymentFollowerServices services;
        services.repository = repositorySource(scope);
        // A callback here, where the settlement bundle holds the cashier itself: the follower is
        // kept across session changes, so it has to ask for the present cashier when a payment
        // ends.
        services.cashier = [guarded]() -> std::shared_ptr<CheckoutCashierOperations> {
            return guarded ? guarded->read(checkoutCashierOperationsProvider) : nullptr;
        };
        auto follower = std::make_unique<PendingPaymentFollower>(std::move(services));
        // Read while being made: every new session record comes back through the reset below.
        follower->followSession(followerSessionIdentity(scope));
        return follower;
    },
    [](PendingPaymentFollower &follower, Scope &scope) {
        // The follower is kept and only told the identity again, so a session record that changes
        // something else, such as the currency, does not interrupt the follows.
        follower.followSession(followerSessionIdentity(scope));
    }};

const Provider<GuestCheckPrintService> guestCheckPrintServiceProvider{
    {"guestCheckPrintServiceProvider"},
    [](Scope &scope) { return std::make_unique<GuestCheckPrintService>(repositorySource(scope)); }};

} // namespace quorvale
