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

// Asked by the updater right before it downloads or opens an installer; never cached.
class POSUpdateInstallGuard
{
public:
    virtual ~POSUpdateInstallGuard() = default;
    virtual QCoro::Task<POSUpdateInstallReadiness> checkInstallReadiness() = 0;
};

class CallbackPOSUpdateInstallGuard : public POSUpdateInstallGuard
{
public:
    using Check = std::function<QCoro::Task<POSUpdateInstallReadiness>()>;
    explicit CallbackPOSUpdateInstallGuard(Check check) : m_check(std::move(check)) {}
    QCoro::Task<POSUpdateInstallReadiness> checkInstallReadiness() override { return m_check(); }

private:
    Check m_check;
};

// The default check: the update subsystem alone knows of nothing in flight.
QCoro::Task<POSUpdateInstallReadiness> allowPOSUpdateInstallation();

// Allows everything until the program entry puts its check of payments, refunds, orders and the
// local queue in place.
extern const Provider<POSUpdateInstallGuard> posUpdateInstallGuardProvider;

// The scope's guard, asked once. Any failure on the way (making the guard, calling it, awaiting
// it) means the terminal cannot tell whether installing is safe, which refuses like a busy one.
QCoro::Task<POSUpdateInstallReadiness> checkPOSUpdateInstallReadiness(Scope *scope);

} // namespace quorvale
