#include "shared/time/pos_time_formatter.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace quorvale {

namespace {

const QLocale &formattingLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString datePattern(const QString &key)
{
    if (key == QLatin1String("dd_mm_yyyy"))
        return QStringLiteral("dd/MM/yyyy");
    if (key == QLatin1String("mm_dd_yyyy"))
        return QStringLiteral("MM/dd/yyyy");
    return QStringLiteral("yyyy-MM-dd");
}

QString clockPattern(const QString &key)
{
    // Qt writes the AM/PM marker with "AP".
    if (key == QLatin1String("hour_12"))
        return QStringLiteral("h:mm AP");
    return QStringLiteral("HH:mm");
}

QString formatted(const QDateTime &restaurantTime, const QString &pattern)
{
    return formattingLocale().toString(restaurantTime, pattern);
}

// One part of "HH:mm:ss"; a missing or unreadable part is 0.
int cutoverPart(const QStringList &parts, int index, int maximum)
{
    if (index >= parts.size())
        return 0;
    bool ok = false;
    const qlonglong value = parts.at(index).trimmed().toLongLong(&ok, 10);
    if (!ok)
        return 0;
    return int(std::clamp<qlonglong>(value, 0, maximum));
}

// The instant at which `zone`'s wall clock shows `time` on `date`. A wall-clock time skipped by a
// daylight-saving change falls at the first instant after the gap; one that the clock shows
// twice is taken the second time, in standard time.
QDateTime wallClockInstant(QDate date, QTime time, const QTimeZone &zone)
{
    const QDateTime wall(date, time, Qt::UTC);
    // The zone's offsets a day either side: at most one change lies between them.
    const int before = zone.offsetFromUtc(wall.addDays(-1));
    const int after = zone.offsetFromUtc(wall.addDays(1));
    const QDateTime early = wall.addSecs(-std::max(before, after));
    const QDateTime late = wall.addSecs(-std::min(before, after));
    for (const QDateTime &instant : {late, early}) {
        if (instant.addSecs(zone.offsetFromUtc(instant)) == wall)
            return instant.toTimeZone(zone);
    }
    // In the gap: find the change between the two readings, to the second.
    QDateTime lo = late < early ? late : early;
    QDateTime hi = late < early ? early : late;
    const int offsetBefore = zone.offsetFromUtc(lo);
    while (lo.secsTo(hi) > 1) {
        const QDateTime mid = lo.addSecs(lo.secsTo(hi) / 2);
        if (zone.offsetFromUtc(mid) == offsetBefore)
            lo = mid;
        else
            hi = mid;
    }
    return hi.toTimeZone(zone);
}

} // namespace

std::optional<QTimeZone> PosTimeFormatter::location(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // QTimeZone reads the system's IANA database on first use and keeps it.
    QTimeZone zone(trimmed.toUtf8());
    if (!zone.isValid())
        return std::nullopt;
    return zone;
}

QDateTime PosTimeFormatter::restaurantTime(const QDateTime &instant, const QString &timezone)
{
    if (const auto zone = location(timezone))
        return instant.toTimeZone(*zone);
    return instant.toLocalTime();
}

QString PosTimeFormatter::date(const QDateTime &instant, const PosDateTimePreferences &preferences)
{
    return formatted(restaurantTime(instant, preferences.timezone),
                     datePattern(preferences.effectiveDateFormat));
}

QString PosTimeFormatter::clock(const QDateTime &instant, const PosDateTimePreferences &preferences)
{
    if (!instant.isValid())
        return {};
    return formatted(restaurantTime(instant, preferences.timezone),
                     clockPattern(preferences.effectiveTimeFormat));
}

QString PosTimeFormatter::fullDateTime(const QDateTime &instant,
                                       const PosDateTimePreferences &preferences)
{
    if (!instant.isValid())
        return {};
    return date(instant, preferences) + u' ' + clock(instant, preferences);
}

QDateTime PosTimeFormatter::nextBusinessDayCutoverUtc(const QString &businessDayCutoverTime,
                                                      const QDateTime &now,
                                                      const QString &timezone)
{
    const std::optional<QTimeZone> zone = location(timezone);
    const QDateTime localNow = zone ? now.toTimeZone(*zone) : now.toLocalTime();

    const QStringList parts = businessDayCutoverTime.trimmed().split(u':');
    const QTime cutover(cutoverPart(parts, 0, 23), cutoverPart(parts, 1, 59),
                        cutoverPart(parts, 2, 59));

    const QDate today = localNow.date();
    const QTimeZone clockZone = zone ? *zone : QTimeZone::systemTimeZone();
    const QDateTime candidate = wallClockInstant(today, cutover, clockZone);
    if (candidate > now)
        return candidate.toUTC();
    // In a named zone the next day keeps the wall-clock time across a daylight-saving change; in
    // local time the next cut-over is exactly one day of seconds later.
    const QDateTime next = zone ? wallClockInstant(today.addDays(1), cutover, *zone)
                                : candidate.addSecs(86400);
    return next.toUTC();
}

} // namespace quorvale
