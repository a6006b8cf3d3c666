/*
 * Tests how a ticket gets its benefit preview from the cloud and how a staff member's discount
 * limits are fetched, worded and shown. Many cases run a real controller against a loopback cloud:
 * the test sets a reply for a route, edits the ticket or signs in, lets the event loop run, then
 * compares the recorded requests and the resulting state. Rig and PolicyRig hold that set-up for
 * one controller each, while the demo cases go through pairing and sign-in. A reply must be set,
 * or held, before the event loop gets to send the request it is meant for.
 */
#include "auth/session_test_fixture.h"
#include "demo/demo_benefits.h"
#include "demo/demo_restaurant.h"
#include "features/cashier/application/cashier_benefits_controller.h"
#include "features/cashier/application/cashier_benefits_state.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_discount_policy_controller.h"
#include "features/cashier/application/cashier_discount_policy_text.h"
#include "features/cashier/presentation/discount_policy_notice_state.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/in_memory_preferences_store.h"
#include "support/settled.h"

#include "core/json_strict_readers.h"

#include <QJsonDocument>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML plugin is dropped by the linker unless something refers to it. Without
// this line the "import Quorvale.Pos" in noticeOnScreen() could find no such module.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

const QString previewRoute = QStringLiteral("/v2/pos/order-previews");

// Text that is not a JSON object gives an empty object and no error, so a slip in an expected body
// shows up as a failed comparison rather than as a parse error.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// dish(55, 500) gets the id and name "i1-10-55". The category is part of the id, so the same menu
// item in two categories makes two different dishes.
MenuItem dish(qint64 menuItemId, qint64 price, qint64 categoryId = 10)
{
    MenuItem item;
    item.id = QStringLiteral("i1-%1-%2").arg(categoryId).arg(menuItemId);
    item.name = item.id;
    item.unitPriceMinor = price;
    item.menuId = 1;
    item.menuCategoryId = categoryId;
    item.menuItemId = menuItemId;
    return item;
}

// The unit price is fixed at 500, because the amounts checked with these lines come from the
// cloud's reply and not from the ticket. Passing category 0 makes a line without a category, which
// a preview request leaves out.
TicketLine line(qint64 menuItemId, int quantity, qint64 categoryId = 10)
{
    TicketLine out = pendingTicketLine(dish(menuItemId, 500, categoryId), {});
    out.quantity = quantity;
    return out;
}

// The two tax texts are padded with blanks on purpose: the tests expect "exclusive" and "Tax added
// at checkout", so they fail if the reading stops trimming. With no code given, promotion_code is
// sent as an empty text rather than left out.
QJsonObject answer(qint64 discount, const QJsonArray &promotions, const QString &code = {})
{
    return { { "promotion_results", promotions }, { "discount_minor", discount },
        { "promotion_code", code }, { "tax_price_mode", " exclusive " }, { "tax_minor", 70 },
        { "tax_disclaimer", " Tax added at checkout " } };
}

QJsonObject promo(const char *name, const char *type)
{
    return { { "default_name", name }, { "promotion_type", type } };
}

// A cashier controller of its own over a loopback cloud, signed in to restaurant 101.
class Rig
{
public:
    // The controller is built without a session. A test calls signIn() or enterPhase() next, and
    // sets its replies before the event loop runs.
    Rig()
    {
        QVERIFY(cloud.listen());
        CashierServices services { preferences };
        // The count goes up before the hook runs, so it is right even when the hook rebuilds the
        // controller in the middle of the call. The hook is tested first because calling an empty
        // std::function throws.
        services.handleUnauthorized = [this] {
            ++unauthorized;
            if (onUnauthorized)
                onUnauthorized();
        };
        controller = std::make_unique<CashierController>(services);
        await(controller->setLanguage(QStringLiteral("en")));
        // The catalog is not what these tests are about.
        cloud.on("GET", QStringLiteral("/v2/pos/restaurants/*/*"), FakeReply::json({}));
    }

    // Makes a new client and rebuilds the controller with it. Replies already set on the cloud
    // stay in force, so a test may set them before or after, as long as no request has gone out
    // yet.
    void signIn()
    {
        PosSessionState session;
        session.phase = PosSessionPhase::authenticated;
        session.restaurantId = 101;
        session.terminalId = 7;
        client = PosApiClient::forBaseUrl(cloud.baseUrl(), "7", "terminal-token", "staff-token");
        controller->rebuild({ session, client });
    }

    // Rebuilds the controller without a client, so benefit checks have no service to ask. Used for
    // the demo phase and, with the locked phase, to play a sign-out.
    void enterPhase(PosSessionPhase phase)
    {
        PosSessionState session;
        session.phase = phase;
        controller->rebuild({ session, {} });
    }

    const CashierState &state() const { return controller->state(); }
    CashierBenefitsState &benefits() { return controller->benefits(); }
    QList<RecordedRequest> previews() const { return cloud.requests("POST", previewRoute); }
    void add(qint64 menuItemId) { controller->addItemWithConfiguration(dish(menuItemId, 500), {}); }
    // Runs the event loop while it waits, which is what lets the preview delay run out and the
    // replies arrive. It gives false when the time is up, so callers wrap it in QVERIFY.
    bool waitStatus(CashierPromotionPreviewStatus status)
    {
        return QTest::qWaitFor([&] { return state().promotionPreviewStatus == status; });
    }

    // Members are destroyed from last to first: the controller goes before the client, the
    // preferences and the cloud it works with. Keep the controller last when adding members.
    FakeCloud cloud;
    InMemoryPreferencesStore preferences;
    int unauthorized = 0;
    std::function<void()> onUnauthorized;
    std::shared_ptr<PosApiClient> client;
    std::unique_ptr<CashierController> controller;
};

// The quantities of a preview request's items by menu item id.
QHash<qint64, qint64> quantities(const RecordedRequest &request)
{
    QHash<qint64, qint64> out;
    // Insert replaces an earlier entry, so if a request listed the same menu item twice, only the
    // last quantity would show. The tests use it where equal dishes are expected to be merged into
    // one item.
    for (const QJsonValue &item : request.json().value("items").toArray())
        out.insert(item["menu_item_id"].toInteger(), item["quantity"].toInteger());
    return out;
}

void signInWithPin(PosSessionController &session, const char *staffNo, const char *pin)
{
    await(session.login(QStringLiteral("en"), QString::fromLatin1(staffNo), PosLoginMethod::pin,
        QString::fromLatin1(pin)));
}

const QString policyRoute = QStringLiteral("/v2/pos/terminals/discount-policy");

// A policy that reads without fault: at most 10 % (1000 basis points), €5.00 (500) and €0.50 of
// rounding (50). The negative cases each spoil one value of it through with(), so a refusal can be
// traced to that value.
QJsonObject policyJson(qint64 restaurantId = 101)
{
    return { { "restaurant_id", restaurantId }, { "staff_id", 11 }, { "currency", "EUR" },
        { "currency_minor_unit", 2 }, { "max_discount_rate_basis_points", 1000 },
        { "max_discount_amount_minor", 500 }, { "max_rounding_amount_minor", 50 },
        { "can_discount", true }, { "can_rounding", true } };
}

// The object is taken by value, so the caller's own stays as it was and calls can be nested. An
// undefined value removes the key, while a null value is stored as null; the policy tests need
// both, for "missing" and "null" are separate cases.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// A policy controller over a loopback cloud, signed in to restaurant 101 in euros.
class PolicyRig
{
public:
    PolicyRig()
    {
        QVERIFY(cloud.listen());
        client = PosApiClient::forBaseUrl(cloud.baseUrl(), "7", "terminal-token", "staff-token");
    }

    // Restaurant and currency are set because an answer for another restaurant or currency is not
    // accepted. The fetch itself starts only when the event loop runs, so a reply set right after
    // this call is still in time.
    void signIn(qint64 restaurantId = 101)
    {
        PosSessionState session;
        session.phase = PosSessionPhase::authenticated;
        session.restaurantId = restaurantId;
        session.currency = QStringLiteral("EUR");
        controller.rebuild(session, std::make_shared<ApiCashierDiscountPolicyRepository>(client),
            [this] { ++unauthorized; });
    }
    const CashierDiscountPolicyState &state() const { return controller.state(); }
    qsizetype fetches() const { return cloud.requests("GET", policyRoute).size(); }

