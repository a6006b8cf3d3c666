/*
 * Each step may end in none: no text, blank text, or text Qt cannot read as a date-time.
 */
#include "features/cashier/data/cashier_json_dates.h"

namespace quorvale {

std::optional<QDateTime> cashierParseDateTime(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // 10:00Z becomes 12:00 at UTC+2; text without an offset was already read as local time.
    return parsed.toLocalTime();
}

} // namespace quorvale
