/*
 * Checks how session data crosses the JSON boundary: loosely typed values become numbers and
 * texts, a restaurant access is built from an object and written back, and a server answer is
 * turned into a list of accesses. The table tests come in pairs: a slot ending in _data fills the
 * rows, and Qt Test runs the slot of the same name once per row. The tests share no state, so they
 * can run in whatever order. The last ones cover the base address and the comparison of copied
 * session states.
 */
#include "core/json_readers.h"
#include "features/auth/domain/pos_session_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace quorvale;

namespace {
// Text that is not valid JSON, or whose root is an array, gives an empty object here and no error.
// A slip in a literal therefore shows up later, as a missing field in the test that uses it.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}
} // namespace

class TestPosSessionState : public QObject
{
    Q_OBJECT
private slots:
    void lenientReaders_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("hasInt");
        // Compared only where hasInt is true; the 0 in the other rows is a filler.
        QTest::addColumn<qint64>("intValue");
        // The test maps a missing text to an empty QString, so an empty value in this column means
        // that the reader found no usable text.
        QTest::addColumn<QString>("stringValue");

        // Fractions are cut towards zero: 12.9 gives 12, and -3.5 in the next row gives -3, where
        // rounding down would give -4. A JSON number is not turned into text, so the text column
        // stays empty.
        QTest::newRow("number") << QJsonValue(12.9) << true << qint64(12) << QString();
        QTest::newRow("negative number") << QJsonValue(-3.5) << true << qint64(-3) << QString();
        // Text is trimmed before use, so " 42 " yields both the number 42 and the text "42".
        QTest::newRow("text number") << QJsonValue(" 42 ") << true << qint64(42) << "42";
        QTest::newRow("text word") << QJsonValue("abc") << false << qint64(0) << "abc";
        QTest::newRow("blank text") << QJsonValue("   ") << false << qint64(0) << QString();
        QTest::newRow("huge double") << QJsonValue(1e300) << false << qint64(0) << QString();
        // This double is exactly 2^63, one more than the largest qint64. Casting it would be
        // undefined behaviour in C++, so the reader has to give no number for it.
        QTest::newRow("just past 2^63")
            << QJsonValue(9223372036854775808.0) << false << qint64(0) << QString();
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false << qint64(0) << QString();
        QTest::newRow("bool") << QJsonValue(true) << false << qint64(0) << QString();
    }

    void lenientReaders()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, hasInt);
        QFETCH(qint64, intValue);
        QFETCH(QString, stringValue);
        const auto number = json::intValue(value);
        QCOMPARE(number.has_value(), hasInt);
        // A missing number must not be dereferenced, so the value is compared only in rows that
        // expect one.
        if (hasInt)
            QCOMPARE(*number, intValue);
        QCOMPARE(json::stringValue(value).value_or(QString()), stringValue);
    }

    void stringListKeepsTrimmedTexts()
    {
        // Two of the six elements survive: " a " is trimmed to "a", and "b" stays. The empty and
        // blank texts, the null and the number 5 are dropped; 5 does not become "5".
        const QJsonArray list { " a ", "", 5, "b", QJsonValue::Null, "  " };
        QCOMPARE(json::stringList(list), (QStringList { "a", "b" }));
        // A lone text is not promoted to a list with one element.
        QVERIFY(json::stringList(QJsonValue("a")).isEmpty());
    }

    void accessFromJson()
    {
        // One id arrives as text and the other as a number, and both have to end up as integers.
        const auto access = PosRestaurantAccess::fromJson(
            parse(R"({"restaurant_id": "12", "terminal_id": 7, "restaurant_name": "  Casa  ",
                      "terminal_token": "legacy"})"));
        QVERIFY(access);
        QCOMPARE(access->restaurantId, 12);
        QCOMPARE(access->terminalId, 7);
        QCOMPARE(access->restaurantName, QStringLiteral("Casa"));
        // The input names none of the next six fields, so these are the defaults that fromJson()
        // fills in.
        QCOMPARE(access->currency, QStringLiteral("EUR"));
        QCOMPARE(access->timezone, QStringLiteral("UTC"));
        QCOMPARE(access->businessDayCutoverTime, QStringLiteral("00:00:00"));
        QCOMPARE(access->dateFormatPreference, QStringLiteral("auto"));
        QCOMPARE(access->effectiveDateFormat, QStringLiteral("yyyy_mm_dd"));
        QCOMPARE(access->effectiveTimeFormat, QStringLiteral("hour_24"));
        QCOMPARE(access->terminalToken, QStringLiteral("legacy"));
        QVERIFY(access->permissions.isEmpty());

        // Both ids are required, an id of 0 counts as missing, and a value that is not an object
        // gives no access at all.
        QVERIFY(!PosRestaurantAccess::fromJson(parse(R"({"restaurant_id": 12})")));
        QVERIFY(!PosRestaurantAccess::fromJson(parse(R"({"restaurant_id": 0, "terminal_id": 7})")));
        QVERIFY(!PosRestaurantAccess::fromJson(QJsonValue(5)));
        // A blank name does not make the access invalid. It becomes empty, the state in which
        // displayName() falls back to the restaurant number.
        const auto blankName = PosRestaurantAccess::fromJson(
            parse(R"({"restaurant_id": 1, "terminal_id": 2, "restaurant_name": "   "})"));
        QCOMPARE(blankName->restaurantName, QString());
    }

    void accessToJsonNeverWritesSecrets()
    {
        PosRestaurantAccess access;
        access.restaurantId = 3;
        access.terminalId = 4;
        access.terminalToken = QStringLiteral("secret-terminal");
        access.staffSessionToken = QStringLiteral("secret-staff");
        access.permissions = { QStringLiteral("orders.read") };
        const QJsonObject json = access.toJson();
        // Pinning the number of keys makes a newly written field fail here, even if its value
        // contains none of the words searched for below.
        QCOMPARE(json.keys().size(), 11);
        QCOMPARE(json.value("restaurant_id").toInteger(), 3);
        QVERIFY(json.value("terminal_id").isDouble());
        // Searching the serialised text finds a leaked value under whatever key it was written.
        // Both tokens contain "secret", so one search covers the two.
        const QByteArray text = QJsonDocument(json).toJson();
        QVERIFY(!text.contains("secret"));
        QVERIFY(!text.contains("orders.read"));
        // Round trip keeps every written field.
        auto back = PosRestaurantAccess::fromJson(json);
        // Tokens and permissions are not written, so they cannot come back. Clearing them in the
        // original leaves just the fields that the round trip has to restore.
        access.terminalToken.clear();
        access.staffSessionToken.clear();
        access.permissions.clear();
        QCOMPARE(*back, access);
    }

    void displayName()
    {
        PosRestaurantAccess access;
        access.restaurantId = 42;
        QCOMPARE(access.displayName(), QStringLiteral("Restaurant #42"));
        access.restaurantName = QStringLiteral("Casa");
        QCOMPARE(access.displayName(), QStringLiteral("Casa"));
    }

    void parseAccesses_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<qint64>>("restaurantIds");

        QTest::newRow("restaurants list")
            << QByteArray(R"({"restaurants": [{"restaurant_id": 1}]})") << QList<qint64> { 1 };
        // A null list counts as absent, so the next key is tried and restaurant 5 is found.
        QTest::newRow("null restaurants falls through to stores")
            << QByteArray(R"({"restaurants": null, "stores": [{"restaurant_id": 5}]})")
            << QList<qint64> { 5 };
        // A value of the wrong type does end the search: the object under "restaurants" gives an
        // empty result although "stores" holds a usable entry.
        QTest::newRow("present but not a list")
            << QByteArray(R"({"restaurants": {}, "stores": [{"restaurant_id": 5}]})")
            << QList<qint64> {};
        // An entry may carry its restaurant id as plain "id". These rows have no terminal id
        // either, which the list parser accepts while PosRestaurantAccess::fromJson() refuses it.
        QTest::newRow("accesses key")
            << QByteArray(R"({"restaurant_accesses": [{"id": 8}]})") << QList<qint64> { 8 };
        // Entries that are not objects and entries with id 0 are skipped one by one.
        QTest::newRow("nothing usable")
            << QByteArray(R"({"restaurants": [5, "x", {"restaurant_id": 0}]})") << QList<qint64> {};
        QTest::newRow("no list") << QByteArray(R"({})") << QList<qint64> {};
    }

    void parseAccesses()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QList<qint64>, restaurantIds);
        QList<qint64> ids;
        for (const auto &access :
            parsePOSRestaurantAccesses(QJsonDocument::fromJson(answer).object()))
            ids.append(access.restaurantId);
        QCOMPARE(ids, restaurantIds);
    }

    void parseAccessNestedObjectsAndFallbacks()
    {
        // The first entry nests its data in restaurant and terminal objects, the second is flat
        // with values of its own, and the third leaves nearly everything to the fallbacks.
        const QJsonObject answer = parse(R"({"restaurants": [
            {"restaurant": {"id": 3, "name": "Casa", "timezone": "Europe/Madrid"},
             "terminal": {"id": 9, "name": "Bar", "currency": "USD"}},
            {"restaurant_id": 4, "permissions": ["own"], "terminal_token": "t4",
             "staff_session_token": "s4", "currency": "GBP"},
            {"restaurant_id": 5, "permissions": []}
        ]})");
        const QJsonObject fallbackTerminal = parse(R"({"id": 77, "currency": "JPY"})");
        const auto accesses = parsePOSRestaurantAccesses(answer, fallbackTerminal,
            { QStringLiteral("fallback") }, QStringLiteral("ft"), QStringLiteral("fs"));
        QCOMPARE(accesses.size(), 3);

        QCOMPARE(accesses[0].restaurantId, 3);
        QCOMPARE(accesses[0].restaurantName, QStringLiteral("Casa"));
        QCOMPARE(accesses[0].terminalId, 9);
        QCOMPARE(accesses[0].terminalName, QStringLiteral("Bar"));
        QCOMPARE(accesses[0].timezone, QStringLiteral("Europe/Madrid"));
        // The nested terminal supplies the currency, so USD wins over the fallback terminal's JPY.
        QCOMPARE(accesses[0].currency, QStringLiteral("USD"));
        QCOMPARE(accesses[0].permissions, QStringList { "fallback" });
        QCOMPARE(accesses[0].terminalToken, QStringLiteral("ft"));
        QCOMPARE(accesses[0].staffSessionToken, QStringLiteral("fs"));

        // Without its own terminal object an entry reads the fallback terminal.
        QCOMPARE(accesses[1].terminalId, 77);
        // The entry's own GBP goes before the JPY of the fallback terminal, even though its
        // terminal id comes from there.
        QCOMPARE(accesses[1].currency, QStringLiteral("GBP"));
        QCOMPARE(accesses[1].permissions, QStringList { "own" });
        QCOMPARE(accesses[1].terminalToken, QStringLiteral("t4"));
        QCOMPARE(accesses[1].staffSessionToken, QStringLiteral("s4"));

        // With no currency of its own the entry takes JPY. Its empty permission list is treated
        // like a missing one, and the timezone, given nowhere, ends at the default UTC.
        QCOMPARE(accesses[2].currency, QStringLiteral("JPY"));
        QCOMPARE(accesses[2].permissions, QStringList { "fallback" });
        QCOMPARE(accesses[2].timezone, QStringLiteral("UTC"));

        const auto bare
            = parsePOSRestaurantAccesses(parse(R"({"stores": [{"restaurant_id": 6}]})"));
        QCOMPARE(bare.first().currency, QStringLiteral("EUR"));
    }

    void baseUrlIsAlwaysTheBuiltInEndpoint_data()
    {
        QTest::addColumn<QString>("given");
        // A QString column cannot hold std::nullopt, so this flag tells an absent address from a
        // given one.
        QTest::addColumn<bool>("absent");
        QTest::newRow("absent") << QString() << true;
        QTest::newRow("blank") << QStringLiteral("  ") << false;
        QTest::newRow("default with slashes") << posDefaultApiBaseUrl() + "//" << false;
        // Another host is replaced too, not just tidied up.
        QTest::newRow("other host") << QStringLiteral("http://127.0.0.1:9/v2") << false;
    }

    void baseUrlIsAlwaysTheBuiltInEndpoint()
    {
        QFETCH(QString, given);
        QFETCH(bool, absent);
        const auto input = absent ? std::nullopt : std::optional<QString>(given);
        QCOMPARE(normalizePOSApiBaseUrl(input), posDefaultApiBaseUrl());
    }

    void copyKeepsOtherFields()
    {
        PosSessionState state;
        state.restaurantName = QStringLiteral("Casa");
        state.permissions = { QStringLiteral("p") };
        PosSessionState changed = state;
        changed.busy = true;
        // The busy flag takes part in the comparison. Resetting it makes the two equal again,
        // which shows that the copied name and permissions were left alone.
        QVERIFY(changed != state);
        changed.busy = false;
        QCOMPARE(changed, state);
        QCOMPARE(posSessionPhaseName(PosSessionPhase::selectingRestaurant),
            QStringLiteral("PosSessionPhase.selectingRestaurant"));
    }
};

QTEST_GUILESS_MAIN(TestPosSessionState)
#include "tst_pos_session_state.moc"