    FakeCloud cloud;
    std::shared_ptr<PosApiClient> client;
    CashierDiscountPolicyController controller;
    int unauthorized = 0;
};

} // namespace

using StatePatch = std::function<CashierState(CashierState)>;
// Lets a function be a column of a test table, so that a row can say how it changes the state. The
// macro has to stand in the global namespace, hence after the unnamed one is closed.
Q_DECLARE_METATYPE(StatePatch)

class TestCashierBenefits : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the others. A slot ending in _data fills the table for
    // the slot of the same name, which then runs once per row, each time from a fresh start.
    void initTestCase();

    // The preview and its answer.
    void previewRequest_data();
    void previewRequest();
    void previewAnswer_data();
    void previewAnswer();
    void summaryLabel_data();
    void summaryLabel();

    // The draft's preview in the cashier controller.
    void quickEditsSendOnePreviewOfTheLastTicket();
    void lateAnswerAfterAnEditChangesNothing();
    void previewFollowsTheTicket();
    void typedCode_data();
    void typedCode();
    void noServiceWithATypedCode();
    void signOutDuringAPreviewWritesNothing();
    void demoRestaurantPreviewsTheDraft();

    // The discount policy.
    void policyReading_data();
    void policyReading();
    void refusalText_data();
    void refusalText();
    void limitMessages_data();
    void limitMessages();
    void policyRefresh();
    void policyOfAnotherScopeIsUnavailable_data();
    void policyOfAnotherScopeIsUnavailable();
    void demoPolicyPerStaffMember();

    // The policy notice.
    void noticeLines_data();
    void noticeLines();
    void noticeOnScreen();

private:
    // Deleted from disk together with the test object, so it has to be a member: a local in
    // initTestCase() would be gone before the first test ran.
    QTemporaryDir m_settingsDir;
};

void TestCashierBenefits::initTestCase()
{
    // Fixes the time zone for the whole process, so that local times do not depend on the machine
    // the tests run on. It is set before the session set-up, which might already read the time.
    qputenv("TZ", "UTC");
    prepareSessionTests(m_settingsDir);
}

void TestCashierBenefits::previewRequest_data()
{
    QTest::addColumn<StatePatch>("patch");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("expected");

    // Fills in table, session, party and guests. The rows reuse it to show that the order type,
    // and not the mere presence of these values, decides whether they are sent.
    const auto withTable = [](CashierState state) {
        state.selectedTableId = 12;
        state.selectedTableSessionId = 9201;
        state.selectedTableSessionPartyId = 9301;
        state.guestCount = 3;
        return state;
    };
    QTest::newRow("dine-in at a table")
        << StatePatch(withTable) << QString()
        << QByteArray(R"({"order_type":"dine_in","lang_code":"en","table_id":12,
            "table_session_id":9201,"table_session_party_id":9301,"guest_count":3,
            "items":[{"menu_id":1,"category_id":10,"menu_item_id":55,"quantity":2}]})");
    // The patch changes nothing, so the row shows what the initial state sends: dine-in and one
    // guest. The table keys are left out altogether instead of being sent as 0 or null.
    QTest::newRow("dine-in without a table still counts guests")
        << StatePatch([](CashierState state) { return state; }) << QString()
        << QByteArray(R"({"order_type":"dine_in","lang_code":"en","guest_count":1,
            "items":[{"menu_id":1,"category_id":10,"menu_item_id":55,"quantity":2}]})");
    // The helper is captured by value because the patch is called in previewRequest(), long after
    // this function and its locals have ended. The state still holds table 12 and three guests
    // here; only the request drops them.
    QTest::newRow("takeaway sends no table and no guests") << StatePatch(
        [withTable](CashierState state) {
            state = withTable(state);
            state.orderType = QStringLiteral("takeaway");
            return state;
        }) << QString() << QByteArray(R"({"order_type":"takeaway","lang_code":"en",
            "items":[{"menu_id":1,"category_id":10,"menu_item_id":55,"quantity":2}]})");
    // The code is trimmed and put in capitals on its way out: "  welcome10 " is sent as
    // "WELCOME10". The member goes under the key membership_id, not under the state's own name for
    // it.
    QTest::newRow("member, coupon and a code typed in lower case")
        << StatePatch([](CashierState state) {
               state.orderType = QStringLiteral("takeaway");
               state.memberId = 42;
               state.memberCouponId = 8801;
               return state;
           })
        << QStringLiteral("  welcome10 ")
        << QByteArray(R"({"order_type":"takeaway","lang_code":"en","membership_id":42,
            "member_coupon_id":8801,"promotion_code":"WELCOME10",
            "items":[{"menu_id":1,"category_id":10,"menu_item_id":55,"quantity":2}]})");
    // Three lines go in and one comes out. Dish 56 has category 0 and dish 57 is already
    // submitted, so only dish 55 with its quantity of 2 is left to preview.
    QTest::newRow("a line without category and submitted lines stay out") << StatePatch(
        [](CashierState state) {
            state.orderType = QStringLiteral("takeaway");
            state.lines.append(line(56, 1, 0));
            TicketLine submitted = line(57, 1);
            submitted.submitted = true;
            state.lines.append(submitted);
            return state;
        }) << QString() << QByteArray(R"({"order_type":"takeaway","lang_code":"en",
            "items":[{"menu_id":1,"category_id":10,"menu_item_id":55,"quantity":2}]})");
}

// Tests the benefits controller by itself, without a cashier controller: the state goes in as a
// value and the request comes out at the cloud. Each row starts from an English ticket with dish
// 55 twice and then applies its patch.
void TestCashierBenefits::previewRequest()
{
    QFETCH(StatePatch, patch);
    QFETCH(QString, code);
    QFETCH(QByteArray, expected);

    FakeCloud cloud;
    QVERIFY(cloud.listen());
    cloud.on("POST", previewRoute, FakeReply::json(answer(0, {})));
    auto client = PosApiClient::forBaseUrl(cloud.baseUrl(), "7", "terminal-token", "staff");
    CashierBenefitsController controller(std::make_shared<ApiCashierBenefitsRepository>(client));
    CashierState state = CashierState::initial(QStringLiteral("en"));
    state.lines = { line(55, 2) };
    state = patch(state);

    const CashierBenefitsPreview preview = await(controller.preview(state, code));
    QCOMPARE(preview.taxPriceMode, QStringLiteral("exclusive"));
    const QList<RecordedRequest> sent = cloud.requests("POST", previewRoute);
    QCOMPARE(sent.size(), 1);
    // The whole body is compared, so a key too many fails just as a missing one does. The order of
    // the keys plays no part, since both sides are parsed objects.
    QCOMPARE(sent.first().json(), parse(expected));
    // Only the prefix is checked, because the rest of the key is not fixed by the test.
    QVERIFY(sent.first().header("Idempotency-Key").startsWith("pos-order-preview-"));
}

void TestCashierBenefits::previewAnswer_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("couponVoid");

    // Three entries count as 3, yet one label is left: the second has the same name once the
    // blanks are trimmed, and the third has only blanks. The type kept is that of the first "Lunch
    // deal", so "auto" and not "code".
    QTest::newRow("repeated and nameless promotions count but show once")
        << QByteArray(R"({"promotion_results":[
            {"default_name":" Lunch deal ","promotion_type":"auto"},
            {"default_name":"Lunch deal","promotion_type":"code"},
            {"default_name":"  ","promotion_type":"auto"}],
            "promotion_code":" welcome10 ","discount_minor":250.7})")
        << QStringList { "Lunch deal" } << QStringList { "auto" } << qint64(3)
        << QStringLiteral("WELCOME10") << false;
    // The 7 and the null have no name to show but still raise the count to 3. "Member day" has no
    // type, and an empty one is stored in its place, so that labels and types stay matched by
    // position.
    QTest::newRow("entries that are not objects count too")
        << QByteArray(R"({"promotion_results":[7,null,{"default_name":"Member day"}],
            "requires_coupon_void":true})")
        << QStringList { "Member day" } << QStringList { QString() } << qint64(3) << QString()
        << true;
    // A null list or amount reads as nothing given, not as an error. The text "true" is not the
    // boolean true, so no coupon void is asked for.
    QTest::newRow("nothing but nulls")
        << QByteArray(R"({"promotion_results":null,"discount_minor":null,
            "requires_coupon_void":"true"})")
        << QStringList() << QStringList() << qint64(0) << QString() << false;
}

