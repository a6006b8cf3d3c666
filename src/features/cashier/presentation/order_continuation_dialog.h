#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

class QQuickItem;

namespace quorvale {

class CashierController;

// Continues the loaded order from the screen that shows `context`: enters append mode, or,
// after the cashier confirms, starts a new ticket on the same table and dining party. True when
// one of them happened; false when no order is loaded, append mode is on already, the ticket is
// being submitted, the service does not confirm the continuation, the cashier declines, another
// order was loaded meanwhile, or the screen went away.
QCoro::Task<bool> continueCurrentTicket(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier);

// Leaves append mode; with unsent lines on the ticket only after the cashier agrees to discard
// them. Nothing happens while the ticket is being submitted, or when another order was loaded
// while the question was open.
QCoro::Task<> cancelCurrentAppend(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier);

// The plain two-button question of these flows: `title` may be empty. True only from the filled
// confirm button; cancel, Escape and a tap outside give false.
QCoro::Task<bool> showOrderContinuationAlert(QPointer<QQuickItem> context, QString langCode,
    QString title, QString message);

} // namespace quorvale
