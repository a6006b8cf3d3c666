/*
 * Checks zone lookup, conversion to restaurant time, date and clock text, and the next business
 * day cut-over as a UTC instant. Inputs and expected instants are written as UTC text and read by
 * utc(), so the tables do not depend on the machine. Cases without a usable zone fall back to the
 * process's local zone. That zone is shared state: initTestCase sets it to UTC before any table is
 * built, and the one test that changes it puts it back.
 */
#include "shared/time/pos_time_formatter.h"

#include <QLocale>
#include <QTest>

#include <ctime>

using namespace quorvale;

namespace {

// Reads ISO text ending in Z. In builds with assertions a mistyped literal stops the run here,
// instead of travelling on as an invalid date.
QDateTime utc(const char *isoText)
{
    QDateTime value = QDateTime::fromString(QString::fromLatin1(isoText), Qt::ISODate);
    Q_ASSERT(value.isValid());
    return value.toUTC();
}

// Switches the process's local zone for one test and back.
class LocalZoneGuard
{
public:
    // The member is initialised before the body runs, so the old value is read before TZ is
    // overwritten.
    explicit LocalZoneGuard(const QByteArray &zone) : m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it has already worked out; tzset makes it look at TZ again.
        tzset();
    }
    // Runs on each way out of the test, including the early return of a failed QCOMPARE.
    // initTestCase has set TZ by then, so there is a value to put back.
    ~LocalZoneGuard()
    {
        qputenv("TZ", m_previous);
        tzset();
    }

private:
    QByteArray m_previous;
};

} // namespace

class TestPosTime : public QObject
{
    Q_OBJECT

private slots:
    // Rows without a zone are written for a device on UTC, whatever runs the test.
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
    }
    void location_data();
    void location();
    void restaurantTime();
    void formatting_data();
    void formatting();
    void absentInstant();
    void formattingIgnoresDefaultLocale();
    void nextBusinessDayCutover_data();
    void nextBusinessDayCutover();
    void cutoverWithoutZoneAddsOneDayOfSeconds();
};

void TestPosTime::location_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");

    QTest::newRow("known") << "Asia/Shanghai" << true;
    QTest::newRow("spaces around") << "  Europe/Madrid " << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("unknown") << "Mars/Olympus_Mons" << false;
    // A name shaped like a relative path must be reported as not found, like any unknown name.
    QTest::newRow("not a zone at all") << "../../etc/passwd" << false;
}

void TestPosTime::location()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    const std::optional<QTimeZone> zone = PosTimeFormatter::location(name);
    QCOMPARE(zone.has_value(), found);
    // The optional may be read only when a zone was found. The ID must be the trimmed name, so the
    // surrounding spaces are not part of the lookup.
    if (found)
        QCOMPARE(zone->id(), name.trimmed().toUtf8());
}

void TestPosTime::restaurantTime()
{
    const QDateTime instant = utc("2026-03-01T05:05:00Z");

    const QDateTime shanghai = PosTimeFormatter::restaurantTime(instant, "Asia/Shanghai");
    // QDateTime compares instants and not wall clocks, so this holds in any zone. The hour and the
    // offset need their own checks: 05:05 UTC plus 8 hours is 13:05.
    QCOMPARE(shanghai, instant);
    QCOMPARE(shanghai.time(), QTime(13, 5));
    QCOMPARE(shanghai.offsetFromUtc(), 8 * 3600);

    const QDateTime unknown = PosTimeFormatter::restaurantTime(instant, "Mars/Olympus_Mons");
    QCOMPARE(unknown, instant);
    // An unknown name gives local time. Equality alone would not show it, because the instant is
    // the same in any zone.
    QCOMPARE(unknown.timeSpec(), Qt::LocalTime);
}

