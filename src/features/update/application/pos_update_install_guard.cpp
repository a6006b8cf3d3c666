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
    return {};
}

const Provider<POSUpdateInstallGuard> posUpdateInstallGuardProvider{
    {"posUpdateInstallGuardProvider"}, [](Scope &) {
        return std::make_unique<CallbackPOSUpdateInstallGuard>(
            []() -> QCoro::Task<POSUpdateInstallReadiness> {
                co_return POSUpdateInstallReadiness{
                    false, POSUpdateInstallBlockReason::safetyCheckUnavailable};
            });
    }};

} // namespace quorvale
