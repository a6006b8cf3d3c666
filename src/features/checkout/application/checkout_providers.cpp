#include "features/checkout/application/guest_check_print_service.h"
#include "features/checkout/application/refund_controller.h"
#include "features/checkout/application/settlement_controller.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/checkout/data/checkout_repository.h"

#include <QPointer>

namespace quorvale {

namespace {

// Read at the moment of each action, never while a provider is being made, so that holding
// the source does not tie its owner to one session.
std::function<std::shared_ptr<CheckoutRepository>()> repositorySource(Scope &scope)
{
    QPointer<Scope> guarded(&scope);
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

} // namespace

const AutoDisposeProvider<SettlementController> settlementControllerProvider{
    {"settlementControllerProvider"},
    [](Scope &) { return std::make_shared<SettlementController>(); }};

const AutoDisposeProvider<RefundController> refundControllerProvider{
    {"refundControllerProvider"}, [](Scope &scope) {
        return std::make_shared<RefundController>(repositorySource(scope),
                                                  unauthorizedHandler(scope));
    }};

const Provider<GuestCheckPrintService> guestCheckPrintServiceProvider{
    {"guestCheckPrintServiceProvider"},
    [](Scope &scope) { return std::make_unique<GuestCheckPrintService>(repositorySource(scope)); }};

} // namespace quorvale
