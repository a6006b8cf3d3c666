/*
 * Tries the possible sources of an order label in turn and returns the first usable one. The
 * numeric-label test screens the display keys and the caller's fallback, but order_no is taken
 * without it.
 */
#include "pos_display_order_label.h"

#include "core/json_readers.h"

namespace quorvale {

bool posIsLegacyNumericOrderLabel(const QString &label)
{
    // A lone "#" has no digits to judge, so it stays a usable label.
    if (label.size() < 2 || label.front() != u'#')
        return false;
    for (qsizetype i = 1; i < label.size(); ++i) {
        const QChar c = label.at(i);
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString posDisplayOrderLabel(const QJsonObject &order, const QString &fallback)
{
    for (const char *key : {"display_number_text", "display_number", "display_no"}) {
        const QJsonValue value = order.value(QLatin1String(key));
        // A display number sent as a JSON number is skipped, because this test accepts strings
        // only.
        if (!value.isString())
            continue;
        const QString label = value.toString().trimmed();
        if (!label.isEmpty() && !posIsLegacyNumericOrderLabel(label))
            return label;
    }
    const QString orderNo = json::text(order.value(QLatin1String("order_no")));
    if (!orderNo.isEmpty())
        return orderNo;
    const QString trimmedFallback = fallback.trimmed();
    if (!trimmedFallback.isEmpty() && !posIsLegacyNumericOrderLabel(trimmedFallback))
        return trimmedFallback;
    return QStringLiteral("订单");
}

} // namespace quorvale