void TestCashierBenefits::previewAnswer()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, types);
    QFETCH(qint64, count);
    QFETCH(QString, code);
    QFETCH(bool, couponVoid);

    const CashierBenefitsPreview preview = CashierBenefitsPreview::fromJson(parse(json));
    QCOMPARE(preview.promotionLabels, labels);
    QCOMPARE(preview.promotionTypes, types);
    QCOMPARE(preview.promotionCount, count);
    QCOMPARE(preview.promotionCode, code);
    QCOMPARE(preview.requiresCouponVoid, couponVoid);
    // currentDataTag() is a plain C string; comparing it with a byte array compares the text,
    // where two C strings would compare only their addresses. The discount of 250.7 must read as
    // 250: the fraction is cut off, as rounding would give 251.
    if (QTest::currentDataTag()
        == QByteArrayLiteral("repeated and nameless promotions count but show once"))
        QCOMPARE(preview.benefitDiscountMinor, 250);

    // A value of the wrong kind makes the whole answer malformed.
    for (const char *malformed : { R"({"promotion_results":{"default_name":"x"}})",
             R"({"discount_minor":"250"})", R"({"total_minor":true})" })
        QVERIFY_THROWS_EXCEPTION(
            json::TypeError, CashierBenefitsPreview::fromJson(parse(malformed)));
}

// The rows share the labels A to F and vary the language, the coupon discount and the code. A
// label of a known type gets a heading in front; E has an unknown type and F has none, so both
// stand alone.
void TestCashierBenefits::summaryLabel_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<qint64>("couponDiscount");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");

    QTest::newRow("en") << "en" << qint64(0) << "WELCOME10"
                        << "Automatic promotion · A + Member price · B + Member day · C + "
                           "Promotion code · D + E + F";
    QTest::newRow("es") << "es" << qint64(0) << "WELCOME10"
                        << "Promoción automática · A + Precio de socio · B + Día del socio · C + "
                           "Código promocional · D + E + F";
    QTest::newRow("zh-CN") << "zh-CN" << qint64(0) << "WELCOME10"
                           << "自动促销 · A + 会员价 · B + 会员日 · C + 促销码 · D + E + F";
    QTest::newRow("zh-TW") << "zh-TW" << qint64(0) << "WELCOME10"
                           << "自動促銷 · A + 會員價 · B + 會員日 · C + 促銷碼 · D + E + F";
    // A language without headings of its own falls back to English and does not leave the headings
    // out.
    QTest::newRow("another language speaks English")
        << "fr" << qint64(0) << "WELCOME10"
        << "Automatic promotion · A + Member price · B + Member day · C + Promotion code · D + E "
           "+ F";
    // D has the type "code" in every row. Here there is no typed code but a coupon discount of
    // 500, so its heading changes from "Promotion code" to "Member coupon".
    QTest::newRow("a coupon's discount without a code")
        << "en" << qint64(500) << ""
        << "Automatic promotion · A + Member price · B + Member day · C + Member coupon · D + E "
           "+ F";
    // When both are there the typed code decides: D keeps the heading for a promotion code even
    // though the coupon has a discount too.
    QTest::newRow("a coupon's discount beside a code")
        << "es" << qint64(500) << "WELCOME10"
        << "Promoción automática · A + Precio de socio · B + Día del socio · C + "
           "Código promocional · D + E + F";
}

void TestCashierBenefits::summaryLabel()
{
    QFETCH(QString, lang);
    QFETCH(qint64, couponDiscount);
    QFETCH(QString, code);
    QFETCH(QString, expected);

    CashierBenefitsPreview preview;
    preview.promotionLabels = { "A", "B", "C", "D", "E", "F" };
    // One unknown type, and fewer types than labels.
    preview.promotionTypes = { "auto", "member_price", "member_day", "code", "bundle" };
    preview.couponDiscountMinor = couponDiscount;
    preview.promotionCode = code;
    QCOMPARE(CashierBenefitsState::promotionPreviewSummary(preview, lang), expected);
}

// Checks that edits made in quick succession are gathered into one request, sent after a delay and
// built from the ticket as it then stands.
void TestCashierBenefits::quickEditsSendOnePreviewOfTheLastTicket()
{
    Rig rig;
    rig.cloud.on("POST", previewRoute, FakeReply::json(answer(0, { promo("Lunch deal", "auto") })));
    rig.signIn();
    // The number of background tasks before the edits is the mark that settled() is given further
    // down. Taken after the edits, it could already include the preview's own task.
    const int running = posSpawnedTasksInFlight();
    rig.add(55);
    rig.add(55);
    rig.add(56);
    // The event loop has not run since the edits, so this shows that the status turns stale within
    // the call itself and not only once the request is sent.
    QCOMPARE(rig.state().promotionPreviewStatus, CashierPromotionPreviewStatus::stale);
    QVERIFY(rig.waitStatus(CashierPromotionPreviewStatus::valid));
    QVERIFY(!rig.benefits().previewScheduled());
    // The request count is checked only after the background work has come to rest. Right after
    // the first answer, a second preview might still be on its way and go unnoticed.
    QVERIFY(settled(running));
    QCOMPARE(rig.previews().size(), 1);
    // Three calls, two items: adding dish 55 twice raises its quantity to 2. The discount of 0
    // does not make the preview invalid, since no code was typed.
    QCOMPARE(quantities(rig.previews().first()), (QHash<qint64, qint64> { { 55, 2 }, { 56, 1 } }));
    QCOMPARE(rig.state().promotionPreviewLabel, QStringLiteral("Automatic promotion · Lunch deal"));
    QCOMPARE(rig.state().promotionPreviewCount, 1);
    QCOMPARE(rig.state().taxPriceMode, QStringLiteral("exclusive"));
    QCOMPARE(rig.state().taxMinor, 70);
    QCOMPARE(rig.state().taxDisclaimer, QStringLiteral("Tax added at checkout"));
}

// Two previews are out at the same time and the older one is answered first. Its result belongs to
// a ticket that no longer exists, so it must not reach the state.
void TestCashierBenefits::lateAnswerAfterAnEditChangesNothing()
{
    Rig rig;
    rig.cloud.on("POST", previewRoute, [](const RecordedRequest &request) {
        // The discount tells which request was answered: 100 for the first preview with one line,
        // 200 for the second with two.
        const qint64 lines = request.json().value("items").toArray().size();
        return FakeReply::json(answer(lines * 100, { promo("Per line", "auto") }));
    });
    rig.signIn();
    rig.benefits().setPreviewDelay(std::chrono::milliseconds(5));
    // Held requests arrive at the cloud but get no answer until released. The hold has to be in
    // place before the edit, because the delay is only 5 ms.
    rig.cloud.hold("POST", previewRoute);
    rig.add(55);
    QTRY_COMPARE(rig.cloud.heldCount("POST", previewRoute), 1);
    QCOMPARE(rig.state().promotionPreviewStatus, CashierPromotionPreviewStatus::loading);

    rig.add(56);
    // The second preview is sent without waiting for the first, so both are now open. The task
    // count taken next therefore includes the two of them.
    QTRY_COMPARE(rig.cloud.heldCount("POST", previewRoute), 2);
    const int running = posSpawnedTasksInFlight();
    QVERIFY(rig.cloud.releaseOne("POST", previewRoute));
    // The first preview ends with its answer; the second one's is still held.
    QVERIFY(settled(running - 1));
    // Had the late answer been taken, the status would be valid and the discount 100. It stays
    // loading because the newer preview is still out.
    QCOMPARE(rig.state().promotionPreviewStatus, CashierPromotionPreviewStatus::loading);
    QCOMPARE(rig.state().promotionPreviewDiscountMinor, 0);

    rig.cloud.releaseAll("POST", previewRoute);
    QVERIFY(rig.waitStatus(CashierPromotionPreviewStatus::valid));
    QCOMPARE(rig.state().promotionPreviewDiscountMinor, 200);
}

