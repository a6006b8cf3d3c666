#pragma once

#include "features/auth/domain/pos_session_state.h"
#include "features/cashier/domain/cashier_discount_policy.h"
#include "features/cashier/domain/cashier_state.h"

#include <QDateTime>
#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quorvale {

class PosApiClient;
class CashierMemberAndBillState;
class CashierOrderContinuationState;
class CashierLoadedOrderBenefitsState;
class CashierBenefitsState;
class CashierBenefitSubmissionState;
class CashierItemAdjustmentState;
class CashierOrderSubmissionState;
class CashierOrderContextState;
class CashierCatalogRefreshState;
struct POSServerPrintDispatchResult;

// The session record a cashier state was built for, with the REST client of that record (none
// outside the authenticated phase).
struct CashierSession {
    PosSessionState state;
    std::shared_ptr<PosApiClient> client;
};

// What the cashier's behaviours share with the controller that holds them: the one state record,
// the session it was built for, the counters that make late answers drop themselves, and each
// other. Every behaviour reads and replaces the same record.
class CashierBehaviourHost
{
public:
    virtual ~CashierBehaviourHost() = default;

    virtual const CashierState &state() const = 0;
    // Replaces the record whole; nothing happens when it is equal.
    virtual void replaceState(CashierState next) = 0;

    virtual const CashierSession &session() const = 0;
    // Raised whenever the state is discarded (every change of the session record). An operation
    // that waited and finds another value drops its result.
    virtual quint64 sessionGeneration() const = 0;
    // Raised by every order load, table selection, cancel of a load and rebuild.
    virtual quint64 loadGeneration() const = 0;
    virtual quint64 raiseLoadGeneration() = 0;
    // An HTTP 401 of the signed-in terminal.
    virtual void handleUnauthorized() = 0;
    virtual QDateTime now() const = 0;
    // The signed-in staff member's approval-free limits, when they are known.
    virtual std::optional<CashierDiscountPolicy> discountPolicy() const = 0;
    // Claims and prints what the service queued for this terminal; none when no dispatcher is
    // at hand (no signed-in client). Raises what the dispatch raises.
    virtual QCoro::Task<std::optional<POSServerPrintDispatchResult>> dispatchQueuedPrintJobs() = 0;
    // Parent of the behaviours' timers; a QPointer to it tells a resumed task that the
    // controller still lives.
    virtual QObject &lifetime() = 0;

    // The behaviours, in their fixed order, for one to call another.
    virtual CashierMemberAndBillState &memberAndBill() = 0;
    virtual CashierOrderContinuationState &orderContinuation() = 0;
    virtual CashierLoadedOrderBenefitsState &loadedOrderBenefits() = 0;
    virtual CashierBenefitsState &benefits() = 0;
    virtual CashierBenefitSubmissionState &benefitSubmission() = 0;
    virtual CashierItemAdjustmentState &itemAdjustment() = 0;
    virtual CashierOrderSubmissionState &orderSubmission() = 0;
    virtual CashierOrderContextState &orderContext() = 0;
    virtual CashierCatalogRefreshState &catalogRefresh() = 0;

    // The controller's own operations the behaviours use.
    // A built catalog merged into a state: tables reconciled, lines renamed, category kept.
    virtual CashierState catalogState(
        const CashierCatalog &catalog, const CashierState &state) const = 0;
    // The area of the catalog context: the selected table's for a dine-in ticket, else 0.
    virtual qint64 catalogAreaId(const CashierState &state) const = 0;
    virtual void addItemWithConfiguration(
        const MenuItem &item, const ItemConfiguration &configuration)
        = 0;
    // Puts a changed line back (its own benefit and the bill discount limited).
    virtual void replaceLine(qsizetype index, const TicketLine &line) = 0;
};

} // namespace quorvale
