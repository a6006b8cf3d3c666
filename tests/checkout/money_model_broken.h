/*
 * Builds the text that a failed check hands back. brokenFor widens one order id to its group, and
 * describeGroup reads that group's amounts and bills from the day as they stand at the call, so
 * the report must be made before the day moves on. judgedOrders picks the orders that the
 * per-order checks go through, and describeTillScreens condenses one till into a single trace
 * line.
 */
#pragma once

// The money model's way of saying what broke: the rule, how, and the orders it is about.

#include "checkout/money_model_day.h"

namespace {

struct Broken {
    QString invariant;
    QString detail;
    // Display labels, joined by '+' when there are several; stays empty when the rule is tied to
    // no particular order.
    QString subject = {}; // the orders it is about; a shortened sequence keeps breaking it there
};

QString money(qint64 minor)
{
    return formatMoneyMinor(minor, QStringLiteral("EUR"));
}

QString label(const MoneyDay &day, qint64 orderId)
{
    return day.order(orderId).value("display_number_text").toString();
}

QString groupLabels(const MoneyDay &day, const QList<qint64> &group)
{
    QStringList labels;
    for (const qint64 id : group)
        labels.append(label(day, id));
    return labels.join(QLatin1Char('+'));
}

// Each order of the group with its own money, and the bills they are on.
QString describeGroup(const MoneyDay &day, const QList<qint64> &group)
{
    QStringList orders;
    for (const qint64 id : group)
        orders.append(QStringLiteral("%1 cost %2, collected %3, refunds %4")
                          .arg(label(day, id), money(day.costOf(id)), money(day.collectedOf(id)),
                               money(day.refundedOf(id))));
    QStringList bills;
    for (const DemoCheckout::Bill &bill : day.checkout->bills()) {
        // One shared order is enough, so a bill that also covers orders outside the group is
        // listed with its whole paid and total amounts.
        if (std::any_of(group.begin(), group.end(),
                        [&bill](qint64 id) { return bill.orderIds.contains(id); }))
            bills.append(QStringLiteral("%1 %2 %3/%4").arg(bill.billNo, bill.status,
                                                           money(bill.paidMinor),
                                                           money(bill.totalMinor)));
    }
    return QStringLiteral("%1 (bills: %2)")
        .arg(orders.join(QStringLiteral("; ")),
             bills.isEmpty() ? QStringLiteral("none") : bills.join(QStringLiteral(", ")));
}

// The detail covers the whole group, but the subject is only the label of the order asked about.
std::optional<Broken> brokenFor(const MoneyDay &day, const char *invariant, qint64 orderId,
                                const QString &how = {})
{
    const QList<qint64> group = day.groupOf(orderId);
    const QString detail = describeGroup(day, group);
    return Broken { QLatin1String(invariant),
        how.isEmpty() ? detail : how + QStringLiteral(": ") + detail, label(day, orderId) };
}

// Played orders come first, then touched ones not yet listed: played 1, 2 and touched 2, 3 give 1,
// 2, 3.
QList<qint64> judgedOrders(const MoneyDay &day)
{
    QList<qint64> ids = day.playedOrders();
    for (const qint64 id : day.touched) {
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// What a till's ticket and dialogs show, for the traces.
QString describeTillScreens(Till &till)
{
    const CashierState &ticket = till.ticket();
    // The line counts read all/unsent: five lines with two pending show as 5/2.
    QString text = QStringLiteral("%1 %2 lines %3/%4 due %5")
                       .arg(ticket.hasLoadedOrder() ? ticket.appendOrderLabel
                                                    : QStringLiteral("draft"))
                       .arg(ticket.lines.size())
                       .arg(ticket.pendingLines().size())
                       .arg(ticket.loadedOrderPaymentStatus, money(ticket.dueMinor()));
    if (till.settle)
        text += QStringLiteral(" settle:") + till.settle->view();
    if (till.split)
        text += QStringLiteral(" split:") + till.split->view();
    if (till.refund)
        text += QStringLiteral(" refund:") + till.refund->view();
    // The quotes appear even without an error, so an open cash dialog still shows in the trace.
    if (till.cash)
        text += QStringLiteral(" cash \"%1\"").arg(till.cash->errorText().left(40));
    if (!ticket.submitError.isEmpty())
        text += QStringLiteral(" \"") + ticket.submitError.left(40) + QLatin1Char('"');
    return text;
}

} // namespace
