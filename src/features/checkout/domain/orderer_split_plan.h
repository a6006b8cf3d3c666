#pragma once

#include "features/checkout/domain/checkout_models.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>

namespace quorvale {

// One guest who ordered items of a bill for themselves.
struct OrdererSplitPerson {
    qint64 guestIdentityId = 0;
    QString name;            // trimmed; may be empty
    int ordinal = 0;         // position in plan order, from 1
    int duplicateIndex = 0;  // 0, or the number among persons of the same name (ignoring case)
    QString participantStatus;
    QList<CheckoutBillItem> items;

    qint64 estimatedMinor() const;
    // The name (with its duplicate number), or what `fallback` makes of the ordinal.
    QString displayLabel(const std::function<QString(int ordinal)> &fallback) const;

    bool operator==(const OrdererSplitPerson &) const = default;
};

enum class OrdererSplitUnavailableReason {
    none,
    notDineIn,
    billLocked,
    hasAdjustments,
    insufficientOrderers,
    tooManyOrderers,
};

struct OrdererSplitAvailability {
    OrdererSplitUnavailableReason reason = OrdererSplitUnavailableReason::none;
    bool isAvailable() const { return reason == OrdererSplitUnavailableReason::none; }
};

enum class SharedItemSplitChoice { shared, orderer, equal };

struct SharedItemAssignment {
    SharedItemSplitChoice choice = SharedItemSplitChoice::shared;
    qint64 guestIdentityId = 0; // the person for `orderer`, 0 otherwise

    bool operator==(const SharedItemAssignment &) const = default;
};

// An assignment named a guest who is not a person of the plan.
class UnknownSplitOrderer : public std::runtime_error
{
public:
    UnknownSplitOrderer() : std::runtime_error("Unknown split orderer") {}
};

// A bill's items grouped by the guest who ordered them. Items no identified guest ordered are
// shared; the cashier decides where each goes. Pure: no state, no texts of its own.
class OrdererSplitPlan
{
public:
    static constexpr int minPersons = 2;
    static constexpr int maxPersons = 12;

    static OrdererSplitPlan fromBill(const CheckoutBill &bill);
    static OrdererSplitAvailability availability(const CheckoutBill &bill, bool isDineIn);

    const QList<OrdererSplitPerson> &persons() const { return m_persons; }
    const QList<CheckoutBillItem> &sharedItems() const { return m_sharedItems; }

    // One "orderer" group per person in plan order, then a "shared" group when any item stays
    // shared. Throws UnknownSplitOrderer.
    QList<CheckoutSplitGroupInput>
    buildGroups(const std::function<QString(const OrdererSplitPerson &)> &labelOf,
                const QHash<qint64, SharedItemAssignment> &assignments,
                const QString &sharedLabel) const;

    // The entries by ascending bill item id.
    static QList<CheckoutSplitGroupItemInput> groupItems(const QHash<qint64, qint64> &quantities);

    bool operator==(const OrdererSplitPlan &) const = default;

private:
    QList<OrdererSplitPerson> m_persons;
    QList<CheckoutBillItem> m_sharedItems;
};

// A bill item's quantity in thousandths: its exact thousandths when given, else its decimal
// quantity rounded half away from zero.
qint64 billItemQuantityMilli(const CheckoutBillItem &item);

} // namespace quorvale