// Follows one ticket through being filled, emptied, loaded for appending and moved to the demo
// phase. The cloud should be asked once in the whole test, for the first dish, and the last line
// checks just that.
void TestCashierBenefits::previewFollowsTheTicket()
{
    Rig rig;
    rig.cloud.on("POST", previewRoute, FakeReply::json(answer(120, { promo("Deal", "auto") })));
    rig.signIn();
    rig.benefits().setPreviewDelay(std::chrono::milliseconds(5));
    rig.add(55);
    QVERIFY(rig.waitStatus(CashierPromotionPreviewStatus::valid));
    QCOMPARE(rig.state().promotionPreviewDiscountMinor, 120);

    // The last pending line gone: back to idle, tax emptied, the typed code kept.
    rig.controller->replaceState(rig.state().copyWith({ .promotionCode = QStringLiteral("X1") }));
    rig.controller->removeLine(rig.state().lines.first().id);
    // Checked right after the removal with no wait in between: an empty ticket needs no answer
    // from the cloud, so the state is reset within the call.
    QCOMPARE(rig.state().promotionPreviewStatus, CashierPromotionPreviewStatus::idle);
    QCOMPARE(rig.state().promotionPreviewDiscountMinor, 0);
    QCOMPARE(rig.state().taxMinor, 0);
    QCOMPARE(rig.state().promotionCode, QStringLiteral("X1"));
    // An idle preview without a discount is left as it is.
    QSignalSpy changes(rig.controller.get(), &CashierController::stateChanged);
    // The preview is already idle with a discount of 0, so there is nothing to reset. A signal
    // here would tell listeners of a change that did not happen.
    rig.benefits().invalidateCashierBenefits();
    QCOMPARE(changes.size(), 0);

    // A loaded order carries its own benefits, in append mode too.
    rig.controller->replaceState(rig.state().copyWith({ .lines = QList<TicketLine> { line(55, 1) },
        .appendOrderId = 7001,
        .appendModeActive = true }));
    rig.benefits().invalidateCashierBenefits();
    // The ticket does hold a pending line, which would otherwise start a preview. Append mode is
    // what keeps it from being scheduled.
    QVERIFY(!rig.benefits().previewScheduled());
    QCOMPARE(rig.state().promotionPreviewStatus, CashierPromotionPreviewStatus::idle);

    // Outside a signed-in session a change leaves the preview alone and asks nobody.
    rig.enterPhase(PosSessionPhase::demo);
    const int running = posSpawnedTasksInFlight();
    // The demo phase brings its own menu items, so the first one is there without a catalog
    // request.
    rig.controller->addItemWithConfiguration(rig.state().items.first(), {});
    QVERIFY(!rig.benefits().previewScheduled());
    QCOMPARE(rig.state().promotionPreviewStatus, CashierPromotionPreviewStatus::idle);
    QVERIFY(settled(running));
    QCOMPARE(rig.previews().size(), 1);
}

// With a typed code, an answer is valid only if it holds both a promotion and a discount; without
// one, an answer that gives nothing is fine. The other rows choose the wording for a failure.
// Replies are given as raw bytes, so that a malformed one can be a row too.
void TestCashierBenefits::typedCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("couponId");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("discount");
    QTest::addColumn<QString>("error");

    const QString notApplicable
        = QStringLiteral("This promotion code does not apply to the current ticket.");
    const QString unavailable = QStringLiteral(
        "The benefit validation service is unavailable. Check the network and try again.");
    const QByteArray oneDeal = QJsonDocument(answer(300, { promo("Deal", "code") }, "SAVE3"))
                                   .toJson(QJsonDocument::Compact);
    QTest::newRow("applies") << "save3" << qint64(0) << 200 << oneDeal << true << qint64(300)
                             << QString();
    QTest::newRow("one promotion without a discount")
        << "save3" << qint64(0) << 200
        << QJsonDocument(answer(0, { promo("Deal", "code") })).toJson(QJsonDocument::Compact)
        << false << qint64(0) << notApplicable;
    // The reply offers 300, but the expected discount is 0: an answer that is refused leaves none
    // of its amount in the state.
    QTest::newRow("a discount without a promotion")
        << "save3" << qint64(0) << 200
        << QJsonDocument(answer(300, {})).toJson(QJsonDocument::Compact) << false << qint64(0)
        << notApplicable;
    QTest::newRow("no code and nothing to give is still valid")
        << "" << qint64(0) << 200 << QJsonDocument(answer(0, {})).toJson(QJsonDocument::Compact)
        << true << qint64(0) << QString();
    // A refusal with a code of its own is shown in the service's words, since those tell more than
    // a general text, here the date on which the code ran out.
    QTest::newRow("the service's own refusal")
        << "save3" << qint64(0) << 422
        << QByteArray(R"({"code":"PROMOTION_CODE_EXPIRED","message":"Code expired on 1 May."})")
        << false << qint64(0) << QStringLiteral("Code expired on 1 May.");
    // With a member coupon on the ticket, the same refusal gets a text that names the coupon and
    // says what to check. The service's "no" is not shown.
    QTest::newRow("a refused member coupon")
        << "" << qint64(8801) << 422
        << QByteArray(R"({"code":"PROMOTION_NOT_APPLICABLE","message":"no"})") << false << qint64(0)
        << QStringLiteral("This member coupon does not apply to the current ticket. Check the "
                          "minimum spend, order type, and eligible items.");
    // The reason in the details is more exact than the code of the refusal, so it picks the text:
    // the limit is reached, and changing the ticket would not help.
    QTest::newRow("a used-up member coupon")
        << "" << qint64(8802) << 422
        << QByteArray(R"({"code":"PROMOTION_NOT_APPLICABLE","message":"no",
               "details":[{"reason":"promotion_redemption_limit_reached"}]})")
        << false << qint64(0) << posApiErrorText("en", "PROMOTION_REDEMPTION_LIMIT_REACHED", "no");
    QTest::newRow("not applicable without a coupon")
        << "save3" << qint64(0) << 422
        << QByteArray(R"({"code":"PROMOTION_NOT_APPLICABLE","message":"Not today."})") << false
        << qint64(0) << posApiErrorText("en", "PROMOTION_NOT_APPLICABLE", "Not today.");
    // The reply has status 200, but its discount is text and cannot be read. The cashier sees the
    // same message as when the service cannot be reached.
    QTest::newRow("a malformed answer")
        << "save3" << qint64(0) << 200 << QByteArray(R"({"discount_minor":"300"})") << false
        << qint64(0) << unavailable;
    QTest::newRow("signed out meanwhile")
        << "save3" << qint64(0) << 401
        << QByteArray(R"({"code":"UNAUTHORIZED","message":"Sign in again."})") << false << qint64(0)
        << QStringLiteral("Sign in again.");
}

