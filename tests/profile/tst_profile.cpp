// The staff profile: the controller against the loopback cloud, the page's figures and guards on
// its state class, and the side panel's actions pressed on a real page.
#include "features/auth/application/pos_session_controller.h"
#include "features/profile/application/pos_profile_controller.h"
#include "features/profile/presentation/profile_page_state.h"
#include "features/shifts/presentation/shift_reconciliation_dialog.h"
#include "shifts/backoffice_rig.h"
#include "support/settled.h"

#include <QtQml/QQmlExtensionPlugin>

// The last test places ProfilePage by its QML name, which needs the module's plugin linked into
// this program.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

const QString kProfilePath = QStringLiteral("/v2/pos/profile");

// The sums behind the expected texts: 8000 opening + 4500 cash net = 12500 expected cash, and 4500
// + 1800 = 6300 is the shift net. The card row leaves out its currency and refund count on
// purpose, to exercise the defaults.
const char *const kManager = R"({
    "staff": {"display_name": "Lena Ortiz", "staff_no": "2002", "job_title": "Floor manager",
        "roles": [{"name": "Shift manager", "role_code": "shift_manager"}],
        "permissions": ["cashier.shift.read", "cashier.shift.open", "cashier.shift.close",
            "cash_drawer.update"],
        "session_expires_at": "2026-12-15T06:00:00Z"},
    "terminal": {"name": "Bar till", "restaurant_name": "Harbour Noodles", "currency": "EUR"},
    "shift": {"id": 41, "shift_no": "S-0041", "opened_at": "2026-12-14T08:00:00Z",
        "opening_cash_minor": 8000, "expected_cash_minor": 12500, "currency": "EUR"},
    "x_report": {"methods": [
        {"payment_method_code": "cash", "transaction_count": 3, "refund_count": 1,
         "net_amount_minor": 4500, "currency": "EUR"},
        {"payment_method_code": "card", "transaction_count": 2, "net_amount_minor": 1800}]},
    "device_status": {"printer_configured": true}})";

// The permissions are the same as in kManager, so when a test swaps the two answers, a change in
// the enabled actions comes from the shift alone.
const char *const kNoShift = R"({
    "staff": {"display_name": "Lena Ortiz", "staff_no": "2002",
        "permissions": ["cashier.shift.read", "cashier.shift.open", "cashier.shift.close",
            "cash_drawer.update"]},
    "terminal": {"name": "Bar till", "restaurant_name": "Harbour Noodles", "currency": "EUR"},
    "shift": null, "x_report": null})";

// Keeps the page's own order, so comparing the result checks the order of the buttons as well as
// which are enabled. Disabled actions are left out.
QStringList enabledActions(const ProfilePageState &page)
{
    QStringList keys;
    for (const QVariant &action : page.actions()) {
        const QVariantMap map = action.toMap();
        if (map.value("enabled").toBool())
            keys.append(map.value("key").toString());
    }
    return keys;
}

