#pragma once

#include "features/cashier/domain/ticket_line.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

class QQuickItem;

namespace quorvale {

class CashierController;

// Voids or reduces a submitted line: the adjustment form, a manager's approval unless the staff
// member may void items, then the adjustment. Ends quietly when the screen goes away; never
// fails.
QCoro::Task<> requestTicketLineAdjustment(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier, TicketLine line);
// Why a submitted line of a paid, split or locked order cannot be changed here.
QCoro::Task<> showTicketLineAdjustmentBlocked(QPointer<QQuickItem> context, QString langCode);

} // namespace quorvale