// Drives one refresh with a typed code from start to end and checks everything it leaves in the
// state, whether it succeeds or fails.
void TestCashierBenefits::typedCode()
{
    QFETCH(QString, code);
    QFETCH(qint64, couponId);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(bool, valid);
    QFETCH(qint64, discount);
    QFETCH(QString, error);

    Rig rig;
    // This local hides the helper answer() for the rest of the function. The rows have already
    // used the helper to build their replies.
    FakeReply answer;
    answer.status = status;
    answer.body = reply;
    rig.cloud.on("POST", previewRoute, answer);
    rig.signIn();
    // The earlier submit error is put in so that the check below can show that the refresh clears
    // it, on failure as well as on success.
    rig.controller->replaceState(rig.state().copyWith({ .lines = QList<TicketLine> { line(55, 1) },
        .submitError = QStringLiteral("earlier failure"),
        .memberCouponId = couponId }));

    // The refresh is awaited directly and does not go through the delay that edits use. Its result
    // says whether the preview is valid.
    QCOMPARE(await(rig.benefits().refreshCashierBenefitsPreview(code)), valid);
    const CashierState &state = rig.state();
    QCOMPARE(state.promotionPreviewStatus,
        valid ? CashierPromotionPreviewStatus::valid : CashierPromotionPreviewStatus::invalid);
    QCOMPARE(state.promotionPreviewDiscountMinor, discount);
    QCOMPARE(state.promotionPreviewError, error);
    // The typed code survives every failure, so that it can be corrected.
    QCOMPARE(state.promotionCode, code.toUpper());
    QCOMPARE(state.submitError, QString());
    // Only the 401 is reported to the session. The other failures concern the ticket and must not
    // sign anybody out.
    QCOMPARE(rig.unauthorized, status == 401 ? 1 : 0);
    // One request in each row: a refused or unreadable answer is not tried again, and replacing
    // the state did not send a preview of its own.
    QCOMPARE(rig.previews().size(), 1);
}

// The demo phase has no client, so a typed code cannot be checked at all. The code is still
// trimmed, put in capitals and kept, and the cashier is told that the service is unavailable.
void TestCashierBenefits::noServiceWithATypedCode()
{
    Rig rig;
    rig.enterPhase(PosSessionPhase::demo);
    rig.controller->addItemWithConfiguration(rig.state().items.first(), {});
    QVERIFY(!await(rig.benefits().refreshCashierBenefitsPreview(QStringLiteral(" abc "))));
    QCOMPARE(rig.state().promotionCode, QStringLiteral("ABC"));
    QCOMPARE(rig.state().promotionPreviewStatus, CashierPromotionPreviewStatus::invalid);
    // The expected text is looked up in the language of the state, so the check does not assume
    // which language the demo phase uses.
    QCOMPARE(rig.state().promotionPreviewError,
        posAdhocTextForLang(rig.state().langCode,
            "The benefit validation service is unavailable. Check the network and try again.",
            "El servicio de validación no está disponible. Revisa la red e inténtalo de nuevo.",
            "当前无法连接优惠验证服务，请检查网络后重试。"));

    // Without a code there is nothing to say.
    rig.enterPhase(PosSessionPhase::demo);
    rig.controller->addItemWithConfiguration(rig.state().items.first(), {});
    const CashierState before = rig.state();
    QVERIFY(!await(rig.benefits().refreshCashierBenefitsPreview()));
    // The full state is compared: without a code the refresh gives false but touches neither the
    // status nor the error text.
    QCOMPARE(rig.state(), before);
}

// Covers two ways in which the session can end while a preview is under way: through the preview's
// own 401, and through a sign-out before the answer comes. In both, the refresh goes on after the
// controller was rebuilt, and must not write its error or discount into the new state.
void TestCashierBenefits::signOutDuringAPreviewWritesNothing()
{
    Rig rig;
    rig.cloud.on("POST", previewRoute,
        FakeReply::error(401, QStringLiteral("UNAUTHORIZED"), QStringLiteral("Sign in again.")));
    rig.signIn();
    // The session handler signs out at once, which rebuilds the cashier.
    rig.onUnauthorized = [&rig] { rig.enterPhase(PosSessionPhase::locked); };
    rig.controller->replaceState(
        rig.state().copyWith({ .lines = QList<TicketLine> { line(55, 1) } }));
    QVERIFY(!await(rig.benefits().refreshCashierBenefitsPreview(QStringLiteral("SAVE3"))));
    QCOMPARE(rig.unauthorized, 1);
    // Comparing with the untouched initial state shows that neither the error text nor the typed
    // "SAVE3" was written after the rebuild. The language stays English, as it is not part of the
    // session.
    QCOMPARE(rig.state(), CashierState::initial(QStringLiteral("en")));

    // A rebuild while an answer is out drops the answer.
    rig.onUnauthorized = {};
    rig.cloud.on("POST", previewRoute, FakeReply::json(answer(300, { promo("Deal", "code") })));
    rig.signIn();
    rig.controller->replaceState(
        rig.state().copyWith({ .lines = QList<TicketLine> { line(55, 1) } }));
    rig.cloud.hold("POST", previewRoute);
    // startTask() lets the refresh run beside the test, whereas await() would wait for an answer
    // that is being held. The rebuild can thus take place while the request is out.
    auto pending = startTask(rig.benefits().refreshCashierBenefitsPreview(QStringLiteral("SAVE3")));
    QTRY_COMPARE(rig.cloud.heldCount("POST", previewRoute), 1);
    rig.enterPhase(PosSessionPhase::locked);
    rig.cloud.releaseAll("POST", previewRoute);
    QTRY_VERIFY(pending->done());
    // The answer itself was good, a discount of 300, yet the result is false, because the ticket
    // it was meant for is gone.
    QCOMPARE(*pending->value, false);
    QCOMPARE(rig.state(), CashierState::initial(QStringLiteral("en")));
}

// Takes the demo restaurant from pairing and PIN sign-in to a priced ticket, so that amounts,
// texts and the release for submitting are checked together. The steps build on each other: each
// one works on the ticket the step before has left.
void TestCashierBenefits::demoRestaurantPreviewsTheDraft()
{
    SessionDevice device;
    DemoRestaurant demo(device.cloud, 9);
    PosSessionController &session = device.start();
    await(session.pair(QStringLiteral("en"), QString::fromLatin1(DemoRestaurant::pairingCode)));
    signInWithPin(session, DemoRestaurant::cashierStaffNo, DemoRestaurant::cashierPin);
    CashierController &cashier = device.scope->read(cashierControllerProvider);
    await(cashier.setLanguage(QStringLiteral("en")));
    // The dishes are looked up by name in the loaded catalog, so it has to be ready first. For an
    // unknown name find() gives an empty item.
    QVERIFY(QTest::qWaitFor([&] { return cashier.state().catalogStatus == CatalogStatus::ready; }));
    cashier.benefits().setPreviewDelay(std::chrono::milliseconds(5));
    const auto find = [&](const QString &name) {
        for (const MenuItem &item : cashier.state().items) {
            if (item.name == name)
                return item;
        }
        return MenuItem {};
    };
    const auto waitValid = [&] {
        return QTest::qWaitFor([&] {
            return cashier.state().promotionPreviewStatus == CashierPromotionPreviewStatus::valid;
        });
    };

    // 14.80 of pasta: no promotion, VAT included.
    cashier.addItemWithConfiguration(find(QStringLiteral("Black pepper beef pasta")), {});
    QVERIFY(waitValid());
    QCOMPARE(cashier.state().promotionPreviewDiscountMinor, 0);
    QCOMPARE(cashier.state().taxPriceMode, QStringLiteral("inclusive"));
    // The tax is contained in the price, so it is 1480 × 13 / 113 = 170.27, cut to 170. Adding 13
    // % on top would be 192.
    QCOMPARE(cashier.state().taxMinor, 170); // 13 % of 14.80 included
    QVERIFY(cashier.state().canSubmit());

    // Twice as much passes 30.00, and the welcome code takes 10 % more.
    cashier.incrementLine(cashier.state().lines.first().id);
    // Two more make three portions, 44.40 in all. Two portions would be 29.60 and just miss the
    // 30.00.
    cashier.incrementLine(cashier.state().lines.first().id);
    QVERIFY(waitValid());
    QCOMPARE(cashier.state().promotionPreviewDiscountMinor, DemoBenefits::automaticDiscountMinor);
    QVERIFY(await(cashier.benefits().refreshCashierBenefitsPreview(QStringLiteral("welcome10"))));
    // The 10 % are taken from the full 4440, which gives 444, and not from the 4140 left after the
    // automatic 300. Both discounts add up to 744.
    QCOMPARE(cashier.state().promotionPreviewDiscountMinor, 300 + 444);
    QCOMPARE(cashier.state().promotionPreviewLabel,
        QStringLiteral(
            "Automatic promotion · Spend 30, save 3 + Promotion code · Welcome 10% off"));
    QVERIFY(cashier.state().hasValidatedPromotionCode());

    // The used-up coupon turns the preview invalid and keeps the code for another try.
    cashier.replaceState(cashier.state().copyWith(
        { .memberId = 42, .memberCouponId = DemoBenefits::usedUpCouponId }));
    // The call names no code, so the one in the state stays in use. The coupon's refusal outweighs
    // the code, although that code alone was valid a moment ago.
    QVERIFY(!await(cashier.benefits().refreshCashierBenefitsPreview()));
    QCOMPARE(cashier.state().promotionPreviewError,
        posApiErrorText("en", "PROMOTION_REDEMPTION_LIMIT_REACHED", {}));
    QCOMPARE(cashier.state().promotionCode, QStringLiteral("WELCOME10"));
    // An invalid preview blocks submitting, so a ticket cannot go out with a benefit that has been
    // refused.
    QVERIFY(!cashier.state().canSubmit());
}