// Flattens each row to one string so that a failed comparison is easy to read: name, counts and
// amount become "CASH|3 tx / 1 refunds|€45.00". A missing key leaves an empty part, so the
// separators still line up.
QStringList rowTexts(const QVariantList &rows, const QStringList &keys)
{
    QStringList out;
    for (const QVariant &row : rows) {
        QStringList parts;
        for (const QString &key : keys)
            parts.append(row.toMap().value(key).toString());
        out.append(parts.join(QLatin1Char('|')));
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, except that initTestCase runs once beforehand and a
// slot ending in _data supplies the rows for the test it is named after. Tests build their own rig
// where they need one, so scripted replies and session changes stay within a test. The controller
// is read from the rig's scope, and a page attached to that scope works from the same controller.
class TestProfile : public QObject
{
    Q_OBJECT

private slots:
    // Test mode moves Qt's standard paths away from the user's own files. The fixed locale keeps
    // number formatting the same on any machine.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // The controller.
    void loadsOnceAfterSignInAndNeverWhileLocked();
    void failuresKeepTheLastAnswer();
    void sections_data();
    void sections();
    void anEarlierSessionsAnswerIsDropped();
    void versionLabel_data();
    void versionLabel();

    // The page's figures and guards.
    void page_data();
    void page();
    void readers();
    void pendingSync_data();
    void pendingSync();
    void printerSetup_data();
    void printerSetup();
    void actionsFollowTheProfilesShift();

    // The page on screen.
    void eachActionOpensItsDialog();
};

// ---- The controller --------------------------------------------------------------------------

void TestProfile::loadsOnceAfterSignInAndNeverWhileLocked()
{
    {
        BackofficeRig rig;
        // The phase is set and the session provider invalidated before the controller is first
        // read, so the controller starts its life in a locked session.
        rig.phase = PosSessionPhase::locked;
        rig.scope().invalidate(posSessionStateProvider);
        rig.cloud.on("GET", kProfilePath, FakeReply::json(jsonOf(kManager)));
        // The baseline is taken before the controller exists, so settled() waits for whatever
        // tasks the controller itself starts.
        const int running = posSpawnedTasksInFlight();
        POSProfileController &controller = rig.scope().read(posProfileControllerProvider);
        QCOMPARE(controller.state(), POSProfileState::idle);
        QVERIFY(settled(running));
        // An empty request list proves something only after the tasks have settled; checked
        // earlier, it would also pass for a request still on its way.
        QVERIFY(rig.cloud.requests().isEmpty());
    }
    // A new rig without the locked phase: here reading the controller is enough to start the load,
    // with no call to refresh().
    BackofficeRig rig;
    rig.cloud.on("GET", kProfilePath, FakeReply::json(jsonOf(kManager)));
    const int running = posSpawnedTasksInFlight();
    POSProfileController &controller = rig.scope().read(posProfileControllerProvider);
    // Checked before the event loop runs again, so loading has to be set at once, not when the
    // request goes out.
    QVERIFY(controller.state().loading);
    QVERIFY(!controller.state().profile);
    QTRY_VERIFY(controller.state().profile.has_value());
    QVERIFY(settled(running));
    // Counted after settling, so a second load started by the first one's state change would show
    // up here.
    QCOMPARE(rig.cloud.requests("GET", kProfilePath).size(), 1);
    const POSProfileState &state = controller.state();
    QVERIFY(!state.loading && !state.refreshing && state.error.isEmpty());
    QVERIFY(state.loadedAt.has_value());
    QCOMPARE(state.staff().value("staff_no").toString(), QStringLiteral("2002"));
}

void TestProfile::failuresKeepTheLastAnswer()
{
    BackofficeRig rig;
    // The replies are used up in order: reading the controller takes the first failure, and the
    // three refresh() calls take the answer, the second failure and the answer without a shift.
    rig.cloud.onSequence("GET", kProfilePath,
        { FakeReply::error(503, "UNAVAILABLE", "Profile is resting"),
            FakeReply::json(jsonOf(kManager)),
            FakeReply::error(503, "UNAVAILABLE", "Still resting"),
            FakeReply::json(jsonOf(kNoShift)) });
    POSProfileController &controller = rig.scope().read(posProfileControllerProvider);
    QTRY_COMPARE(controller.state().error, QStringLiteral("Profile is resting"));
    // With no earlier answer to keep, a failure leaves the profile absent and ends the loading
    // state, so the page can show the error.
    QVERIFY(!controller.state().profile);
    QVERIFY(!controller.state().loading);

    await(controller.refresh());
    QVERIFY(controller.state().profile.has_value());
    QVERIFY(controller.state().error.isEmpty());
    // Kept to show below that loadedAt is the time of the last good answer, not of the last
    // attempt.
    const std::optional<QDateTime> firstAnswerAt = controller.state().loadedAt;

    // A reload with an answer held says so, and its failure keeps the answer.
    QSignalSpy changes(&controller, &POSProfileController::stateChanged);
    // The task is held rather than awaited: a QCoro task runs at once up to its first suspension,
    // so the refreshing state can be seen before the reply is in.
    QCoro::Task<> reloading = controller.refresh();
    QVERIFY(controller.state().refreshing);
    QVERIFY(!controller.state().loading);
    await(std::move(reloading));
    QCOMPARE(controller.state().error, QStringLiteral("Still resting"));
    QVERIFY(!controller.state().refreshing);
    // The shift from kManager is still there although the latest request failed.
    QVERIFY(controller.state().shift().has_value());
    QCOMPARE(controller.state().loadedAt, firstAnswerAt);

    await(controller.refresh());
    QVERIFY(controller.state().error.isEmpty());
    // A good answer replaces the old one whole: its null shift removes the shift held until now
    // instead of being merged with it.
    QVERIFY(!controller.state().shift().has_value());
    // The spy was created after the first good answer, so it counts the failed reload and the one
    // after it. The lower bound leaves the exact number of signals open.
    QVERIFY(changes.size() >= 3);

    // A 401 is the session's business: no message here.
    rig.cloud.on("GET", kProfilePath, FakeReply::error(401, "UNAUTHORIZED", "Sign in"));
    // The previous refresh left the error empty, so this would catch the 401's own text being
    // stored as a message.
    await(controller.refresh());
    QVERIFY(controller.state().error.isEmpty());
}

void TestProfile::sections_data()
{
    // The answer, then whether shift and x_report are present and how many keys each has.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("shiftKeys"); // -1: none
    QTest::addColumn<int>("reportKeys");
    QTest::addColumn<int>("staffKeys");
    // Null counts as absent, just like a missing key, while staff is a plain object and can only
    // be empty, never absent.
    QTest::newRow("null shift") << R"({"shift": null, "staff": {"a": 1}})" << -1 << -1 << 1;
    QTest::newRow("empty shift is an open shift") << R"({"shift": {}})" << 0 << -1 << 0;
    // Anything other than null counts as present: the number 5 and the list [1] are both read as
    // an empty object with 0 keys, so this still means an open shift.
    QTest::newRow("a shift that is a number") << R"({"shift": 5, "x_report": [1]})" << 0 << 0 << 0;
    QTest::newRow("staff that is not an object")
        << R"({"staff": "Lena", "x_report": {"methods": []}})" << -1 << 1 << 0;
}

void TestProfile::sections()
{
    QFETCH(QString, answer);
    QFETCH(int, shiftKeys);
    QFETCH(int, reportKeys);
    QFETCH(int, staffKeys);
    POSProfileState state;
    state.profile = jsonOf(answer.toUtf8().constData());
    // Folds presence and size into one number, so -1 (no section) stays distinct from 0 (a section
    // without keys).
    auto keys = [](const std::optional<QJsonObject> &section) {
        return section ? int(section->size()) : -1;
    };
    QCOMPARE(keys(state.shift()), shiftKeys);
    QCOMPARE(keys(state.xReport()), reportKeys);
    QCOMPARE(int(state.staff().size()), staffKeys);
    // The idle state has no profile at all, and its readers have to cope with that too.
    QVERIFY(POSProfileState::idle.staff().isEmpty());
    QVERIFY(!POSProfileState::idle.shift());
}

void TestProfile::anEarlierSessionsAnswerIsDropped()
{
    // The first staff member's answer is late; meanwhile the terminal was locked and someone
    // else signed in.
    BackofficeRig rig;
    // Lena's answer, with the wider permissions, goes to the first request and Tom's to the
    // second, so the checks below can tell whose answer was taken.
    rig.cloud.onSequence("GET", kProfilePath,
        { FakeReply::json(jsonOf(kManager)), FakeReply::json(jsonOf(R"({
              "staff": {"display_name": "Tom Berg", "permissions": ["cashier.shift.read"]}})")) });
    // Held before the controller is read, so that the first request is already caught and its
    // answer can be made to arrive late.
    rig.cloud.hold("GET", kProfilePath);
    POSProfileController &controller = rig.scope().read(posProfileControllerProvider);
    ProfilePageState page;
    page.attach(rig.scope());
    // The first request has to have reached the cloud before the session changes; otherwise there
    // would be no late answer to drop.
    QTRY_COMPARE(rig.cloud.heldCount("GET", kProfilePath), 1);

    rig.phase = PosSessionPhase::locked;
    rig.scope().invalidate(posSessionStateProvider);
    rig.phase = PosSessionPhase::authenticated;
    // Set before the provider is invalidated again, so the new session is built with the narrower
    // permission list.
    rig.permissions = { QStringLiteral("cashier.shift.read") };
    rig.scope().invalidate(posSessionStateProvider);
    QTRY_COMPARE(rig.cloud.heldCount("GET", kProfilePath), 2);

    // Both refreshes are in flight at this point, so one task fewer means the first has ended
    // while the second still waits.
    const int running = posSpawnedTasksInFlight();
    QVERIFY(rig.cloud.releaseOne("GET", kProfilePath));
    // The first refresh ends with its answer; the second one's is still held.
    QVERIFY(settled(running - 1));
    QVERIFY(!controller.state().profile);
    // The dropped answer must not end the loading state either, because that now belongs to the
    // second refresh.
    QVERIFY(controller.state().loading);
    // Only Lena's answer grants cashier.shift.close, so a true here would mean the earlier staff
    // member's rights had leaked into the new session.
    QVERIFY(!page.hasPermission(QStringLiteral("cashier.shift.close")));
    // Until the second answer arrives the page shows the session's own staff name.
    QCOMPARE(page.displayName(), QStringLiteral("Mia Chen"));

    QCOMPARE(rig.cloud.releaseAll("GET", kProfilePath), 1);
    QTRY_VERIFY(controller.state().profile.has_value());
    QCOMPARE(page.displayName(), QStringLiteral("Tom Berg"));
    // Tom may read shifts, but his answer has no shift to report on and he may not open one, so
    // only the two actions that need neither remain.
    QCOMPARE(enabledActions(page), QStringList({ "settings", "lock" }));
}

void TestProfile::versionLabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::newRow("unknown") << "pos-quillon-unknown" << "unknown";
    QTest::newRow("with a build") << "pos-quillon-2.4.0.318" << "2.4.0.318";
    QTest::newRow("no prefix") << "2.4.0" << "2.4.0";
    // The prefix is removed once: the second "pos-quillon-" is part of the text and stays.
    QTest::newRow("only the first") << "pos-quillon-pos-quillon-1" << "pos-quillon-1";
}

void TestProfile::versionLabel()
{
    QFETCH(QString, text);
    QFETCH(QString, label);
    QCOMPARE(posProfileVersionLabel(text), label);
}

// ---- The page's figures and guards -----------------------------------------------------------

void TestProfile::page_data()
{
    // The answer (empty: none yet), then what the page shows. Session: Mia Chen, staff 1001,
    // every shift permission, EUR.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("staffLine");
    QTest::addColumn<QStringList>("roles");
    QTest::addColumn<QStringList>("metrics"); // shift, expected cash, shift net
    QTest::addColumn<QStringList>("identity");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QStringList>("shiftRows");
    QTest::addColumn<QStringList>("payments");
    QTest::addColumn<QStringList>("actions");

    const QString lockNotice = QStringLiteral(
        "This role cannot view shift totals. Ask the manager to adjust permissions.");
    const QString noShiftNotice = QStringLiteral(
        "This terminal has no open shift. Open a shift before taking payments.");
    // What the identity rows fall back to when the answer names no restaurant, terminal or expiry.
    const QStringList sessionIdentity { "Restaurant|Harbour Noodles", "Terminal|Front till",
        "Session expires|--" };

    // With no answer yet, the session's permissions decide. No shift is known, so opening one is
    // offered, while the cash, X report and close actions are off.
    QTest::newRow("the first answer on its way: the session's staff and terminal")
        << "" << "Mia Chen" << "Staff 1001 · --" << QStringList()
        << QStringList { "Not open", "--", "--" } << sessionIdentity << noShiftNotice
        << QStringList() << QStringList()
        << QStringList { "openShift", "settings", "lock" };
    // The shift net is 4500 + 1800 = 6300, shown as €63.00. A method without a display name shows
    // its code in capitals, and a missing refund count reads as 0.
    QTest::newRow("a full answer")
        << kManager << "Lena Ortiz" << "Staff 2002 · Floor manager"
        << QStringList { "Shift manager" } << QStringList { "S-0041", "€125.00", "€63.00" }
        << QStringList { "Restaurant|Harbour Noodles", "Terminal|Bar till",
               "Session expires|2026-12-15T06:00:00Z" }
        << ""
        << QStringList { "Shift no.|S-0041", "Opened at|2026-12-14T08:00:00Z",
               "Opening cash|€80.00", "Expected cash|€125.00" }
        << QStringList { "CASH|3 tx / 1 refunds|€45.00", "CARD|2 tx / 0 refunds|€18.00" }
        << QStringList { "cash", "xReport", "closeShift", "settings", "lock" };
    // An empty staff object counts as no staff, so name and permissions come from the session. A
    // blank shift number falls back to the id (#42), the text "1250" reads as €12.50 and "abc" as
    // 0. Codes and currencies are trimmed, so " USD " gives $0.00 on the payment line, while the
    // net stays in euros.
    QTest::newRow("empty staff: the session's staff and permissions; numeric texts")
        << R"({"staff": {}, "terminal": {},
              "shift": {"id": 42, "shift_no": "", "expected_cash_minor": "1250"},
              "x_report": {"methods": [{"payment_method_code": " cash ",
                  "transaction_count": "3", "net_amount_minor": "abc", "currency": " USD "}]}})"
        << "Mia Chen" << "Staff 1001 · --" << QStringList()
        << QStringList { "#42", "€12.50", "€0.00" } << sessionIdentity << ""
        << QStringList { "Shift no.|#42", "Opened at|--", "Opening cash|€0.00",
               "Expected cash|€12.50" }
        << QStringList { "CASH|3 tx / 0 refunds|$0.00" }
        << QStringList { "cash", "xReport", "closeShift", "settings", "lock" };
    // Once the answer names someone, a missing permission list means no permissions, not the
    // session's. The X report action stays on, since it needs only a shift, and an empty object is
    // one (#0). Without an x_report the net is "--" rather than zero. A role with no name shows
    // its code; a blank one and the number 5 are dropped.
    QTest::newRow("a name without permissions: nothing the session allows counts")
        << R"({"staff": {"display_name": "  Ana  ", "staff_no": 7, "job_title": "Server",
              "roles": [{"name": "", "role_code": "server"}, {"name": "  "}, 5]},
              "shift": {}})"
        << "Ana" << "Staff 7 · Server" << QStringList { "server" }
        << QStringList { "#0", "€0.00", "--" } << sessionIdentity << lockNotice << QStringList()
        << QStringList() << QStringList { "xReport", "settings", "lock" };
    // Permissions have to match exactly: capitals or a trailing space grant nothing. The staff
    // object is not empty, so its missing number shows "--" instead of the session's 1001. An
    // x_report whose methods are not a list still counts as a report, which is why the net is
    // €0.00 and not "--".
    QTest::newRow("blank name, no shift, methods not a list, permissions by exact case")
        << R"({"staff": {"display_name": "   ", "permissions": ["Cashier.Shift.Read",
              "cashier.shift.open "]}, "shift": null, "x_report": {"methods": "none"}})"
        << "Current staff" << "Staff -- · --" << QStringList()
        << QStringList { "Not open", "--", "€0.00" } << sessionIdentity << lockNotice
        << QStringList() << QStringList() << QStringList { "settings", "lock" };
    // The shift's own currency wins over the session's euros: 9000 is shown as $90.00. Reading
    // alone shows the totals and the X report, but neither cash movements nor closing.
    QTest::newRow("only reading shift totals, with a shift in another currency")
        << R"({"staff": {"display_name": "Bo", "permissions": ["cashier.shift.read"]},
              "shift": {"shift_no": "S-9", "opening_cash_minor": 8000,
                  "expected_cash_minor": 9000, "currency": "USD"}})"
        << "Bo" << "Staff -- · --" << QStringList() << QStringList { "S-9", "$90.00", "--" }
        << sessionIdentity << ""
        << QStringList { "Shift no.|S-9", "Opened at|--", "Opening cash|$80.00",
               "Expected cash|$90.00" }
        << QStringList() << QStringList { "xReport", "settings", "lock" };
}

