#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace quorvale {

// How the restaurant wants dates and clocks shown; built from the session.
struct PosDateTimePreferences {
    // IANA zone name; empty means the device's own zone.
    QString timezone;
    // "dd_mm_yyyy", "mm_dd_yyyy", anything else is year first.
    QString effectiveDateFormat = QStringLiteral("yyyy_mm_dd");
    // "hour_12", anything else is a 24-hour clock.
    QString effectiveTimeFormat = QStringLiteral("hour_24");

    bool operator==(const PosDateTimePreferences &) const = default;
};

// Instants shown in the restaurant's zone and formats, whatever zone the device is set to.
// Month names, day-period markers and digits are always English (United States). An invalid
// QDateTime stands for an absent instant.
class PosTimeFormatter
{
public:
    PosTimeFormatter() = delete;

    // The instant expressed in the named zone, or in local time when the name is empty or unknown.
    static QDateTime restaurantTime(const QDateTime &instant, const QString &timezone);

    static QString date(const QDateTime &instant, const PosDateTimePreferences &preferences);
    // Empty for an absent instant.
    static QString clock(const QDateTime &instant, const PosDateTimePreferences &preferences);
    // Date, a space and the clock; empty for an absent instant.
    static QString fullDateTime(const QDateTime &instant,
                                const PosDateTimePreferences &preferences);

    // The first moment after `now` at which the restaurant's business day rolls over, in UTC.
    // `businessDayCutoverTime` is "HH:mm" or "HH:mm:ss" in restaurant time; unreadable parts
    // count as 0 and out-of-range ones are clamped.
    static QDateTime nextBusinessDayCutoverUtc(const QString &businessDayCutoverTime,
                                               const QDateTime &now, const QString &timezone);

    // The zone of an IANA name; absent for an empty or unknown name (callers use local time).
    static std::optional<QTimeZone> location(const QString &name);
};

} // namespace quorvale