// Each bad row spoils a single value of a good policy. A limit must be a whole number from 0 up,
// the rate at most 10000, the currency three capital letters, the ids above 0 and the two
// permissions real booleans.
void TestCashierBenefits::policyReading_data()
{
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<bool>("readable");

    const QJsonObject good = policyJson();
    QTest::newRow("complete") << QJsonValue(good) << true;
    QTest::newRow("limits of 0 and a currency without decimals") << QJsonValue(
        with(with(with(good, "currency_minor_unit", 0), "max_discount_rate_basis_points", 0),
            "max_rounding_amount_minor", 0)) << true;
    // 10000 basis points are 100 %, the highest rate allowed; the row "rate above 100 %" takes the
    // next value, 10001.
    QTest::newRow("the whole amount may be waived")
        << QJsonValue(with(good, "max_discount_rate_basis_points", 10000)) << true;
    QTest::newRow("minor unit 4") << QJsonValue(with(good, "currency_minor_unit", 4)) << false;
    QTest::newRow("rate above 100 %")
        << QJsonValue(with(good, "max_discount_rate_basis_points", 10001)) << false;
    QTest::newRow("negative amount")
        << QJsonValue(with(good, "max_discount_amount_minor", -1)) << false;
    QTest::newRow("fraction") << QJsonValue(with(good, "max_rounding_amount_minor", 5.5)) << false;
    QTest::newRow("amount as text")
        << QJsonValue(with(good, "max_discount_amount_minor", "500")) << false;
    // The largest signed 64-bit number is about 9.22e18, so 1e19 cannot be stored and must be
    // refused rather than cut to fit.
    QTest::newRow("beyond 64 bits")
        << QJsonValue(with(good, "max_discount_amount_minor", 1e19)) << false;
    QTest::newRow("null limit") << QJsonValue(with(good, "max_discount_amount_minor",
        QJsonValue::Null)) << false;
    QTest::newRow("small letters") << QJsonValue(with(good, "currency", "eur")) << false;
    QTest::newRow("four letters") << QJsonValue(with(good, "currency", "EURO")) << false;
    QTest::newRow("can_discount as 1") << QJsonValue(with(good, "can_discount", 1)) << false;
    QTest::newRow("can_rounding missing")
        << QJsonValue(with(good, "can_rounding", QJsonValue::Undefined)) << false;
    QTest::newRow("staff 0") << QJsonValue(with(good, "staff_id", 0)) << false;
    QTest::newRow("staff missing")
        << QJsonValue(with(good, "staff_id", QJsonValue::Undefined)) << false;
    QTest::newRow("restaurant 0") << QJsonValue(with(good, "restaurant_id", 0)) << false;
    // The list holds a good policy, which does not help: the policy is not searched for inside it.
    QTest::newRow("not an object") << QJsonValue(QJsonArray { good }) << false;
}

void TestCashierBenefits::policyReading()
{
    QFETCH(QJsonValue, json);
    QFETCH(bool, readable);

    // An unreadable policy gives no value and does not throw, unlike the preview's answer. Callers
    // therefore have to look whether there is one.
    const std::optional<CashierDiscountPolicy> policy = CashierDiscountPolicy::tryParse(json);
    QCOMPARE(policy.has_value(), readable);
    if (QTest::currentDataTag() == QByteArrayLiteral("complete")) {
        // The values stand in the order of the fields: restaurant, currency, minor unit, rate,
        // amount, rounding and the two permissions. The staff id has to be present and above 0 to
        // be read, yet it is not part of the expected value.
        const CashierDiscountPolicy expected { 101, "EUR", 2, 1000, 500, 50, true, true };
        QCOMPARE(*policy, expected);
    }
    // A refusal reads only with a readable policy.
    const QJsonObject details { { "limit_kind", "discount_amount" }, { "policy", json },
        { "amount_minor", 900 }, { "approval_type", "discount" } };
    QCOMPARE(CashierDiscountLimitExceeded::tryParse(details).has_value(), readable);
}

// The detailed text needs the right code and details that can be read in full. If anything is off,
// the general text for the code is used, so that the cashier never sees a half-filled sentence.
void TestCashierBenefits::refusalText_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QJsonValue>("details");
    QTest::addColumn<QString>("expected");

    const QJsonObject limit { { "limit_kind", "discount_amount" }, { "policy", policyJson() },
        { "amount_minor", 900 }, { "target_type", "order" }, { "target_id", 5 } };
    // Both amounts come from the details: 900 is the discount asked for, €9.00, and 500 is the
    // limit in the policy sent along, €5.00.
    QTest::newRow("a limit")
        << "APPROVAL_TOKEN_REQUIRED" << QJsonValue(limit)
        << "Discount €9.00 exceeds the approval-free limit of €5.00. Manager approval is "
           "required.";
    QTest::newRow("no details") << "APPROVAL_TOKEN_REQUIRED" << QJsonValue(QJsonValue::Undefined)
                                << posApiErrorText("en", "APPROVAL_TOKEN_REQUIRED", "Ask.");
    QTest::newRow("another kind of limit")
        << "APPROVAL_TOKEN_REQUIRED" << QJsonValue(with(limit, "limit_kind", "tip_amount"))
        << posApiErrorText("en", "APPROVAL_TOKEN_REQUIRED", "Ask.");
    QTest::newRow("a negative amount")
        << "APPROVAL_TOKEN_REQUIRED" << QJsonValue(with(limit, "amount_minor", -900))
        << posApiErrorText("en", "APPROVAL_TOKEN_REQUIRED", "Ask.");
    QTest::newRow("details as a list")
        << "APPROVAL_TOKEN_REQUIRED" << QJsonValue(QJsonArray { limit })
        << posApiErrorText("en", "APPROVAL_TOKEN_REQUIRED", "Ask.");
    // The details are complete, but they are looked at only for a missing approval.
    QTest::newRow("another code") << "PERMISSION_DENIED" << QJsonValue(limit)
                                  << posApiErrorText("en", "PERMISSION_DENIED", "Ask.");
}

void TestCashierBenefits::refusalText()
{
    QFETCH(QString, code);
    QFETCH(QJsonValue, details);
    QFETCH(QString, expected);

    // A table column cannot be left empty, so an undefined value stands for "no details" and is
    // turned into an empty optional here.
    const PosApiException error(409, code, QStringLiteral("Ask."),
        details.isUndefined() ? std::nullopt : std::optional<QJsonValue>(details));
    QCOMPARE(cashierDiscountPolicyErrorText(QStringLiteral("en"), error), expected);
}

