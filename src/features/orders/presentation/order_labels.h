#pragma once

#include <QString>

namespace quorvale {

struct OrderSummary;

// The order list's labels in a terminal language.

// A filter chip: "all", "dine_in", "takeaway", "delivery" or "platform".
QString filterLabel(const QString &langCode, const QString &value);
// Third-party platform orders read as such whatever their type; an unknown type shows as sent.
QString typeLabel(const QString &langCode, const OrderSummary &order);
// The state of an addition (item batch); an unknown state shows as sent.
QString batchStatusLabel(const QString &langCode, const QString &status);

} // namespace quorvale