void TestProfile::page()
{
    QFETCH(QString, answer);
    QFETCH(QString, name);
    QFETCH(QString, staffLine);
    QFETCH(QStringList, roles);
    QFETCH(QStringList, metrics);
    QFETCH(QStringList, identity);
    QFETCH(QString, notice);
    QFETCH(QStringList, shiftRows);
    QFETCH(QStringList, payments);
    QFETCH(QStringList, actions);

    BackofficeRig rig;
    // An empty answer text stands for a request that never returns: it is held before the page
    // attaches, so the page stays in its loading state for all the checks below.
    if (answer.isEmpty())
        rig.cloud.hold("GET", kProfilePath);
    rig.cloud.on("GET", kProfilePath, FakeReply::json(jsonOf(answer.isEmpty()
                                                               ? "{}"
                                                               : answer.toUtf8().constData())));
    ProfilePageState page;
    page.attach(rig.scope());
    if (answer.isEmpty())
        QVERIFY(page.loading());
    else
        QTRY_VERIFY(!page.loading());

    QCOMPARE(page.displayName(), name);
    // Taking one QChar works only because the names in these rows start with plain letters;
    // readers() covers characters made of several units.
    QCOMPARE(page.avatarLetter(), name.left(1));
    QCOMPARE(page.staffLine(), staffLine);
    QCOMPARE(page.roles(), roles);
    // Only the first three metrics are compared, since the columns above describe just those.
    QCOMPARE(rowTexts(page.metrics(), { "value" }).mid(0, 3), metrics);
    QCOMPARE(rowTexts(page.identityRows(), { "label", "value" }), identity);
    QCOMPARE(page.shiftNotice(), notice);
    QCOMPARE(rowTexts(page.shiftRows(), { "label", "value" }), shiftRows);
    QCOMPARE(rowTexts(page.paymentLines(), { "name", "counts", "amount" }), payments);
    QCOMPARE(enabledActions(page), actions);
    // The updated text has to be there exactly when an answer was received.
    QCOMPARE(page.updatedText().isEmpty(), answer.isEmpty());
}

