#include "features/checkout/application/refund_controller.h"
#include "features/checkout/application/settlement_controller.h"

namespace quorvale {

const AutoDisposeProvider<SettlementController> settlementControllerProvider{
    {"settlementControllerProvider"},
    [](Scope &) { return std::make_shared<SettlementController>(); }};

const AutoDisposeProvider<RefundController> refundControllerProvider{
    {"refundControllerProvider"}, [](Scope &) { return std::make_shared<RefundController>(); }};

} // namespace quorvale