// The kind of limit picks both the sentence and the number in it: a percentage names the rate and
// the amount limit, an amount only the 500, and rounding its own limit of 20.
void TestCashierBenefits::limitMessages_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");

    // Non-breaking spaces where the language puts them between a number and its sign.
    const QString nbsp(QChar(0x00A0));
    QTest::newRow("en percentage")
        << "en"
        << "discount_percentage"
        << "This percentage discount of €800 requires approval: at most 12.50% and no more than "
           "€500 off.";
    QTest::newRow("en rounding names the rounding limit")
        << "en"
        << "rounding_amount"
        << "Rounding €800 exceeds the approval-free limit of €20. Manager approval is required.";
    QTest::newRow("es percentage")
        << "es"
        << "discount_percentage"
        << "Este descuento porcentual de 800" + nbsp + "€ requiere aprobación: como máximo 12,50"
            + nbsp + "% y no más de 500" + nbsp + "€ de descuento.";
    QTest::newRow("de amount") << "de"
                               << "discount_amount"
                               << "Der Rabatt von 800" + nbsp
            + "€ überschreitet die freigabefreie Grenze von 500" + nbsp
            + "€. Eine Freigabe durch den Manager ist erforderlich.";
    QTest::newRow("de percentage")
        << "de"
        << "discount_percentage"
        << "Dieser prozentuale Rabatt von 800" + nbsp + "€ muss freigegeben werden: höchstens 12,50"
            + nbsp + "% und nicht mehr als 500" + nbsp + "€ Nachlass.";
    QTest::newRow("zh-CN percentage")
        << "zh-CN"
        << "discount_percentage"
        << "该折扣 €800 需要审批：免审批上限为 12.50%，且减免不超过 €500。";
}

void TestCashierBenefits::limitMessages()
{
    QFETCH(QString, lang);
    QFETCH(QString, kind);
    QFETCH(QString, expected);

    // A currency without decimals and a rate that is not a whole percentage.
    CashierDiscountPolicy policy { 101, "EUR", 0, 1250, 500, 20, true, true };
    const CashierDiscountLimitExceeded limit { kind, policy, 800 };
    QCOMPARE(discountPolicyLimitMessage(lang, limit), expected);

    // A whole percentage and the policy's own two decimals.
    policy.currencyMinorUnit = 2;
    policy.maxDiscountRateBasisPoints = 1000;
    QCOMPARE(discountPolicyRate(policy, "en"), QStringLiteral("10%"));
    QCOMPARE(discountPolicyMoney(policy, 1234, "en"), QStringLiteral("€12.34"));
    QCOMPARE(discountPolicyMoney(policy, 1234, "mi"), QStringLiteral("€12.34"));
}

// Follows one controller through its life: no session, sign-in, a refresh, no policy, a session
// that ends and a 401. The parts build on each other, the request counts as well.
void TestCashierBenefits::policyRefresh()
{
    PolicyRig rig;
    rig.cloud.on("GET", policyRoute, FakeReply::json(policyJson()));
    // Outside a signed-in session nothing is fetched.
    await(rig.controller.refresh());
    QCOMPARE(rig.fetches(), 0);

    // Signing in fetches once the event loop runs.
    rig.signIn();
    // The state is still empty right after signing in, which shows that the fetch waits for the
    // event loop and does not start inside the call.
    QCOMPARE(rig.state(), CashierDiscountPolicyState {});
    QTRY_VERIFY(rig.state().policy.has_value());
    QCOMPARE(rig.state().policy->maxDiscountAmountMinor, 500);
    QCOMPARE(rig.fetches(), 1);

    // While a refresh runs the earlier policy stays, and a second refresh does nothing.
    rig.cloud.on(
        "GET", policyRoute, FakeReply::json(with(policyJson(), "max_discount_amount_minor", 700)));
    rig.cloud.hold("GET", policyRoute);
    // Wraps the refresh in a task with a result, so that it can run beside the test and done() can
    // tell when it has ended.
    auto first = startTask([&rig]() -> QCoro::Task<bool> {
        co_await rig.controller.refresh();
        co_return true;
    }());
    QVERIFY(rig.state().loading);
    QCOMPARE(rig.state().policy->maxDiscountAmountMinor, 500);
    // This await returns although the first answer is still held, so the second call neither waits
    // for the first nor sends a request. The count of 2 further down is the sign-in and the first
    // refresh.
    await(rig.controller.refresh());
    QTRY_COMPARE(rig.cloud.heldCount("GET", policyRoute), 1);
    rig.cloud.releaseAll("GET", policyRoute);
    QTRY_VERIFY(first->done());
    QCOMPARE(rig.fetches(), 2);
    QCOMPARE(rig.state().policy->maxDiscountAmountMinor, 700);

    // 404: no policy applies, which is not a failure.
    rig.cloud.on("GET", policyRoute,
        FakeReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("None.")));
    await(rig.controller.refresh());
    // The 700 from before must be gone as well: a 404 clears the earlier policy and does not keep
    // it as the last one known.
    QCOMPARE(rig.state(), CashierDiscountPolicyState {});

    // A new session forgets the policy at once, and the answer started before it never lands.
    rig.cloud.on("GET", policyRoute, FakeReply::json(policyJson()));
    rig.cloud.hold("GET", policyRoute);
    auto stale = startTask([&rig]() -> QCoro::Task<bool> {
        co_await rig.controller.refresh();
        co_return true;
    }());
    QTRY_COMPARE(rig.cloud.heldCount("GET", policyRoute), 1);
    // Rebuilt with no session and no repository while the request is still out. The answer is
    // released only after that, so it comes for a session that has ended.
    rig.controller.rebuild({}, {});
    rig.cloud.releaseAll("GET", policyRoute);
    QTRY_VERIFY(stale->done());
    QCOMPARE(rig.state(), CashierDiscountPolicyState {});

    // 401 goes to the session.
    rig.signIn();
    rig.cloud.on("GET", policyRoute,
        FakeReply::error(401, QStringLiteral("UNAUTHORIZED"), QStringLiteral("Sign in.")));
    QTRY_COMPARE(rig.unauthorized, 1);
    QVERIFY(rig.state().unavailable);
}

// The first two rows are policies that read well but belong to restaurant 102 or to US dollars,
// while the session is for 101 in euros. Using them would show limits that do not apply.
void TestCashierBenefits::policyOfAnotherScopeIsUnavailable_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    const auto json = [](const QJsonObject &object) {
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    };
    QTest::newRow("another restaurant") << 200 << json(policyJson(102));
    QTest::newRow("another currency") << 200 << json(with(policyJson(), "currency", "USD"));
    QTest::newRow("unreadable") << 200 << json(with(policyJson(), "currency_minor_unit", 4));
    QTest::newRow("not an object") << 200 << QByteArray("[]");
    QTest::newRow("server error") << 503 << QByteArray(R"({"code":"UNAVAILABLE"})");
}

void TestCashierBenefits::policyOfAnotherScopeIsUnavailable()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    PolicyRig rig;
    rig.cloud.on("GET", policyRoute, FakeReply::json(policyJson()));
    rig.signIn();
    // A good policy is loaded first, so that the test can show that a bad answer removes it. Old
    // limits left standing would look like current ones.
    QTRY_VERIFY(rig.state().policy.has_value());

    FakeReply reply;
    reply.status = status;
    reply.body = body;
    rig.cloud.on("GET", policyRoute, reply);
    await(rig.controller.refresh());
    // The three values are no policy, not loading and unavailable. That last flag is what sets a
    // failure apart from a 404, which leaves the state empty without it.
    QCOMPARE(rig.state(), (CashierDiscountPolicyState { std::nullopt, false, true }));
    QCOMPARE(rig.unauthorized, 0);
}

