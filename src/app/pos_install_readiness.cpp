/*
 * Decides whether an update may install at this moment and plugs that decision into the scope as
 * its install guard. The check first looks at the cashier, settlement and refund states, which can
 * refuse at once, and then asks the local queue, which takes a suspension. The first obstacle
 * found decides the reason reported.
 */
#include "app/pos_install_readiness.h"

#include "core/scope.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/checkout/application/refund_controller.h"
#include "features/checkout/application/settlement_controller.h"
#include "shared/local_queue/pos_local_queue_providers.h"

#include <QPointer>

namespace quorvale {

QCoro::Task<POSUpdateInstallReadiness> posInstallReadinessCheck(Scope *scope)
{
    using Reason = POSUpdateInstallBlockReason;
    // Read once; a change while the queue is being asked is not seen by this call. Errors here
    // reach the guard's caller, which treats them as "cannot tell".
    const bool submitting = scope->read(cashierControllerProvider).state().submitting;
    const SettlementPhase settlement = scope->read(settlementControllerProvider)->state().phase;
    const RefundPhase refund = scope->read(refundControllerProvider)->state().phase;

    if (submitting)
        co_return POSUpdateInstallReadiness{false, Reason::highRiskOperation};
    // Phases not listed fall through to the later checks, so a new phase that an installation must
    // not interrupt has to be added here.
    switch (settlement) {
    case SettlementPhase::preparing:
    case SettlementPhase::submitting:
    case SettlementPhase::awaitingPayment:
    case SettlementPhase::reconciliationRequired:
        co_return POSUpdateInstallReadiness{false, Reason::highRiskOperation};
    default:
        break;
    }
    if (refund == RefundPhase::submitting || refund == RefundPhase::reconciliationRequired)
        co_return POSUpdateInstallReadiness{false, Reason::highRiskOperation};

    QPointer<Scope> alive(scope);
    // From here on a failure becomes a refusal: a queue that cannot be read never counts as an
    // idle one.
    try {
        auto &repository = scope->read(posLocalQueueRepositoryProvider);
        const POSLocalQueueSummary summary = co_await repository.summary();
        // Looks at the processing count alone: 0 allows the installation, 1 or more blocks it.
        if (summary.processing < 1)
            co_return POSUpdateInstallReadiness{true, Reason::none};
        co_return POSUpdateInstallReadiness{false, Reason::localQueueProcessing};
    } catch (...) {
        co_return POSUpdateInstallReadiness{false, Reason::safetyCheckUnavailable};
    }
}

void installPosUpdateInstallGuard(Scope &scope)
{
    // The guard keeps this bare pointer, so it must not be called once the scope is gone. The
    // inner lambda passes it by value to the coroutine, which therefore needs nothing from the
    // lambda after the call.
    Scope *raw = &scope;
    scope.override(posUpdateInstallGuardProvider, [raw](Scope &) {
        return std::make_unique<CallbackPOSUpdateInstallGuard>(
            [raw] { return posInstallReadinessCheck(raw); });
    });
}

} // namespace quorvale
