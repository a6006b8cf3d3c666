#pragma once

#include "features/checkout/domain/checkout_models.h"

#include <QList>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quorvale {

class CheckoutRepository;

// An order of a shared bill that still owes once the bill is paid, and how much.
struct OrderStillOwed {
    QString label;
    qint64 owedMinor = 0;

    bool operator==(const OrderStillOwed &) const = default;
};

// The other orders of an order's table party, as one bill of the party sees them.
struct PartyOrdersOfBill {
    // The orders the bill takes in besides the given one, each as its own record reads now.
    QList<CheckoutOrder> onBill;
    // The labels of the party's open orders the bill leaves out (billed on their own, or not
    // yet).
    QStringList leftOut;
    // The party's orders off the bill still open for money: they owe, wait for the restaurant,
    // or have a guests' round waiting (paid or not). The party cannot close while one is.
    QStringList leftOutOpen;

    // The party has an order still open beside the bill's own money: one off the bill that
    // owes or waits, or one on it that waits for the restaurant to take it.
    bool keepsPartyOpen() const;
    // Of the orders on the bill, those that still owe, with what each owes.
    QList<OrderStillOwed> stillOwed() const;
    // What the guests' rounds still waiting for the restaurant add to the orders on the bill.
    qint64 waitingMinor() const;
    // The labels of the orders on the bill that are still to pay.
    QStringList payableOnBill() const;
    // Whether `bill`, found for `order`'s settlement, asks more than the payable orders on it
    // still owe by their own records (`order` and those it takes in). An order rejected or
    // cancelled since the bill was made owes nothing. Unknown is no: an order that gives no total,
    // or an `order` that does not list the bill.
    bool billAsksMore(const CheckoutBill &bill, const CheckoutOrder &order) const;
};

// Reads every other order of `order`'s table party, whole, and sorts them by whether bill
// `billId` takes them in. An order at no party, or at a party whose table session is unknown,
// has none. None when one of them could not be read: what they owe is then unknown.
QCoro::Task<std::optional<PartyOrdersOfBill>>
readPartyOrdersOfBill(std::shared_ptr<CheckoutRepository> source, CheckoutOrder order,
                      qint64 billId);

// "C04 €14.80, C05 €3.00": the orders still owed, for a line of a dialog.
QString orderStillOwedList(const QList<OrderStillOwed> &orders, const QString &currency);

} // namespace quorvale