void TestProfile::readers()
{
    // The avatar takes one user-perceived character, whatever it is made of.
    QCOMPARE(profileAvatarLetter(QStringLiteral("e\u0301lise")), QStringLiteral("e\u0301"));
    // This emoji takes two UTF-16 units, so cutting after the first would leave half a character.
    QCOMPARE(profileAvatarLetter(QString::fromUtf8("😀 Sam")), QString::fromUtf8("😀"));
    QCOMPARE(profileAvatarLetter(QString::fromUtf8("陈美")), QString::fromUtf8("陈"));
    // An empty name gives an empty avatar, not a failure.
    QCOMPARE(profileAvatarLetter(QString()), QString());
    // Hours and minutes in two digits, in local time.
    const QDateTime morning(QDate(2026, 12, 14), QTime(9, 5, 40), Qt::LocalTime);
    // The 40 seconds are dropped, not rounded up to 09:06.
    QCOMPARE(profileTimeLabel(morning), QStringLiteral("09:05"));
    // The same moment given in UTC has to be converted back first, whatever zone the test runs in.
    QCOMPARE(profileTimeLabel(morning.toUTC()), QStringLiteral("09:05"));

    const QJsonObject values = jsonOf(R"({"n": 12.9, "t": " 40 ", "bad": "4x", "b": true,
        "blank": "  ", "null": null})");
    // Fractions are cut off, so 12.9 becomes 12 and not 13.
    QCOMPARE(profileInt(values, "n"), 12);
    QCOMPARE(profileInt(values, "t"), 40);
    // A text has to be a number as a whole: "4x" gives 0, not 4.
    QCOMPARE(profileInt(values, "bad"), 0);
    QCOMPARE(profileInt(values, "absent"), 0);
    QCOMPARE(profileString(values, "b"), QStringLiteral("true"));
    // Blank text and null both take the caller's fallback, so the page never shows an empty value
    // where it meant "--".
    QCOMPARE(profileString(values, "blank", QStringLiteral("--")), QStringLiteral("--"));
    QCOMPARE(profileString(values, "null", QStringLiteral("--")), QStringLiteral("--"));
}

