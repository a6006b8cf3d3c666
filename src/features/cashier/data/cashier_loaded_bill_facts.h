#pragma once

#include "features/cashier/data/loaded_order_benefit_facts.h"
#include "shared/printing/status/order_confirmation_print_status.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quorvale {

// What the cashier keeps about a loaded order: table binding, statuses, confirmation print,
// the active bill, the member and the benefits.
struct LoadedOrderContext {
    QString orderType;
    QString tableCode;
    qint64 tableId = 0;
    qint64 tableSessionId = 0;
    qint64 tableSessionPartyId = 0;
    QString status;
    QString paymentStatus;
    QString kdsStatus;
    OrderConfirmationPrintSummary orderConfirmationPrint;
    qint64 billId = 0;
    QString billSplitMode; // lower case
    qint64 billTotalMinor = 0;
    qint64 billPaidMinor = 0; // 0 to the total
    // The order's own record: what it costs and what its payments took.
    qint64 orderTotalMinor = 0;
    qint64 collectedMinor = 0;
    bool sharesBill = false; // a payment of it paid other orders too
    qint64 membershipId = 0;
    QString memberNo;
    QString memberName;
    QString memberTierCode;
    qint64 memberPointsBalance = 0;
    QString memberBindingSource; // lower case
    LoadedOrderBenefitFacts benefitFacts;

    bool operator==(const LoadedOrderContext &) const = default;
};

// The order's facts; an empty order type and a missing table session take the ticket's
// current ones. Throws CashierMappingError on a present value of the wrong kind.
LoadedOrderContext loadedOrderContextFromOrder(
    const QJsonObject &order, const QString &fallbackOrderType, qint64 fallbackTableSessionId);

// The bill still being paid: the last open or locked bill with something due, or, for a bill
// split by item or by orderer, the whole family summed into one locked bill carrying the last
// family bill's id. None when nothing is due. Throws CashierMappingError like the context.
std::optional<QJsonObject> activeLoadedBillFromOrder(const QJsonObject &order);

} // namespace quorvale