// The limits belong to a staff member in one restaurant, so each sign-in has to fetch them anew.
// Three sign-ins at one terminal check this: the cashier, the manager, and the manager in the
// other restaurant.
void TestCashierBenefits::demoPolicyPerStaffMember()
{
    SessionDevice device;
    DemoRestaurant demo(device.cloud, 9);
    PosSessionController &session = device.start();
    await(session.pair(QStringLiteral("en"), QString::fromLatin1(DemoRestaurant::pairingCode)));
    signInWithPin(session, DemoRestaurant::cashierStaffNo, DemoRestaurant::cashierPin);
    // A pointer, because the controller is read from the scope again after each later sign-in and
    // may then be another object.
    CashierDiscountPolicyController *policies
        = &device.scope->read(cashierDiscountPolicyControllerProvider);
    QTRY_VERIFY(policies->state().policy.has_value());
    QCOMPARE(policies->state().policy->maxDiscountAmountMinor, 500);
    QCOMPARE(policies->state().policy->maxDiscountRateBasisPoints, 1000);

    // The manager at the same terminal has larger limits.
    session.signOut();
    // Checked without a wait: the cashier's limits have to be gone before the next person can sign
    // in.
    QVERIFY(!policies->state().policy.has_value());
    signInWithPin(session, DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    // The manager may work in two restaurants, so she is not signed in until one is chosen. The
    // cashier above had no such step.
    QCOMPARE(session.state().pendingRestaurants.size(), 2);
    await(session.selectLoginRestaurant(session.state().pendingRestaurants.first()));
    QCOMPARE(session.state().restaurantId, DemoRestaurant::harbourRestaurantId);
    policies = &device.scope->read(cashierDiscountPolicyControllerProvider);
    QTRY_VERIFY(policies->state().policy.has_value());
    QCOMPARE(policies->state().policy->maxDiscountAmountMinor, 5000);

    // In the second restaurant no policy applies to her: nothing to show, nothing failed.
    session.signOut();
    signInWithPin(session, DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    await(session.selectLoginRestaurant(session.state().pendingRestaurants.last()));
    QCOMPARE(session.state().restaurantId, DemoRestaurant::hilltopRestaurantId);
    policies = &device.scope->read(cashierDiscountPolicyControllerProvider);
    // The state is empty before the fetch and empty again after it, so the state alone would prove
    // nothing. The test therefore waits for one more request and then for the loading to end.
    const qsizetype asked = device.cloud.requests("GET", policyRoute).size();
    QTRY_COMPARE(device.cloud.requests("GET", policyRoute).size(), asked + 1);
    QTRY_VERIFY(!policies->state().loading);
    QCOMPARE(policies->state(), CashierDiscountPolicyState {});
}

// Each permission adds its own lines: discounts two, rounding one. Without either, a single line
// explains the missing permission, and a limit of 0 is printed instead of being left out.
void TestCashierBenefits::noticeLines_data()
{
    QTest::addColumn<bool>("canDiscount");
    QTest::addColumn<bool>("canRounding");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("both") << true << true << qint64(500)
                          << QStringList { "Fixed discount: up to €5.00",
                                 "Percentage: up to 10%, and no more than €5.00 off",
                                 "Rounding: up to €0.50" };
    QTest::newRow("rounding only, no permission line")
        << false << true << qint64(500) << QStringList { "Rounding: up to €0.50" };
    QTest::newRow("neither")
        << false << false << qint64(500)
        << QStringList { "This staff role is missing permission. Ask the manager to adjust the "
                         "role." };
    QTest::newRow("limits of 0 print as zero")
        << true << false << qint64(0)
        << QStringList { "Fixed discount: up to €0.00",
               "Percentage: up to 10%, and no more than €0.00 off" };
}

void TestCashierBenefits::noticeLines()
{
    QFETCH(bool, canDiscount);
    QFETCH(bool, canRounding);
    QFETCH(qint64, amount);
    QFETCH(QStringList, lines);

    PolicyRig rig;
    QJsonObject policy = with(policyJson(), "can_discount", canDiscount);
    policy = with(with(policy, "can_rounding", canRounding), "max_discount_amount_minor", amount);
    rig.cloud.on("GET", policyRoute, FakeReply::json(policy));
    // Declared after the rig and so destroyed before it, which means it never outlives the
    // controller it is given.
    DiscountPolicyNoticeState notice;
    notice.setLangCode(QStringLiteral("en"));
    notice.setController(&rig.controller);
    QCOMPARE(notice.view(), DiscountPolicyNoticeState::View::hidden);
    rig.signIn();
    // The view is the same in all rows, even where both permissions are missing: there is a
    // policy, and only its lines differ.
    QTRY_COMPARE(notice.view(), DiscountPolicyNoticeState::View::limits);
    QCOMPARE(notice.limitLines(), lines);
    QCOMPARE(notice.title(), QStringLiteral("Current per-operation limits without approval"));
}

// Shows the real QML strip in a window and takes it from no policy through a failure to the
// limits. A rectangle placed below it tells by its position how much room the strip takes.
void TestCashierBenefits::noticeOnScreen()
{
    PosQmlHarness harness(QSize(800, 600));
    QVERIFY(harness.isReady());
    PolicyRig rig;
    // Has to be in place before the component is created, because the strip reads the controller
    // from this scope. The new controller uses the rig's client, so its requests still reach the
    // rig's cloud and can be counted there; the rig's own controller is never signed in.
    harness.scope().override(cashierDiscountPolicyControllerProvider, [&rig](Scope &) {
        // The scope owns what it is handed; hand it a controller that follows the rig's.
        auto controller = std::make_unique<CashierDiscountPolicyController>();
        PosSessionState session;
        session.phase = PosSessionPhase::authenticated;
        session.restaurantId = 101;
        session.currency = QStringLiteral("EUR");
        controller->rebuild(
            session, std::make_shared<ApiCashierDiscountPolicyRepository>(rig.client));
        return controller;
    });
    rig.cloud.on("GET", policyRoute,
        FakeReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("None.")));

    QQmlComponent component(&harness.engine());
    component.setData("import QtQuick\nimport Quorvale.Pos\nColumn {\n width: 800\n"
                      " DiscountPolicyNotice { width: parent.width; langCode: \"en\" }\n"
                      " Rectangle { objectName: \"below\"; width: 10; height: 10 }\n}\n",
        QUrl(QStringLiteral("qrc:/harness/Notice.qml")));
    std::unique_ptr<QObject> made(component.create());
    QVERIFY2(made, qPrintable(component.errorString()));
    auto *column = qobject_cast<QQuickItem *>(made.get());
    // Without a parent inside the window the items would not be shown or laid out, and the checks
    // of visibility and position would mean nothing.
    column->setParentItem(harness.anchor());
    auto *strip = QuickWindowDriver::item(column, "discount-policy-notice");
    auto *below = QuickWindowDriver::item(column, "below");
    CashierDiscountPolicyController &policies
        = harness.scope().read(cashierDiscountPolicyControllerProvider);

    // No policy applies: the strip takes no room. Showing it asked for the limits.
    QTRY_COMPARE(rig.fetches(), 1);
    QTRY_VERIFY(!policies.state().loading);
    QVERIFY(!strip->isVisible());
    // A Column leaves out items that are not visible, so the rectangle moves to the very top.
    QCOMPARE(below->y(), 0.0);

    rig.cloud.on("GET", policyRoute,
        FakeReply::error(500, QStringLiteral("INTERNAL"), QStringLiteral("Down.")));
    await(policies.refresh());
    QVERIFY(strip->isVisible());
    QVERIFY(QuickWindowDriver::item(column, "discount-policy-unavailable")->isVisible());
    QVERIFY(!QuickWindowDriver::item(column, "discount-policy-title")->isVisible());
    // A Column places its items in a later layout step, not when a size changes, so the position
    // has to be waited for.
    QTRY_VERIFY(below->y() >= 16 + 12);

    rig.cloud.on("GET", policyRoute, FakeReply::json(policyJson()));
    await(policies.refresh());
    QVERIFY(!QuickWindowDriver::item(column, "discount-policy-unavailable")->isVisible());
    QVERIFY(QuickWindowDriver::item(column, "discount-policy-note")->isVisible());
    // The lines are numbered from 0, so this is the third one, the rounding. It is waited for
    // because it is created only after the new policy has arrived.
    QTRY_VERIFY(QuickWindowDriver::item(column, "discount-policy-limit-2"));
    QCOMPARE(QuickWindowDriver::item(column, "discount-policy-limit-2")
                 ->childItems()
                 .first()
                 ->property("text")
                 .toString(),
        QStringLiteral("Rounding: up to €0.50"));
    QTRY_VERIFY(below->y() >= strip->height());
    // Errors in QML bindings turn up only as warnings and do not fail a check by themselves.
    // Standing last, this covers all three displays.
    POS_VERIFY_NO_WARNINGS();
}

QTEST_MAIN(TestCashierBenefits)
#include "tst_cashier_benefits.moc"