void TestProfile::pendingSync_data()
{
    QTest::addColumn<std::optional<POSLocalQueueSummary>>("summary");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("text");
    // The total of 4 fits 3 + 1 + 0; the 5 is left out of it, and the last number is the failed
    // count.
    QTest::newRow("counted") << std::optional(POSLocalQueueSummary { 3, 1, 0, 5, 2 }) << false
                             << "4 tasks · 2 failed";
    // No summary and no failure means the count has not finished, and this reads as zeros until it
    // has.
    QTest::newRow("still counting") << std::optional<POSLocalQueueSummary>() << false
                                    << "0 tasks · 0 failed";
    // A count that failed is not an empty queue.
    QTest::newRow("count failed") << std::optional<POSLocalQueueSummary>() << true << "--";
}

void TestProfile::pendingSync()
{
    QFETCH(std::optional<POSLocalQueueSummary>, summary);
    QFETCH(bool, failed);
    QFETCH(QString, text);
    // The language is passed in, so the text can be checked without a rig or a page.
    QCOMPARE(profilePendingSyncText(QStringLiteral("en"), summary, failed), text);
}

void TestProfile::printerSetup_data()
{
    // Three states: true and false are what the terminal knows of its own printers, and no value
    // means they are not loaded yet.
    QTest::addColumn<std::optional<bool>>("ownPrinters");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("configured");
    const QString saysYes = QStringLiteral(R"({"device_status": {"printer_configured": true}})");
    // Once the terminal knows its own printers, its word is final: false stands even though the
    // service says true.
    QTest::newRow("own printers all disabled, the service says yes")
        << std::optional(false) << saysYes << false;
    QTest::newRow("still loading: the service's word") << std::optional<bool>() << saysYes << true;
    QTest::newRow("a printer that prints") << std::optional(true) << QString() << true;
    // The text "true" is not the JSON value true, so it does not count as a configured printer.
    QTest::newRow("only true counts")
        << std::optional<bool>()
        << R"({"device_status": {"printer_configured": "true"}})" << false;
    QTest::newRow("no answer") << std::optional<bool>() << QString() << false;
}

