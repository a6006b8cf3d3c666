/*
 * Answers whether an update may be installed now. The check reads the guard from the scope at each
 * call, awaits its verdict and turns a null scope or an exception into a refusal. The provider
 * starts with a guard that agrees to everything.
 */
#include "features/update/application/pos_update_install_guard.h"

namespace quorvale {

QString posUpdateInstallBlockReasonName(POSUpdateInstallBlockReason reason)
{
    switch (reason) {
    case POSUpdateInstallBlockReason::none:
        return QStringLiteral("none");
    case POSUpdateInstallBlockReason::safetyCheckUnavailable:
        return QStringLiteral("safetyCheckUnavailable");
    case POSUpdateInstallBlockReason::localQueueProcessing:
        return QStringLiteral("localQueueProcessing");
    case POSUpdateInstallBlockReason::highRiskOperation:
        return QStringLiteral("highRiskOperation");
    }
    // Reached only for a value outside the enumeration. Without a default label, compilers can
    // warn when a new reason has no name here.
    return {};
}

QCoro::Task<POSUpdateInstallReadiness> allowPOSUpdateInstallation()
{
    co_return POSUpdateInstallReadiness{true, POSUpdateInstallBlockReason::none};
}

const Provider<POSUpdateInstallGuard> posUpdateInstallGuardProvider{
    {"posUpdateInstallGuardProvider"}, [](Scope &) {
        return std::make_unique<CallbackPOSUpdateInstallGuard>(&allowPOSUpdateInstallation);
    }};

QCoro::Task<POSUpdateInstallReadiness> checkPOSUpdateInstallReadiness(Scope *scope)
{
    const POSUpdateInstallReadiness unavailable{
        false, POSUpdateInstallBlockReason::safetyCheckUnavailable};
    try {
        if (!scope)
            co_return unavailable;
        // Made before it is awaited: GCC 12 mishandles some temporaries of awaited expressions.
        auto asking = scope->read(posUpdateInstallGuardProvider).checkInstallReadiness();
        // Awaited inside the try block, so an error from the running check also ends as a refusal.
        co_return co_await std::move(asking);
    } catch (...) {
        co_return unavailable;
    }
}

} // namespace quorvale