void TestPosTime::formatting_data()
{
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("dateKey");
    QTest::addColumn<QString>("timeKey");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("clock");

    const QDateTime afternoon = utc("2026-03-01T05:05:09Z"); // 13:05 in Shanghai
    // The hour has no leading zero in the 12-hour form, and the 9 seconds are dropped, not
    // rounded.
    QTest::newRow("day first, 12 hours")
        << afternoon << "Asia/Shanghai" << "dd_mm_yyyy" << "hour_12" << "01/03/2026" << "1:05 PM";
    QTest::newRow("month first, 24 hours")
        << afternoon << "Asia/Shanghai" << "mm_dd_yyyy" << "hour_24" << "03/01/2026" << "13:05";
    QTest::newRow("year first")
        << afternoon << "Asia/Shanghai" << "yyyy_mm_dd" << "hour_24" << "2026-03-01" << "13:05";
    // Keys are matched with their case, so these count as unknown and fall back to year first and
    // 24 hours.
    QTest::newRow("unknown keys")
        << afternoon << "Asia/Shanghai" << "DD_MM_YYYY" << "HOUR_12" << "2026-03-01" << "13:05";
    // New York is at UTC-5 here: 02:00 less 5 hours is 21:00 on the day before. The date must be
    // taken after the conversion.
    QTest::newRow("zone moves the date back")
        << utc("2026-03-01T02:00:00Z") << "America/New_York" << "dd_mm_yyyy" << "hour_12"
        << "28/02/2026" << "9:00 PM";
    QTest::newRow("no zone is local time")
        << afternoon << "" << "yyyy_mm_dd" << "hour_12" << "2026-03-01" << "5:05 AM";
    QTest::newRow("unknown zone is local time")
        << afternoon << "Nowhere/City" << "yyyy_mm_dd" << "hour_24" << "2026-03-01" << "05:05";
    // Hour 0 is written as 12 AM, and noon in the next row as 12 PM; hour modulo 12 alone would
    // print 0 for both.
    QTest::newRow("half past midnight")
        << utc("2026-03-01T00:30:00Z") << "" << "yyyy_mm_dd" << "hour_12" << "2026-03-01"
        << "12:30 AM";
    QTest::newRow("noon")
        << utc("2026-03-01T12:00:00Z") << "" << "yyyy_mm_dd" << "hour_12" << "2026-03-01"
        << "12:00 PM";
}

void TestPosTime::formatting()
{
    QFETCH(QDateTime, instant);
    QFETCH(QString, zone);
    QFETCH(QString, dateKey);
    QFETCH(QString, timeKey);
    QFETCH(QString, date);
    QFETCH(QString, clock);

    const PosDateTimePreferences preferences{zone, dateKey, timeKey};
    QCOMPARE(PosTimeFormatter::date(instant, preferences), date);
    QCOMPARE(PosTimeFormatter::clock(instant, preferences), clock);
    // The full form is the date, one space and the clock, built with the same preferences.
    QCOMPARE(PosTimeFormatter::fullDateTime(instant, preferences), date + u' ' + clock);
}

// A default QDateTime is invalid and stands for no instant. The result is empty text, without a
// placeholder or a stray space.
void TestPosTime::absentInstant()
{
    const PosDateTimePreferences preferences{"Asia/Shanghai", "dd_mm_yyyy", "hour_12"};
    QCOMPARE(PosTimeFormatter::clock(QDateTime(), preferences), QString());
    QCOMPARE(PosTimeFormatter::fullDateTime(QDateTime(), preferences), QString());
}

void TestPosTime::formattingIgnoresDefaultLocale()
{
    // A default-constructed QLocale is a copy of the current default, kept so that it can be
    // restored.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const PosDateTimePreferences preferences{"Asia/Shanghai", "dd_mm_yyyy", "hour_12"};
    const QString text =
        PosTimeFormatter::fullDateTime(utc("2026-03-01T05:05:00Z"), preferences);
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the Arabic locale to the tests that follow.
    QLocale::setDefault(previous);
    QCOMPARE(text, QStringLiteral("01/03/2026 1:05 PM"));
}