void TestProfile::printerSetup()
{
    QFETCH(std::optional<bool>, ownPrinters);
    QFETCH(QString, answer);
    QFETCH(bool, configured);
    // An empty answer text becomes no profile at all, which is a different input from a profile
    // without device_status.
    std::optional<QJsonObject> profile;
    if (!answer.isEmpty())
        profile = jsonOf(answer.toUtf8().constData());
    QCOMPARE(profilePrinterConfigured(ownPrinters, profile), configured);
}

void TestProfile::actionsFollowTheProfilesShift()
{
    // The shift controller knows of a shift that the profile has not heard of yet.
    BackofficeRig rig;
    // Gives the shift controller shift 41 while the profile answers with null, so the two disagree
    // and the test can show which one the page follows.
    QVERIFY(rig.loadShift(jsonOf(R"({"shift": {"id": 41, "shift_no": "S-0041"}})")));
    rig.cloud.on("GET", kProfilePath, FakeReply::json(jsonOf(kNoShift)));
    ProfilePageState page;
    page.attach(rig.scope());
    QTRY_VERIFY(!page.loading());
    // Makes sure the disagreement is real; without a shift in the controller, the next check would
    // pass for the wrong reason.
    QVERIFY(rig.shift().hasShift());
    QCOMPARE(enabledActions(page), QStringList({ "openShift", "settings", "lock" }));

    rig.cloud.on("GET", kProfilePath, FakeReply::json(jsonOf(kManager)));
    // After the reload the profile reports shift 41 too, and only then do the buttons switch from
    // opening a shift to working with it.
    await(page.refreshEverything());
    QCOMPARE(enabledActions(page),
        QStringList({ "cash", "xReport", "closeShift", "settings", "lock" }));
}

