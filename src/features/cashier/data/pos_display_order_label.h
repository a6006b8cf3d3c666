#pragma once

#include <QJsonObject>
#include <QString>

namespace quorvale {

// The label staff know an order by: its display number, else its order number, else the
// caller's fallback, else a generic "订单". Bare "#123" display numbers are legacy sequence
// numbers that mean nothing at the counter, so they are passed over. Never empty.
QString posDisplayOrderLabel(const QJsonObject &order, const QString &fallback = {});

// True for "#" followed by ASCII digits only.
bool posIsLegacyNumericOrderLabel(const QString &label);

} // namespace quorvale