// The cut-over is a wall-clock time in the restaurant's zone, and the answer is its next
// occurrence in UTC. In the first row 18:30 UTC is already 02:30 on 1 March in Shanghai, so 04:00
// is still ahead that day and comes to 20:00 UTC on 28 February.
void TestPosTime::nextBusinessDayCutover_data()
{
    QTest::addColumn<QString>("cutover");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QDateTime>("expected");

    // Shanghai is UTC+8 all year.
    QTest::newRow("later today")
        << "04:00" << utc("2026-02-28T18:30:00Z") << "Asia/Shanghai"
        << utc("2026-02-28T20:00:00Z");
    QTest::newRow("with seconds")
        << "04:00:00" << utc("2026-02-28T18:30:00Z") << "Asia/Shanghai"
        << utc("2026-02-28T20:00:00Z");
    // Parts that are left out count as zero, so "4", "04:00" and "04:00:00" agree.
    QTest::newRow("hour only") << "4" << utc("2026-02-28T18:30:00Z") << "Asia/Shanghai"
                               << utc("2026-02-28T20:00:00Z");
    // The result is strictly later than now; equality counts as passed, so a timer set from it
    // cannot fire again for the same instant.
    QTest::newRow("exactly at the cut-over is tomorrow")
        << "04:00" << utc("2026-02-28T20:00:00Z") << "Asia/Shanghai"
        << utc("2026-03-01T20:00:00Z");
    QTest::newRow("one second after")
        << "04:00" << utc("2026-02-28T20:00:01Z") << "Asia/Shanghai"
        << utc("2026-03-01T20:00:00Z");
    QTest::newRow("one second before")
        << "04:00" << utc("2026-02-28T19:59:59Z") << "Asia/Shanghai"
        << utc("2026-02-28T20:00:00Z");
    // Each part is limited on its own: 25 to 23, 75 to 59 and 99 to 59. Nothing carries over into
    // the next hour or day.
    QTest::newRow("clamped to 23:59:59")
        << "25:75:99" << utc("2026-03-01T02:00:00Z") << "Asia/Shanghai"
        << utc("2026-03-01T15:59:59Z");
    // Only the hour is raised to 0 and the 30 minutes stay. 00:30 has passed in Shanghai, so the
    // answer is 00:30 on 2 March, or 16:30 UTC on 1 March.
    QTest::newRow("negative hour is 0")
        << "-1:30" << utc("2026-03-01T02:00:00Z") << "Asia/Shanghai"
        << utc("2026-03-01T16:30:00Z");
    QTest::newRow("letters are midnight")
        << "ab:cd" << utc("2026-03-01T02:00:00Z") << "Asia/Shanghai"
        << utc("2026-03-01T16:00:00Z");
    QTest::newRow("empty is midnight")
        << "" << utc("2026-03-01T02:00:00Z") << "Asia/Shanghai" << utc("2026-03-01T16:00:00Z");
    QTest::newRow("31 January rolls into February")
        << "03:00" << utc("2026-01-31T11:00:00Z") << "Europe/Madrid"
        << utc("2026-02-01T02:00:00Z");
    // The next cut-over is 04:00 on 1 January in Shanghai, which in UTC is still 31 December.
    QTest::newRow("31 December rolls into the next year")
        << "04:00" << utc("2026-12-31T02:00:00Z") << "Asia/Shanghai"
        << utc("2026-12-31T20:00:00Z");
    // Spring forward on 29 March: the next day keeps 04:00 on the wall clock, 23 hours later.
    QTest::newRow("zone keeps wall clock across daylight saving")
        << "04:00" << utc("2026-03-28T11:00:00Z") << "Europe/Madrid"
        << utc("2026-03-29T02:00:00Z");
    // 13:00 UTC is 05:00 in Los Angeles, so the cut-over has passed and the next one is 04:00 at
    // UTC-8 on 2 March.
    QTest::newRow("zone far west of UTC")
        << "04:00" << utc("2026-03-01T13:00:00Z") << "America/Los_Angeles"
        << utc("2026-03-02T12:00:00Z");
    // A cut-over the clock skips falls at the first instant after the gap; one it shows twice
    // is taken the second time. Madrid: 02:00 -> 03:00 on 29 March, 03:00 -> 02:00 on 25 October.
    QTest::newRow("Madrid spring, cut-over in the gap later today")
        << "02:00" << utc("2026-03-29T00:30:00Z") << "Europe/Madrid"
        << utc("2026-03-29T01:00:00Z");
    // 02:30 does not exist that night. The result is 03:00 summer time, where the clock resumes,
    // and not 03:30.
    QTest::newRow("Madrid spring, cut-over in the gap tomorrow")
        << "02:30" << utc("2026-03-28T11:00:00Z") << "Europe/Madrid"
        << utc("2026-03-29T01:00:00Z");
    // Now is itself the moment that stood in for the skipped 02:30, so it counts as passed. The
    // next day's 02:30 at UTC+2 is 00:30 UTC.
    QTest::newRow("Madrid spring, just after the gap")
        << "02:30" << utc("2026-03-29T01:00:00Z") << "Europe/Madrid"
        << utc("2026-03-30T00:30:00Z");
    // 02:30 comes at 00:30 UTC in summer time and again at 01:30 UTC in winter time; the second is
    // taken.
    QTest::newRow("Madrid autumn, repeated hour tomorrow")
        << "02:30" << utc("2026-10-24T11:00:00Z") << "Europe/Madrid"
        << utc("2026-10-25T01:30:00Z");
    // The first 02:30 is 15 minutes past, but the day's cut-over is the second one and still lies
    // ahead.
    QTest::newRow("Madrid autumn, between the two 02:30s")
        << "02:30" << utc("2026-10-25T00:45:00Z") << "Europe/Madrid"
        << utc("2026-10-25T01:30:00Z");
    // New York: 02:00 -> 03:00 on 8 March, 02:00 -> 01:00 on 1 November.
    QTest::newRow("New York spring, cut-over in the gap")
        << "02:15" << utc("2026-03-07T17:00:00Z") << "America/New_York"
        << utc("2026-03-08T07:00:00Z");
    // 01:30 comes at 05:30 and 06:30 UTC, and again the later one is the answer.
    QTest::newRow("New York autumn, repeated hour")
        << "01:30" << utc("2026-10-31T16:00:00Z") << "America/New_York"
        << utc("2026-11-01T06:30:00Z");
    // The local zone is UTC (set in initTestCase).
    QTest::newRow("no zone, later today")
        << "04:00" << utc("2026-03-01T02:30:00Z") << "" << utc("2026-03-01T04:00:00Z");
    QTest::newRow("no zone, passed")
        << "04:00" << utc("2026-03-01T05:00:00Z") << "" << utc("2026-03-02T04:00:00Z");
    QTest::newRow("unknown zone is like no zone")
        << "04:00" << utc("2026-03-01T02:30:00Z") << "Mars/Olympus_Mons"
        << utc("2026-03-01T04:00:00Z");
}

