#pragma once

#include "core/scope.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace quorvale {

enum class POSUpdateInstallBlockReason { none, safetyCheckUnavailable, localQueueProcessing, highRiskOperation };

QString posUpdateInstallBlockReasonName(POSUpdateInstallBlockReason reason);

struct POSUpdateInstallReadiness {
    bool ready = false;
    POSUpdateInstallBlockReason blockReason = POSUpdateInstallBlockReason::safetyCheckUnavailable;
    bool operator==(const POSUpdateInstallReadiness &) const = default;
};

// Asked by the updater before it downloads or opens an installer.
class POSUpdateInstallGuard
{
public:
    virtual ~POSUpdateInstallGuard() = default;
    virtual QCoro::Task<POSUpdateInstallReadiness> checkReadiness() = 0;
};

class CallbackPOSUpdateInstallGuard : public POSUpdateInstallGuard
{
public:
    using Check = std::function<QCoro::Task<POSUpdateInstallReadiness>()>;
    explicit CallbackPOSUpdateInstallGuard(Check check) : m_check(std::move(check)) {}
    QCoro::Task<POSUpdateInstallReadiness> checkReadiness() override { return m_check(); }

private:
    Check m_check;
};

// The program entry replaces this once; until then nothing may install.
extern const Provider<POSUpdateInstallGuard> posUpdateInstallGuardProvider;

} // namespace quorvale