// ---- The page on screen ----------------------------------------------------------------------

void TestProfile::eachActionOpensItsDialog()
{
    BackofficeRig rig(QSize(1280, 800));
    QVERIFY(rig.isReady());
    QVERIFY(rig.loadShift(jsonOf(R"({"shift": null})")));
    // The first answer has no shift, so the open action can be pressed; the second brings shift 41
    // and with it the cash, X report and close actions.
    rig.cloud.onSequence("GET", kProfilePath,
        { FakeReply::json(jsonOf(kNoShift)), FakeReply::json(jsonOf(kManager)) });
    QQuickItem *view = rig.place(QStringLiteral("ProfilePage { }"));
    QVERIFY(view);
    // The page's state object lives inside the QML item, so it is looked up by type among its
    // children.
    auto *page = view->findChild<ProfilePageState *>();
    QVERIFY(page);
    QTRY_VERIFY(page->updatedText().startsWith(QStringLiteral("Updated ")));
    rig.settle();
    // The steps below compare this running total, so each one checks for a reload on top of those
    // before it: 1 at the start, 2 after opening, 3 after cash and 4 after closing.
    auto profileLoads = [&] { return rig.cloud.requests("GET", kProfilePath).size(); };
    QCOMPARE(profileLoads(), 1);

    // Open shift, then the page reloads whatever the dialog's outcome.
    QVERIFY(rig.click("profile-action-openShift"));
    QTRY_VERIFY(rig.isOpen("shift-reconciliation-dialog"));
    // Dismissed without reconciling anything, yet the page is still expected to ask again.
    rig.stateOf<ShiftReconciliationDialogState>("shift-reconciliation-dialog")->dismiss();
    QTRY_COMPARE(profileLoads(), 2);
    QTRY_COMPARE(enabledActions(*page),
        QStringList({ "cash", "xReport", "closeShift", "settings", "lock" }));
    // The profile answer enables the buttons, but the shift controller keeps its own shift and was
    // last told null. It is given the same shift 41 before the cash and close dialogs are opened.
    QVERIFY(rig.loadShift(jsonOf(R"({"shift": {"id": 41, "shift_no": "S-0041"}})")));
    rig.settle(300);

    QVERIFY(rig.click("profile-action-cash"));
    QTRY_VERIFY(rig.isOpen("cash-management-dialog"));
    rig.settle();
    // Cancelling is enough for the reload here as well; no cash event has to be recorded.
    QVERIFY(rig.click("cash-cancel"));
    QTRY_COMPARE(profileLoads(), 3);
    rig.settle(300);

    // The X report reads and changes nothing: no reload.
    rig.cloud.on("GET", QStringLiteral("/v2/pos/shifts/current/x-report"),
        FakeReply::json(jsonOf(R"({"methods": []})")));
    QVERIFY(rig.click("profile-action-xReport"));
    QTRY_VERIFY(rig.isOpen("x-report-dialog"));
    rig.settle();
    QVERIFY(rig.click("x-report-done"));
    // Waits until the dialog object itself is gone, not just closed, so it cannot be in the way of
    // the next click.
    QTRY_VERIFY(!rig.object("x-report-dialog"));

    // Closing uses the same dialog as opening, so the same object name is waited for.
    QVERIFY(rig.click("profile-action-closeShift"));
    QTRY_VERIFY(rig.isOpen("shift-reconciliation-dialog"));
    rig.stateOf<ShiftReconciliationDialogState>("shift-reconciliation-dialog")->dismiss();
    QTRY_COMPARE(profileLoads(), 4);
    QTRY_VERIFY(!rig.object("shift-reconciliation-dialog"));
    rig.settle(300);

    QVERIFY(rig.click("profile-action-settings"));
    QTRY_VERIFY(rig.isOpen("appearance-dialog"));
    QObject *settings = rig.object("appearance-dialog");
    // The dialog is known here only as a QObject, so its close method is called by name.
    QMetaObject::invokeMethod(settings, "close");
    QTRY_VERIFY(!rig.isOpen("appearance-dialog"));
    rig.settle(300);

    // Lock: the panel's button asks first; a dialog dismissed without an answer signs nobody
    // out, "Lock now" does.
    QVERIFY(rig.click("profile-action-lock"));
    QTRY_VERIFY(rig.isOpen("pos-confirm-dialog"));
    rig.settle();
    QCOMPARE(rig.item("pos-confirm-dialog-message")->property("text").toString(),
        QStringLiteral("After confirming, this terminal returns to staff login. Unsaved local "
                       "tickets are not submitted."));
    rig.stateOf<PosDialogSession>("pos-confirm-dialog")->dismiss();
    QTRY_VERIFY(!rig.object("pos-confirm-dialog"));
    rig.settle(300);

    QQuickItem *panel = rig.item("profile-actions");
    // The button press above gives no result to look at, so confirmLock is called directly, with
    // the panel as its anchor, to check what it returns.
    auto dismissed = startTask(page->confirmLock(panel));
    QTRY_VERIFY(rig.isOpen("pos-confirm-dialog"));
    rig.stateOf<PosDialogSession>("pos-confirm-dialog")->dismiss();
    QTRY_VERIFY(dismissed->done());
    // The value is read only after done(), because the task has no result before that. Dismissing
    // counts as no.
    QCOMPARE(*dismissed->value, false);
    // The first dialog has to be gone before the next one opens: both have the same name, and a
    // lookup could find the old one.
    QTRY_VERIFY(!rig.object("pos-confirm-dialog"));
    rig.settle(300);

    auto locked = startTask(page->confirmLock(panel));
    QTRY_VERIFY(rig.isOpen("pos-confirm-dialog"));
    // Lets the dialog come to rest, so the click lands on the confirm button.
    rig.settle();
    QVERIFY(rig.click("pos-confirm-dialog-confirm"));
    QTRY_VERIFY(locked->done());
    QCOMPARE(*locked->value, true);
    // Checked last, so it covers the QML warnings of all the dialogs opened in this test.
    POS_VERIFY_NO_WARNINGS();
}

// Supplies main() with a Qt application and runs the slots. The moc file is included after it
// because a Q_OBJECT class declared in a .cpp file needs its generated code in the same file.
QTEST_MAIN(TestProfile)
#include "tst_profile.moc"
