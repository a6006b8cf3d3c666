#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QQuickItem;

namespace quorvale {

// The label of an order status code in a terminal language; an unknown status shows as sent,
// an empty one as "-".
QString orderStatusLabel(const QString &langCode, const QString &status);

// Opens the open-orders dialog over the window of `context` and returns at once: the open bills
// of one table session when `tableSessionId` is above 0, else of the restaurant.
// `onAppendStarted` runs when staff start appending items to one of them.
void showOpenOrdersDialog(QPointer<QQuickItem> context, qint64 tableSessionId = 0,
                          QString tableLabel = {}, std::function<void()> onAppendStarted = {});

} // namespace quorvale