void TestPosTime::nextBusinessDayCutover()
{
    QFETCH(QString, cutover);
    QFETCH(QDateTime, now);
    QFETCH(QString, zone);
    QFETCH(QDateTime, expected);

    const QDateTime result = PosTimeFormatter::nextBusinessDayCutoverUtc(cutover, now, zone);
    QCOMPARE(result, expected);
    // Equality would accept the same instant in another zone, so the promise of a UTC result is
    // checked by itself.
    QCOMPARE(result.timeSpec(), Qt::UTC);
}

void TestPosTime::cutoverWithoutZoneAddsOneDayOfSeconds()
{
    // Device in Madrid, restaurant without a zone: the passed cut-over of 28 March plus 86400 s
    // lands at 05:00 on the summer-time clock, unlike the named zone (see the table above).
    LocalZoneGuard madrid("Europe/Madrid");
    const QDateTime now = utc("2026-03-28T11:00:00Z");
    // 04:00 on 28 March in Madrid is 03:00 UTC and has passed; a fixed 86400 seconds later is
    // 03:00 UTC again.
    QCOMPARE(PosTimeFormatter::nextBusinessDayCutoverUtc("04:00", now, ""),
             utc("2026-03-29T03:00:00Z"));
    // With the zone named, the wall clock is kept: 04:00 at UTC+2 is 02:00 UTC, an hour earlier
    // than without it.
    QCOMPARE(PosTimeFormatter::nextBusinessDayCutoverUtc("04:00", now, "Europe/Madrid"),
             utc("2026-03-29T02:00:00Z"));
}

QTEST_GUILESS_MAIN(TestPosTime)
#include "tst_pos_time.moc"
