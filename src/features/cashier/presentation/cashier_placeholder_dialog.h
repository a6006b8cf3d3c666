#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

class QQuickItem;

namespace quorvale {

// The language the views of the window of `context` speak: the cashier's.
QString cashierViewLangCode(QQuickItem *context);

// Opens the stand-in of a dialog still to come over the window of `context`: `subtitle` names
// what it was opened for, `message` says what will come. Completes when it is closed.
QCoro::Task<> showCashierPlaceholderDialog(QPointer<QQuickItem> context, QString icon,
                                           QString title, QString subtitle, QString message);

} // namespace quorvale
