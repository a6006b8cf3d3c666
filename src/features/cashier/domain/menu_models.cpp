/*
 * Answers questions about a table or an order summary from its stored fields, and builds sold-out
 * copies of a dish. The decision whether a table can take a new ticket rests on two predicates
 * that split an occupied session without listed orders by its open counts: both 0 means empty,
 * either at 1 or more means unresolved. All methods are const and leave their object as it was.
 */
#include "features/cashier/domain/menu_models.h"

namespace quorvale {

MenuItem MenuItem::copyWith(bool newSoldOut, const QString &newSoldOutMode,
    const std::optional<QDateTime> &newSoldOutUntil, bool clearSoldOutUntil) const
{
    MenuItem out = *this;
    out.soldOut = newSoldOut;
    out.soldOutMode = newSoldOutMode;
    if (clearSoldOutUntil)
        out.soldOutUntil.reset();
    else if (newSoldOutUntil)
        out.soldOutUntil = newSoldOutUntil;
    return out;
}

bool DiningTableOrderSummary::isPaid() const
{
    // Refunded orders still count as paid, so hasPendingKDS can hold for them too.
    return paymentStatus == u"paid" || paymentStatus == u"partially_refunded"
        || paymentStatus == u"refunded";
}

bool DiningTableOrderSummary::isPartiallyPaid() const
{
    return paymentStatus == u"partial" || paymentStatus == u"partially_paid";
}

bool DiningTable::isEmptyOpenSession() const
{
    return occupied && sessionId >= 1 && orderSummaries.isEmpty() && openOrderCount == 0
        && openBillCount == 0;
}

bool DiningTable::hasUnresolvedTableRecords() const
{
    return occupied && sessionId >= 1 && orderSummaries.isEmpty()
        && (openOrderCount >= 1 || openBillCount >= 1);
}

bool DiningTable::isWaitingPayment() const
{
    return operationalState == u"waiting_payment";
}

bool DiningTable::isWaitingAcceptance() const
{
    return operationalState == u"waiting_acceptance";
}

bool DiningTable::canStartNewTicket() const
{
    // Must come before the state checks, so that listed or merely counted orders refuse the table
    // whatever its state text says.
    if (hasActiveOrderSummaries() || hasUnresolvedTableRecords())
        return false;
    if (isEmptyOpenSession()) {
        return operationalState.isEmpty() || operationalState == u"vacant"
            || operationalState == u"in_service";
    }
    // Still reached by an occupied table without a session, for instance with sessionId 0.
    if (occupied)
        return false;
    const QString label = statusLabel.trimmed().toLower();
    // A label that is not blank decides alone: "reserved" refuses even when operationalState is
    // "vacant".
    if (!label.isEmpty())
        return label == u"空台" || label == u"vacant" || label == u"available";
    return operationalState == u"vacant";
}

} // namespace quorvale
