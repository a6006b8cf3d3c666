#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class QQuickItem;

namespace quorvale {

// What the cashier decided for a dine-in ticket without a table.
enum class OrderContextResolution {
    selectTable, // go to table selection
    takeaway, // turn the ticket into takeaway
};

// Asks whether the ticket becomes takeaway or a table is to be chosen, in `langCode`. None when
// the cashier cancels or dismisses the question; the ticket is left as it is either way.
QCoro::Task<std::optional<OrderContextResolution>> showOrderContextResolutionDialog(
    QPointer<QQuickItem> context, QString langCode);

} // namespace quorvale
