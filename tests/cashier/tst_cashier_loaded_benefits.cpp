/*
 * Checks how cashiers' typed amounts are parsed and how members, promotion codes, coupons,
 * discounts and gifts change on a draft or a loaded order, judging both the HTTP requests sent and
 * the state left behind. Most order tests build a Rig, load order 7001 through signInAndLoad,
 * script the answers they need, run one change to its end and then compare requests, approvals
 * asked for and ticket. The Rig's order object plays the service's copy: write handlers alter it
 * and reads return it, so a test can make it differ from what the ticket still shows. Loading has
 * to come before a change, and it empties the request log so that counts start at zero. The last
 * two tests run the same operations against the demo restaurant instead of scripted replies.
 */
#include "auth/session_test_fixture.h"
#include "cashier/cashier_demo_device.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_benefits.h"
#include "demo/demo_cashier.h"
#include "demo/demo_restaurant.h"
#include "features/cashier/application/cashier_benefits_state.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_discount_policy_controller.h"
#include "features/cashier/application/cashier_loaded_order_benefits_state.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/data/loaded_order_benefit_facts.h"
#include "features/cashier/data/manager_approval_service.h"
#include "features/cashier/domain/cashier_benefit_input.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/in_memory_preferences_store.h"

using namespace quorvale;
using namespace quorvale::test;

namespace {

// The order id is fixed at 7001 in these routes because orderJson builds that order. A star stands
// for an id that varies. Handlers and checks cut it out of the path by position: splitting at the
// slashes gives an empty part 0, so in an order route the adjustment or item id is part 6, and in
// the coupon route the coupon id is part 4.
const QString previewRoute = QStringLiteral("/v2/pos/order-previews");
const QString orderRoute = QStringLiteral("/v2/pos/orders/7001");
const QString benefitPreviewRoute = QStringLiteral("/v2/pos/orders/7001/benefit-previews");
const QString membershipRoute = QStringLiteral("/v2/pos/orders/7001/membership");
const QString promotionRoute = QStringLiteral("/v2/pos/orders/7001/promotion-code");
const QString couponVoidRoute = QStringLiteral("/v2/pos/member-coupons/*/redemption/void");
const QString voidRoute = QStringLiteral("/v2/pos/orders/7001/adjustments/*/void");
const QString discountRoute = QStringLiteral("/v2/pos/orders/7001/discounts");
const QString giftRoute = QStringLiteral("/v2/pos/orders/7001/items/*/gift");

// Number and name are derived from the id, so 502 gives "M-502" and "Member 502" and a test needs
// to compare the id alone.
QJsonObject memberJson(qint64 id)
{
    return { { "membership_id", id }, { "membership_no", QStringLiteral("M-%1").arg(id) },
        { "display_name", QStringLiteral("Member %1").arg(id) } };
}

// An unpaid order of one dish, with a member and a redeemed coupon when given.
QJsonObject orderJson(qint64 memberId, qint64 couponId = 0, const QString &payment = "unpaid")
{
    // The single line is worth 1380 minor units, and other figures in the tests follow from it: a
    // gift takes off 1380, 10 % is 138 and 15 % is 207.
    QJsonObject order { { "id", 7001 }, { "display_number_text", "D01" },
        { "order_type", "takeaway" }, { "status", "accepted" }, { "payment_status", payment },
        { "currency", "EUR" },
        { "items",
            QJsonArray { QJsonObject { { "id", 70011 }, { "menu_id", 1 }, { "category_id", 10 },
                { "menu_item_id", 1001 }, { "name", "Noodles" }, { "quantity", 1 },
                { "unit_price_minor", 1380 }, { "total_minor", 1380 }, { "status", "active" } } } },
        { "adjustments", QJsonArray() }, { "price_lines", QJsonArray() } };
    // Zero means no member, and then the key is absent rather than null, the same shape the
    // membership handler leaves after a removal.
    if (memberId > 0)
        order.insert("member", memberJson(memberId));
    // The coupon appears as a price line and not among the adjustments. Its id travels in the
    // metadata, from where the ticket's memberCouponId gets it.
    if (couponId > 0)
        order.insert("price_lines",
            QJsonArray { QJsonObject { { "line_type", "member_coupon" }, { "amount_minor", -300 },
                { "label", "3 off" },
                { "metadata", QJsonObject { { "member_coupon_id", couponId } } } } });
    return order;
}

// A live benefit on the order: the adjustment and its price line.
void addAdjustment(QJsonObject &order, qint64 id, const QString &type, qint64 amount,
    qint64 itemId = 0, qint64 rate = 0)
{
    // value() hands out a copy of the array, so the changed array has to be inserted again or the
    // order would stay as it was. The same goes for the price lines below.
    QJsonArray adjustments = order.value("adjustments").toArray();
    // Callers pass the amount as a positive number and it is stored negative, so 100 becomes -100
    // both here and in the price line.
    adjustments.append(QJsonObject { { "id", id }, { "adjustment_type", type },
        { "amount_minor", -amount }, { "reason", "earlier" } });
    order.insert("adjustments", adjustments);
    // The adjustment id in the metadata ties the price line to its adjustment. Both halves are
    // needed: the adjustment is what a void refers to, the price line says which item and rate it
    // concerns.
    QJsonObject line { { "line_type", type }, { "amount_minor", -amount },
        { "metadata", QJsonObject { { "order_adjustment_id", id } } } };
    // With an item id the benefit belongs to that line of the order; without one it counts as a
    // discount on the whole order.
    if (itemId > 0)
        line.insert("order_item_id", itemId);
    // A rate is written for percentage discounts, in basis points: 1000 stands for 10 %.
    if (rate > 0)
        line.insert("rate_basis_points", rate);
    QJsonArray lines = order.value("price_lines").toArray();
    lines.append(line);
    order.insert("price_lines", lines);
}

// Each promotion is worth 100, so previewJson(1) is one deal with a discount of 100.
// previewJson(0) has an empty result list, which is how a preview says that the code does not
// apply.
QJsonObject previewJson(qint64 promotions, bool couponVoid = false)
{
    QJsonArray results;
    for (qint64 i = 0; i < promotions; ++i)
        results.append(QJsonObject { { "default_name", "Deal" }, { "promotion_type", "code" } });
    return { { "promotion_results", results }, { "discount_minor", 100 * promotions },
        { "requires_coupon_void", couponVoid } };
}

// A cashier controller over a loopback service whose order 7001 follows the membership and
// promotion code writes, unless a test scripts those routes itself.
class Rig
{
public:
    Rig()
    {
        QVERIFY(cloud.listen());
        CashierServices services { preferences };
        // These callbacks and the handlers below capture this, so the Rig has to stay at the
        // address where it was built.
        services.handleUnauthorized = [this] { ++unauthorized; };
        // The policy is looked up when the controller asks for it, so a test may set rig.policy
        // after construction. While it is empty, no limits are known.
        services.discountPolicy = [this] { return policy; };
        controller = std::make_unique<CashierController>(services);
        // The language is fixed because several tests compare error messages with literal English
        // text.
        await(controller->setLanguage(QStringLiteral("en")));
        // Catalog reads get an empty object so that they succeed. benefitCalls leaves this path
        // out of its count.
        cloud.on("GET", QStringLiteral("/v2/pos/restaurants/*/*"), FakeReply::json({}));
        // The order is read at the moment of the request, not when the route is set up. Changing
        // rig.order after loading therefore imitates another terminal or the service changing it
        // behind the ticket's back.
        cloud.on(
            "GET", orderRoute, [this](const RecordedRequest &) { return FakeReply::json(order); });
        cloud.on("POST", benefitPreviewRoute, FakeReply::json(previewJson(1)));
        // An id of 0 removes the member, and a missing id reads as 0 and does the same. The change
        // is made on the shared order, so a later read agrees with this answer.
        cloud.on("PUT", membershipRoute, [this](const RecordedRequest &request) {
            const qint64 id = request.json().value("membership_id").toInteger();
            if (id > 0)
                order.insert("member", memberJson(id));
            else
                order.remove("member");
            return FakeReply::json(order);
        });
        cloud.on("POST", couponVoidRoute, FakeReply::json({}));
        cloud.on("POST", voidRoute, [this](const RecordedRequest &request) {
            QJsonArray adjustments = order.value("adjustments").toArray();
            // A void is added as an entry of its own and the voided adjustment and its price line
            // stay in the order. Voiding 11 first appends entry 101 with voids_adjustment_id 11;
            // the ticket has to match the two to know that 11 is no longer live.
            adjustments.append(
                QJsonObject { { "id", ++nextId }, { "adjustment_type", "adjustment_void" },
                    { "metadata",
                        QJsonObject { { "voids_adjustment_id",
                            request.path.section(u'/', 6, 6).toLongLong() } } } });
            order.insert("adjustments", adjustments);
            return FakeReply::json(order);
        });
        cloud.on("POST", discountRoute, [this](const RecordedRequest &request) {
            const QJsonObject body = request.json();
            const qint64 item = body.value("order_item_id").toInteger();
            // An item id makes it an item discount whatever discount_type says. A percentage
            // request carries a rate and no amount, so the amount falls back to 100 here; tests of
            // percentages should compare the rate and not this amount.
            addAdjustment(order, ++nextId,
                item > 0 ? QStringLiteral("item_discount") : body.value("discount_type").toString(),
                body.value("amount_minor").toInteger(100), item,
                body.value("rate_basis_points").toInteger());
            return FakeReply::json(order);
        });
        cloud.on("POST", giftRoute, [this](const RecordedRequest &request) {
            // A gift takes off the full 1380 of the one dish, on the item named in the path.
            addAdjustment(order, ++nextId, QStringLiteral("gift"), 1380,
                request.path.section(u'/', 6, 6).toLongLong());
            return FakeReply::json(order);
        });
    }

    // Also works a second time on the same Rig: the order and the session are replaced and the
    // ticket is loaded anew.
    void signInAndLoad(const QJsonObject &loaded)
    {
        // Has to be set before the load, since the GET handler answers with this object.
        order = loaded;
        PosSessionState session;
        session.phase = PosSessionPhase::authenticated;
        session.restaurantId = 101;
        session.terminalId = 7;
        // The rebuild gives the controller its session and a client pointed at the fake service,
        // so it must come before the load, which sends a request.
        controller->rebuild({ session,
            PosApiClient::forBaseUrl(cloud.baseUrl(), "7", "terminal-token", "staff-token") });
        await(controller->memberAndBill().loadOrderIntoTicket(7001, QStringLiteral("D01")));
        QCOMPARE(state().appendOrderId, 7001);
        // The load itself sent requests. Forgetting them lets a test state that a change sent
        // nothing at all by comparing with 0.
        cloud.clearRequests();
    }

    const CashierState &state() const { return controller->state(); }
    CashierLoadedOrderBenefitsState &loaded() { return controller->loadedOrderBenefits(); }
    // The calls about the order and its benefits (the catalog loads beside them).
    qsizetype benefitCalls() const
    {
        qsizetype count = 0;
        for (const RecordedRequest &request : cloud.requests())
            count += request.path.startsWith(QLatin1String("/v2/pos/restaurants/")) ? 0 : 1;
        return count;
    }
    QList<RecordedRequest> sent(const QByteArray &method, const QString &route) const
    {
        return cloud.requests(method, route);
    }
    // Runs a member change to its end with scripted answers. An empty token is a manager who
    // declines, and a missing consent counts as a cashier who refuses to void the coupon. A test
    // that gives neither and still succeeds has shown that nobody's agreement was needed.
    bool changeMember(qint64 membershipId, std::optional<QString> token,
        std::optional<bool> consent = std::nullopt, qint64 couponId = 0)
    {
        // A lambda coroutine reads its captures through the lambda object, so the callback has to
        // live until the answer is returned. Waiting for the whole change inside this method keeps
        // approve and confirm alive long enough.
        CashierMembershipApprovalCallback approve
            = [this, token](qint64 previous, qint64 next) -> QCoro::Task<std::optional<QString>> {
            // Recorded before answering, so a declined question counts as asked and an empty list
            // means that nobody was asked.
            approvals.append({ previous, next });
            co_return token;
        };
        CashierCouponVoidConfirmation confirm
            = [this, consent](QList<qint64> ids) -> QCoro::Task<bool> {
            consentAsked.append(ids);
            co_return consent.value_or(false);
        };
        return await(loaded().updateLoadedOrderMember(confirm, couponId, membershipId, approve));
    }

    // A manager step that answers with `token` and records what it was asked.
    CashierBenefitApprovalCallback manager(std::optional<QString> token)
    {
        // The token is captured by value because the callback is used after this method has
        // returned. An empty one plays a manager who cancels.
        return [this, token](
                   CashierBenefitApprovalRequest request) -> QCoro::Task<std::optional<QString>> {
            benefitApprovals.append(request);
            co_return token;
        };
    }
    QStringList voidedWith() const
    {
        // Builds one "id:reason" text per void in the order of sending, for example
        // "11:replaced_by_order_discount", so one comparison covers which adjustments went, why
        // and in what order.
        QStringList out;
        for (const RecordedRequest &request : sent("POST", voidRoute))
            out.append(request.path.section(u'/', 6, 6) + u':'
                + request.json().value("reason").toString());
        return out;
    }

    FakeCloud cloud;
    InMemoryPreferencesStore preferences;
    // The service's copy of the order. The ticket holds its own view, which changes when an answer
    // or a read is taken in.
    QJsonObject order;
    // Ids handed out by the handlers start at 101, clear of the small ids such as 11, 12 and 21
    // that tests put into an order themselves.
    qint64 nextId = 100;
    std::optional<CashierDiscountPolicy> policy;
    QList<CashierBenefitApprovalRequest> benefitApprovals;
    int unauthorized = 0;
    QList<std::pair<qint64, qint64>> approvals;
    QList<QList<qint64>> consentAsked;
    // Members are destroyed in reverse order, so the controller goes first, while the service, the
    // preferences and the lists its callbacks write to still exist. Keep it last.
    std::unique_ptr<CashierController> controller;
};

} // namespace

// Both types are used as test data columns, which Qt Test stores by metatype. The macro has to
// stand outside any namespace, hence the full names.
Q_DECLARE_METATYPE(quorvale::test::FakeReply)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestCashierLoadedBenefits : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots. A slot ending in _data fills the table for
    // the test of the same name, which then runs once per row.
    void initTestCase();

    // What staff type.
    void moneyText_data();
    void moneyText();
    void percentText_data();
    void percentText();
    void percentageDiscount_data();
    void percentageDiscount();

    // The draft's promotion code.
    void draftPromotionCode();
    void clearWhileValidationIsOut();

    // Changes of a loaded order.
    void memberChangeAsksTheManagerFirst();
    void memberChangeOutcomes_data();
    void memberChangeOutcomes();
    void couponVoidRecovery_data();
    void couponVoidRecovery();
    void previewAsksToVoidTheCoupon();
    void promotionCodeOnTheOrder();
    void lockedOrderSendsNothing();
    void aPriceChangeReadsTheOrderFirst_data();
    void aPriceChangeReadsTheOrderFirst();
    void orderDiscountReplacesEarlierOnes_data();
    void orderDiscountReplacesEarlierOnes();
    void withinTheLimitsTheServiceDecides();
    void limitsDecideWhetherTheManagerComesFirst_data();
    void limitsDecideWhetherTheManagerComesFirst();
    void itemDiscountAndGiftVoidEachOther();
    void sameDiscountAgainReusesItsKey();
    void demoDiscountReplacedWithManagerApproval();
    void demoOrderMemberCodeAndVoid();

private:
    // A member and not a local of initTestCase, so that the directory exists for the whole run and
    // is removed with the test object.
    QTemporaryDir m_settingsDir;
};

void TestCashierLoadedBenefits::initTestCase()
{
    // Set before the shared setup and before any test creates times, so that results do not depend
    // on the machine's time zone.
    qputenv("TZ", "UTC");
    prepareSessionTests(m_settingsDir);
}

void TestCashierLoadedBenefits::moneyText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<int>("digits"); // -1: the currency's
    QTest::addColumn<qint64>("expected"); // -1: none

    // The comma is a decimal separator and a short fraction is filled up: 7,5 becomes 7 * 100 + 50
    // = 750.
    QTest::newRow("comma as point") << "7,5"
                                    << "EUR" << 2 << qint64(750);
    // Nothing after the point counts as a zero fraction, giving 12 * 100.
    QTest::newRow("trailing point") << "12."
                                    << "EUR" << 2 << qint64(1200);
    QTest::newRow("leading zeros") << "0012.5"
                                   << "EUR" << 2 << qint64(1250);
    QTest::newRow("blanks around") << " 3 "
                                   << "EUR" << 2 << qint64(300);
    // At least one digit is required before the point, although none is required after it.
    QTest::newRow("starts with the point") << ".5"
                                           << "EUR" << 2 << qint64(-1);
    // Since a comma already means the decimal point, text with both signs is refused instead of
    // being read as thousands.
    QTest::newRow("grouped") << "1,234.5"
                             << "EUR" << 2 << qint64(-1);
    // Digits beyond the currency's precision refuse the whole text. Rounding would charge an
    // amount the cashier did not type.
    QTest::newRow("three decimals") << "1.234"
                                    << "EUR" << 2 << qint64(-1);
    QTest::newRow("a sign") << "-1"
                            << "EUR" << 2 << qint64(-1);
    QTest::newRow("a blank inside") << "1 000"
                                    << "EUR" << 2 << qint64(-1);
    // These are decimal digits to Unicode, and QChar::isDigit accepts them, so the parser has to
    // test for 0 to 9 itself.
    QTest::newRow("other digits") << "١٢"
                                  << "EUR" << 2 << qint64(-1);
    // This is 2^63, one more than a qint64 holds. With 0 decimals nothing is multiplied, so the
    // overflow has to be caught while the whole part is read.
    QTest::newRow("whole part beyond 64 bits") << "9223372036854775808"
                                               << "EUR" << 0 << qint64(-1);
    // The whole part fits in 64 bits, but times 100 it is 9223372036854775900, above the limit of
    // 9223372036854775807. This one must be caught at the multiplication.
    QTest::newRow("fits, but not in minor units") << "92233720368547759"
                                                  << "EUR" << 2 << qint64(-1);
    // 92233720368547758 * 100 + 7 is exactly the largest qint64. One cent more would overflow in
    // the addition, after the multiplication had passed.
    QTest::newRow("the largest") << "92233720368547758.07"
                                 << "EUR" << 2 << qint64(9223372036854775807);
    // Empty text is no amount, which callers can tell apart from zero.
    QTest::newRow("empty") << ""
                           << "EUR" << 2 << qint64(-1);
    // Without a given number of digits the currency decides: two for EUR here, none for JPY below,
    // where 12 stays 12.
    QTest::newRow("currency rules") << "12.34"
                                    << "EUR" << -1 << qint64(1234);
    QTest::newRow("currency rules, too precise") << "12.345"
                                                 << "EUR" << -1 << qint64(-1);
    QTest::newRow("a currency without decimals") << "12"
                                                 << "JPY" << -1 << qint64(12);
}

void TestCashierLoadedBenefits::moneyText()
{
    QFETCH(QString, text);
    QFETCH(QString, currency);
    QFETCH(int, digits);
    QFETCH(qint64, expected);
    // A negative column value is turned into an absent argument, which selects the currency's own
    // precision.
    const std::optional<qint64> parsed = parseCashierMoneyMinor(
        text, currency, digits < 0 ? std::nullopt : std::optional<int>(digits));
    // -1 can stand for "no result" because a text with a minus sign is refused, so it cannot be a
    // parsed amount.
    QCOMPARE(parsed.value_or(-1), expected);
}

void TestCashierLoadedBenefits::percentText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");
    // A basis point is a hundredth of a percent, so 12.5 % is 1250. Two decimals are the finest
    // step that can be written.
    QTest::newRow("12.5") << "12.5" << qint64(1250);
    QTest::newRow("100") << "100" << qint64(10000);
    QTest::newRow("0.01") << "0.01" << qint64(1);
    // The accepted range runs from 0.01 to 100 %. Zero is refused as a typed rate, although
    // percentageDiscountMinor accepts a rate of 0 and returns 0.
    QTest::newRow("0") << "0" << qint64(-1);
    QTest::newRow("100.01") << "100.01" << qint64(-1);
    QTest::newRow("12.345") << "12.345" << qint64(-1);
    QTest::newRow("-5") << "-5" << qint64(-1);
}

void TestCashierLoadedBenefits::percentText()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    QCOMPARE(parseCashierPercentageBasisPoints(text).value_or(-1), expected);
}

void TestCashierLoadedBenefits::percentageDiscount_data()
{
    QTest::addColumn<qint64>("base");
    QTest::addColumn<qint64>("basisPoints");
    QTest::addColumn<qint64>("expected");
    // 1999 * 1250 / 10000 is 249.875, which rounds to 250.
    QTest::newRow("half up") << qint64(1999) << qint64(1250) << qint64(250);
    // 3 * 5000 / 10000 is 1.5. An exact half goes up to 2, and in the next row 0.5 goes up to 1.
    QTest::newRow("a half rounds up") << qint64(3) << qint64(5000) << qint64(2);
    QTest::newRow("one at half") << qint64(1) << qint64(5000) << qint64(1);
    // 5 * 1 / 10000 is 0.0005, so a valid rate can still give a discount of 0.
    QTest::newRow("too small to count") << qint64(5) << qint64(1) << qint64(0);
    QTest::newRow("capped at the base") << qint64(1000) << qint64(10001) << qint64(1000);
    QTest::newRow("nothing to discount") << qint64(0) << qint64(500) << qint64(0);
    QTest::newRow("no rate") << qint64(1000) << qint64(0) << qint64(0);
    // The product of base and rate is far beyond 64 bits although the result fits, so the
    // calculation must not form that product in a qint64.
    QTest::newRow("no overflow") << qint64(9000000000000000000) << qint64(10000)
                                 << qint64(9000000000000000000);
}

void TestCashierLoadedBenefits::percentageDiscount()
{
    QFETCH(qint64, base);
    QFETCH(qint64, basisPoints);
    QFETCH(qint64, expected);
    QCOMPARE(percentageDiscountMinor(base, basisPoints), expected);
}

void TestCashierLoadedBenefits::draftPromotionCode()
{
    Rig rig;
    // The Rig answers previews of a loaded order; a draft uses another route, which has to be
    // scripted here.
    rig.cloud.on("POST", previewRoute, FakeReply::json(previewJson(1)));
    rig.signInAndLoad(orderJson(0));
    // A draft: the order is left.
    rig.controller->replaceState(CashierState::initial(QStringLiteral("en")));
    CashierBenefitsState &benefits = rig.controller->benefits();

    // Before any item the code is refused, and stays for the cashier to see.
    QVERIFY(!await(benefits.validateAndApplyPromotionCode(QStringLiteral(" save3 "))));
    // The text is trimmed and upper-cased before it is checked, so the ticket shows SAVE3 even
    // though the code was turned down.
    QCOMPARE(rig.state().promotionCode, QStringLiteral("SAVE3"));
    QCOMPARE(rig.state().promotionPreviewStatus, CashierPromotionPreviewStatus::invalid);
    QCOMPARE(rig.state().promotionPreviewError,
        QStringLiteral("Add items before validating a promotion code."));
    // The empty ticket is noticed locally, without asking the service.
    QVERIFY(rig.benefitCalls() == 0);

    TicketLine line;
    line.id = QStringLiteral("i1-10-1001");
    line.menuId = 1;
    line.categoryId = 10;
    line.menuItemId = 1001;
    // With one item on the ticket the same text gets past the local check and a preview is sent.
    rig.controller->replaceState(rig.state().copyWith({ .lines = QList<TicketLine> { line } }));
    QVERIFY(await(benefits.validateAndApplyPromotionCode(QStringLiteral(" save3 "))));
    QCOMPARE(rig.sent("POST", previewRoute).last().json().value("promotion_code").toString(),
        QStringLiteral("SAVE3"));
    QVERIFY(rig.state().hasValidatedPromotionCode());

    // A blank code removes it and previews the ticket again without one.
    QVERIFY(await(benefits.validateAndApplyPromotionCode(QStringLiteral("  "))));
    QCOMPARE(rig.state().promotionCode, QString());
    // Removing the code counts as success at once, while the totals are out of date until the new
    // preview answers. That is why stale is compared directly and valid is waited for.
    QCOMPARE(rig.state().promotionPreviewStatus, CashierPromotionPreviewStatus::stale);
    QTRY_COMPARE(rig.state().promotionPreviewStatus, CashierPromotionPreviewStatus::valid);
    // The key is left out altogether; an empty code is not sent.
    QVERIFY(!rig.sent("POST", previewRoute).last().json().contains("promotion_code"));
}

void TestCashierLoadedBenefits::clearWhileValidationIsOut()
{
    Rig rig;
    rig.cloud.on("POST", previewRoute, FakeReply::json(previewJson(1)));
    rig.signInAndLoad(orderJson(0));
    TicketLine line;
    line.id = QStringLiteral("i1-10-1001");
    line.menuId = 1;
    line.categoryId = 10;
    line.menuItemId = 1001;
    rig.controller->replaceState(CashierState::initial(QStringLiteral("en"))
                                     .copyWith({ .lines = QList<TicketLine> { line } }));
    // A short delay lets the preview that follows the clearing go out quickly instead of slowing
    // the test down.
    rig.controller->benefits().setPreviewDelay(std::chrono::milliseconds(5));
    // Holding the answers keeps both previews open, so the test decides the order of events:
    // validation sent, code cleared, second preview sent, first answer in, second answer in.
    rig.cloud.hold("POST", previewRoute);
    // Started without waiting for it, because the code has to be cleared while the validation is
    // still under way.
    auto validation = startTask(
        rig.controller->benefits().validateAndApplyPromotionCode(QStringLiteral("SAVE3")));
    // Without this wait the code could be cleared before the request had left, and there would be
    // no late answer to test.
    QTRY_COMPARE(rig.cloud.heldCount("POST", previewRoute), 1);
    rig.controller->benefits().clearPromotionCode();
    QCOMPARE(rig.state().promotionCode, QString());
    QTRY_COMPARE(rig.cloud.heldCount("POST", previewRoute), 2);
    // Lets the validation's answer through while the newer preview stays held. It is a good
    // answer, with one promotion in it.
    rig.cloud.releaseOne("POST", previewRoute);
    QTRY_VERIFY(validation->done());
    // The validation reports failure despite the good answer, since its code is no longer on the
    // ticket. Taking the answer in would bring SAVE3 back after the cashier removed it.
    QCOMPARE(*validation->value, false);
    QCOMPARE(rig.state().promotionCode, QString());
    // The late answer must not mark the ticket as valid either; that is left to the second
    // preview, released next.
    QVERIFY(rig.state().promotionPreviewStatus != CashierPromotionPreviewStatus::valid);
    rig.cloud.releaseAll("POST", previewRoute);
    QTRY_COMPARE(rig.state().promotionPreviewStatus, CashierPromotionPreviewStatus::valid);
    QCOMPARE(rig.state().promotionCode, QString());
}

void TestCashierLoadedBenefits::memberChangeAsksTheManagerFirst()
{
    Rig rig;
    rig.signInAndLoad(orderJson(501));
    QCOMPARE(rig.state().memberId, 501);

    // The manager declines: nothing is sent and the ticket is free again.
    QVERIFY(!rig.changeMember(502, std::nullopt));
    // The manager is told both sides of the change, the member on the order and the one to come.
    QCOMPARE(rig.approvals, (QList<std::pair<qint64, qint64>> { { 501, 502 } }));
    QVERIFY(rig.benefitCalls() == 0);
    QVERIFY(!rig.state().submitting);
    // A token of blanks is empty after trimming and counts as a refusal, so it is not sent to the
    // service.
    QVERIFY(!rig.changeMember(502, QStringLiteral("   ")));
    QVERIFY(rig.benefitCalls() == 0);

    QVERIFY(rig.changeMember(502, QStringLiteral(" token-1 ")));
    QCOMPARE(rig.state().memberId, 502);
    const QJsonObject body = rig.sent("PUT", membershipRoute).first().json();
    // Comparing the whole body shows that the token was trimmed and that nothing else is sent
    // along.
    QCOMPARE(body, (QJsonObject { { "membership_id", 502 }, { "approval_token", "token-1" } }));
    // The key names the order and the new member, so a change to somebody else gets a different
    // key. The rest of it varies and is not compared.
    QVERIFY(rig.sent("PUT", membershipRoute)
                .first()
                .header("Idempotency-Key")
                .startsWith("pos-membership-7001-502-"));
    // The preview is made for the new member, 502, and not for the one still on the order.
    QCOMPARE(rig.sent("POST", benefitPreviewRoute).first().json().value("membership_id"), 502);

    // Removing the member sends 0, with the manager's token.
    QVERIFY(rig.changeMember(0, QStringLiteral("token-2")));
    QCOMPARE(rig.state().memberId, 0);
    QCOMPARE(rig.sent("PUT", membershipRoute).last().json().value("membership_id"), 0);

    // Adding one to an order without a member needs nobody.
    rig.approvals.clear();
    // The callback would decline if it were called, so the success alone shows that adding a
    // member asks nobody. Replacing or removing one does.
    QVERIFY(rig.changeMember(501, std::nullopt));
    QVERIFY(rig.approvals.isEmpty());
    QVERIFY(!rig.sent("PUT", membershipRoute).last().json().contains("approval_token"));
    QCOMPARE(rig.state().memberId, 501);
    QVERIFY(!rig.state().submitting);
}

void TestCashierLoadedBenefits::memberChangeOutcomes_data()
{
    QTest::addColumn<FakeReply>("answer");
    QTest::addColumn<qint64>("memberAfter"); // on the order read back
    QTest::addColumn<bool>("done");
    // Whether the idempotency key survives the first attempt. It must when the service may have
    // carried out the change, and must not once the outcome is known.
    QTest::addColumn<bool>("keyKept");
    QTest::addColumn<QString>("error");

    // A 422 is a decision: the member was not changed, so a later attempt is a new change with a
    // new key.
    const FakeReply refused = FakeReply::error(
        422, QStringLiteral("MEMBERSHIP_INACTIVE"), QStringLiteral("The member is inactive."));
    // A 503 leaves open whether the change was made. The order is read back, and the member found
    // on it decides between done and failed.
    const FakeReply failing
        = FakeReply::error(503, QStringLiteral("SERVICE_BUSY"), QStringLiteral("Try again later."));
    FakeReply dropped;
    dropped.drop = true;
    QTest::newRow("refused") << refused << qint64(501) << false << false
                             << QStringLiteral("The member is inactive.");
    // The order read back has no member, which is what was asked for, so the change counts as done
    // and no error is shown.
    QTest::newRow("no answer, but the member left the order")
        << failing << qint64(0) << true << false << QString();
    QTest::newRow("no answer and still the old member")
        << failing << qint64(501) << false << true << QStringLiteral("Try again later.");
    QTest::newRow("dropped connection, still the old member")
        << dropped << qint64(501) << false << true
        << posApiErrorText("en", "NETWORK_ERROR", PosApiException::networkErrorMessage());
    // The reply is a success but its items are not a list, so no order can be taken from it. It is
    // handled like a lost answer: the key is kept, since the change may have been made.
    QTest::newRow("a malformed order")
        << FakeReply::json({ { "id", 7001 }, { "items", "none" } }) << qint64(501) << false << true
        << posT("en", "error.network");
}

void TestCashierLoadedBenefits::memberChangeOutcomes()
{
    QFETCH(FakeReply, answer);
    QFETCH(qint64, memberAfter);
    QFETCH(bool, done);
    QFETCH(bool, keyKept);
    QFETCH(QString, error);

    Rig rig;
    rig.signInAndLoad(orderJson(501));
    // Replaces the Rig's handler, so this PUT no longer touches rig.order and the next line alone
    // decides what a read shows.
    rig.cloud.on("PUT", membershipRoute, answer);
    // Set after the load: the ticket still believes in member 501 while reads of the order now
    // return memberAfter.
    rig.order = orderJson(memberAfter);
    QCOMPARE(rig.changeMember(0, QStringLiteral("token")), done);
    QVERIFY(!rig.state().submitting);
    QCOMPARE(rig.state().submitError, error);
    // On failure the ticket keeps the old member, and on success it shows none.
    QCOMPARE(rig.state().memberId, done ? 0 : 501);
    const QString key = rig.loaded().pendingLoadedMutationKey();
    QCOMPARE(!key.isEmpty(), keyKept);

    // The same change again carries the same key when the first one may have happened.
    rig.cloud.on("PUT", membershipRoute, FakeReply::json(orderJson(0)));
    QVERIFY(rig.changeMember(0, QStringLiteral("token")));
    const QList<RecordedRequest> puts = rig.sent("PUT", membershipRoute);
    // With the same key the service can recognise the repeat and need not apply the change twice.
    // After a known outcome the keys have to differ, or the new attempt could be answered with the
    // old result.
    QCOMPARE(
        puts.last().header("Idempotency-Key") == puts.first().header("Idempotency-Key"), keyKept);
    // The second attempt succeeded, so no key may be left over for an unrelated change.
    QVERIFY(rig.loaded().pendingLoadedMutationKey().isEmpty());
}

void TestCashierLoadedBenefits::couponVoidRecovery_data()
{
    QTest::addColumn<QJsonValue>("details");
    QTest::addColumn<bool>("consent");
    QTest::addColumn<QList<qint64>>("voided");

    // From 7, 8, 7, 0 the repeated 7 and the 0, which is no id, are dropped. Each coupon is voided
    // once, in the order named.
    QTest::newRow("the coupons the service names")
        << QJsonValue(QJsonObject { { "coupon_ids", QJsonArray { 7, 8, 7, 0 } } }) << true
        << QList<qint64> { 7, 8 };
    // Without details in the error the coupon already on the ticket, 8801, is the one to void.
    QTest::newRow("the order's coupon when none is named")
        << QJsonValue(QJsonValue::Undefined) << true << QList<qint64> { 8801 };
    QTest::newRow("the cashier keeps the coupon")
        << QJsonValue(QJsonValue::Undefined) << false << QList<qint64> {};
}

void TestCashierLoadedBenefits::couponVoidRecovery()
{
    QFETCH(QJsonValue, details);
    QFETCH(bool, consent);
    QFETCH(QList<qint64>, voided);

    Rig rig;
    // The order has a coupon but no member, so no manager is involved and the only question left
    // is the one about the coupon.
    rig.signInAndLoad(orderJson(0, 8801));
    QCOMPARE(rig.state().memberCouponId, 8801);
    // The first write is refused because of the coupon and the second goes through. When the
    // cashier says no, the second reply stays unused.
    rig.cloud.onSequence("PUT", membershipRoute,
        { FakeReply::error(409, QStringLiteral("MEMBER_COUPON_VOID_REQUIRED"),
              QStringLiteral("Void the coupon first."), details),
            FakeReply::json(orderJson(502)) });
    QCOMPARE(rig.changeMember(502, std::nullopt, consent), consent);
    QCOMPARE(rig.consentAsked.size(), 1);
    QList<qint64> voids;
    for (const RecordedRequest &request : rig.sent("POST", couponVoidRoute)) {
        voids.append(request.path.section(u'/', 4, 4).toLongLong());
        // The reason tells the service why the coupon was given back, and is the same for every
        // coupon voided this way.
        QCOMPARE(request.json().value("reason").toString(),
            QStringLiteral("membership_changed_before_payment"));
    }
    QCOMPARE(voids, voided);
    const QList<RecordedRequest> puts = rig.sent("PUT", membershipRoute);
    QCOMPARE(puts.size(), consent ? 2 : 1);
    // Voiding the coupon is a step within the same change, so the repeated write keeps its key.
    // With a refusal there is one write and both sides are the same request.
    QCOMPARE(puts.first().header("Idempotency-Key"), puts.last().header("Idempotency-Key"));
    QVERIFY(!rig.state().submitting);
    // A cashier who says no has cancelled, which is not an error to display.
    QCOMPARE(rig.state().submitError, QString());
}

void TestCashierLoadedBenefits::previewAsksToVoidTheCoupon()
{
    Rig rig;
    rig.signInAndLoad(orderJson(501, 8801));
    // Here the preview already says that the coupon has to go, so the question comes before any
    // write and not after a 409.
    rig.cloud.on("POST", benefitPreviewRoute, FakeReply::json(previewJson(0, true)));
    QVERIFY(!rig.changeMember(502, QStringLiteral("token"), false));
    QCOMPARE(rig.consentAsked, (QList<QList<qint64>> { { 8801 } }));
    QCOMPARE(rig.benefitCalls(), 2); // the order read first, then the preview only
    QVERIFY(!rig.state().submitting);

    QVERIFY(rig.changeMember(502, QStringLiteral("token"), true));
    // The scripted preview goes on demanding a void, yet one void is sent and the member write
    // follows.
    QCOMPARE(rig.sent("POST", couponVoidRoute).size(), 1);
    QCOMPARE(rig.state().memberId, 502);
}

void TestCashierLoadedBenefits::promotionCodeOnTheOrder()
{
    Rig rig;
    rig.signInAndLoad(orderJson(0));
    // The handler writes the code into the order as an adjustment of its own, because that is
    // where the ticket reads the current code from. It replaces the whole list, so only the latest
    // code is present.
    rig.cloud.on("PUT", promotionRoute, [&rig](const RecordedRequest &request) {
        const QString code = request.json().value("promotion_code").toString();
        rig.order.insert("adjustments",
            QJsonArray { QJsonObject { { "id", 1 }, { "adjustment_type", "promotion_code_update" },
                { "metadata", QJsonObject { { "promotion_code", code } } } } });
        return FakeReply::json(rig.order);
    });
    CashierLoadedOrderBenefitsState &loaded = rig.loaded();

    // Not in the preview: the order is left alone.
    rig.cloud.on("POST", benefitPreviewRoute, FakeReply::json(previewJson(0)));
    // Called through the draft's entry point, which passes the code on to the order when the
    // ticket holds a loaded one.
    QVERIFY(
        !await(rig.controller->benefits().validateAndApplyPromotionCode(QStringLiteral("nope"))));
    QCOMPARE(rig.state().promotionPreviewStatus, CashierPromotionPreviewStatus::invalid);
    QCOMPARE(
        rig.state().promotionPreviewError, posApiErrorText("en", "PROMOTION_NOT_APPLICABLE", {}));
    QVERIFY(rig.sent("PUT", promotionRoute).isEmpty());
    QVERIFY(!rig.state().submitting);

    // A code whose characters a header cannot carry still reaches the service, inside the key
    // percent-encoded.
    rig.cloud.on("POST", benefitPreviewRoute, FakeReply::json(previewJson(1)));
    // Trimming removes the outer blanks but keeps the inner one, and upper-casing turns ñ into Ñ;
    // the control character is left in place.
    const QString odd = QStringLiteral(" ñu\u0007 x ");
    QVERIFY(await(loaded.validateAndApplyLoadedOrderPromotionCode(odd)));
    const RecordedRequest put = rig.sent("PUT", promotionRoute).last();
    QCOMPARE(put.json().value("promotion_code").toString(), QStringLiteral("ÑU\u0007 X"));
    // Ñ is the two UTF-8 bytes C3 91, the control character is 07 and the blank is 20. The body
    // keeps the plain text, since JSON can carry it.
    QVERIFY2(put.header("Idempotency-Key").startsWith("pos-promotion-7001-%C3%91U%07%20X-"),
        put.header("Idempotency-Key"));
    QCOMPARE(rig.state().promotionCode, QStringLiteral("ÑU\u0007 X"));

    // A code change that got no answer but is on the order counts as done.
    rig.cloud.on("PUT", promotionRoute, [&rig](const RecordedRequest &) {
        // The code is stored before the error is returned: the service has done the work and only
        // the answer is lost. Reading the order back is the way to find out.
        rig.order.insert("adjustments",
            QJsonArray { QJsonObject { { "id", 2 }, { "adjustment_type", "promotion_code_update" },
                { "metadata", QJsonObject { { "promotion_code", "SAVE3" } } } } });
        return FakeReply::error(504, QStringLiteral("GATEWAY_TIMEOUT"), QStringLiteral("Late."));
    });
    QVERIFY(await(loaded.validateAndApplyLoadedOrderPromotionCode(QStringLiteral("save3"))));
    QCOMPARE(rig.state().promotionCode, QStringLiteral("SAVE3"));
    QCOMPARE(rig.state().submitError, QString());
    QVERIFY(loaded.pendingLoadedMutationKey().isEmpty());

    // A refusal shows the service's text for the code.
    rig.cloud.on("PUT", promotionRoute,
        FakeReply::error(422, QStringLiteral("PROMOTION_EXPIRED"), QStringLiteral("Expired.")));
    // The preview accepts the code here and the write refuses it, so a good preview does not
    // settle the matter.
    QVERIFY(!await(loaded.validateAndApplyLoadedOrderPromotionCode(QStringLiteral("old"))));
    QCOMPARE(rig.state().promotionPreviewStatus, CashierPromotionPreviewStatus::invalid);
    QCOMPARE(rig.state().promotionPreviewError, QStringLiteral("Expired."));
    // The refused code stays on the ticket in its upper-case form, so the cashier sees what the
    // message is about.
    QCOMPARE(rig.state().promotionCode, QStringLiteral("OLD"));
}

void TestCashierLoadedBenefits::lockedOrderSendsNothing()
{
    Rig rig;
    // A part payment is enough to fix the price. The ticket knows this from the load and needs no
    // request to refuse.
    rig.signInAndLoad(orderJson(501, 0, QStringLiteral("partially_paid")));
    QVERIFY(!await(rig.loaded().validateAndApplyLoadedOrderPromotionCode(QStringLiteral("a"))));
    QCOMPARE(rig.state().submitError, posApiErrorText("en", "ORDER_PRICE_LOCKED", {}));
    QVERIFY(!rig.changeMember(0, QStringLiteral("token")));
    // The lock is checked before the approval, so no manager is called for a change that cannot be
    // made.
    QVERIFY(rig.approvals.isEmpty());
    QVERIFY(rig.benefitCalls() == 0);

    // Append mode, too, changes nothing of the order's price.
    rig.signInAndLoad(orderJson(501));
    // The order itself is unpaid this time, so append mode alone causes the refusal.
    rig.controller->replaceState(rig.state().copyWith({ .appendModeActive = true }));
    QVERIFY(!await(rig.controller->benefits().validateAndApplyPromotionCode(QStringLiteral("a"))));
    QCOMPARE(rig.state().submitError,
        QStringLiteral("This ticket cannot change members or benefits. Refresh and try again."));
    QVERIFY(rig.benefitCalls() == 0);
}

// The ticket loaded the order unpaid; what the service says of it when a discount is given.
void TestCashierLoadedBenefits::aPriceChangeReadsTheOrderFirst_data()
{
    QTest::addColumn<QString>("read"); // the order read before the change
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("sent");
    const QString locked = posApiErrorText("en", "ORDER_PRICE_LOCKED", {});
    QTest::newRow("still unpaid") << "open" << QString() << true;
    QTest::newRow("a payment pending")
        << "pending" << posT("en", "ticket.payment_under_way") << false;
    QTest::newRow("paid at another terminal") << "paid" << locked << false;
    // A refused read shows the service's own text, while a read without any answer shows the
    // general network message. Neither lets the discount go out.
    QTest::newRow("the read turned away") << "refused" << QStringLiteral("Busy.") << false;
    QTest::newRow("the read without an answer") << "lost" << posT("en", "error.network") << false;
}

void TestCashierLoadedBenefits::aPriceChangeReadsTheOrderFirst()
{
    QFETCH(QString, read);
    QFETCH(QString, error);
    QFETCH(bool, sent);
    Rig rig;
    // The ticket takes in an unpaid order first. The branches below change the service's side, so
    // only a new read can reveal it.
    rig.signInAndLoad(orderJson(0));
    if (read == "pending") {
        // The payment status still says unpaid; the pending entry in the payment facts is what
        // gives the running payment away.
        rig.order.insert("payment_facts",
            QJsonArray { QJsonObject { { "id", 7101 }, { "status", "pending" },
                { "provider", "qr_pay" }, { "amount_minor", 1380 } } });
    } else if (read == "paid") {
        rig.order.insert("payment_status", "paid");
    } else if (read == "refused") {
        rig.cloud.refuseNext("GET", orderRoute, FakeReply::error(503, "UNAVAILABLE", "Busy."));
    } else if (read == "lost") {
        // A count this high leaves repeated reads unanswered too, not just the first.
        rig.cloud.dropAnswers("GET", orderRoute, 100);
    }
    // The empty argument makes a manager who declines. In the unpaid row the discount is sent all
    // the same: with no earlier discount to replace, nobody is asked beforehand and the service
    // decides.
    await(rig.loaded().applyLoadedOrderDiscount(
        100, QStringLiteral("fixed"), 0, QStringLiteral("Regular"), rig.manager({})));
    rig.cloud.stopDroppingAnswers("GET", orderRoute);
    // Shows that the order was read in every row, including the one that goes on to send the
    // discount.
    QVERIFY(!rig.sent("GET", orderRoute).isEmpty());
    QCOMPARE(rig.sent("POST", discountRoute).size(), sent ? 1 : 0);
    QCOMPARE(rig.state().submitError, error);
    QVERIFY(!rig.state().submitting);
    QCOMPARE(rig.state().billAdjustmentMinor, sent ? 100 : 0);
}

void TestCashierLoadedBenefits::orderDiscountReplacesEarlierOnes_data()
{
    QTest::addColumn<std::optional<QString>>("token");
    QTest::newRow("the manager declines") << std::optional<QString>();
    QTest::newRow("the manager approves") << std::optional<QString>(QStringLiteral("approval-9"));
}

void TestCashierLoadedBenefits::orderDiscountReplacesEarlierOnes()
{
    QFETCH(std::optional<QString>, token);

    Rig rig;
    QJsonObject order = orderJson(0);
    addAdjustment(order, 11, QStringLiteral("fixed"), 100);
    // 138 is 10 % of 1380, matching the rate of 1000 basis points.
    addAdjustment(order, 12, QStringLiteral("percentage"), 138, 0, 1000);
    rig.signInAndLoad(order);
    QCOMPARE(rig.state().loadedOrderAdjustmentIds, (QList<qint64> { 11, 12 }));

    // No policy is known: the manager is asked before the earlier discounts go.
    await(rig.loaded().applyLoadedOrderDiscount(
        207, QStringLiteral("percentage"), 1500, QStringLiteral("Birthday"), rig.manager(token)));
    QCOMPARE(rig.benefitApprovals.size(), 1);
    const CashierBenefitApprovalRequest &asked = rig.benefitApprovals.first();
    QCOMPARE(asked.operation, CashierBenefitOperation::orderDiscount);
    QCOMPARE(asked.approvalType, QStringLiteral("discount_override"));
    QCOMPARE(asked.targetType, QStringLiteral("order"));
    QCOMPARE(asked.targetId, 7001);
    QCOMPARE(asked.amountMinor, 207);
    QCOMPARE(asked.reason, QStringLiteral("Birthday"));
    QVERIFY(!rig.state().submitting);
    if (!token) {
        // Approval comes first because a void cannot be taken back: declining after the voids
        // would leave the order without either discount. Not even a read is sent.
        QCOMPARE(rig.benefitCalls(), 0);
        QCOMPARE(rig.state().loadedOrderAdjustmentIds, (QList<qint64> { 11, 12 }));
        return;
    }
    // Both earlier discounts are voided with a reason that names the replacement, in the order in
    // which they stand on the ticket.
    QCOMPARE(rig.voidedWith(),
        (QStringList { "11:replaced_by_order_discount", "12:replaced_by_order_discount" }));
    const QList<RecordedRequest> posts = rig.sent("POST", discountRoute);
    QCOMPARE(posts.size(), 1);
    // A percentage is sent as its rate alone, without the 207, so that the service works out the
    // amount.
    QCOMPARE(posts.first().json(),
        (QJsonObject { { "discount_type", "percentage" }, { "rate_basis_points", 1500 },
            { "reason", "Birthday" }, { "approval_token", "approval-9" } }));
    // The amount is part of the key although the body leaves it out, so the same rate on a
    // different total makes a different change.
    QVERIFY(posts.first()
                .header("Idempotency-Key")
                .startsWith("pos-order-discount-7001-percentage-207-1500-"));
    // The order now lists 11, 12, two void entries and the new discount. Just the last of these is
    // live, so one id is left.
    QCOMPARE(rig.state().loadedOrderAdjustmentIds.size(), 1);
    QCOMPARE(rig.state().billAdjustmentType, QStringLiteral("percentage"));
    QCOMPARE(rig.state().billAdjustmentRateBasisPoints, 1500);
}

void TestCashierLoadedBenefits::withinTheLimitsTheServiceDecides()
{
    Rig rig;
    // The limits here are 1000 basis points, 500 off and 50 of rounding, in minor units.
    rig.policy = CashierDiscountPolicy { 101, "EUR", 2, 1000, 500, 50, true, true };
    QJsonObject order = orderJson(0);
    addAdjustment(order, 11, QStringLiteral("fixed"), 100);
    rig.signInAndLoad(order);
    // The service still wants a manager: asked then, and the same change sent once more.
    rig.cloud.onSequence("POST", discountRoute,
        { FakeReply::error(403, QStringLiteral("APPROVAL_TOKEN_REQUIRED"),
              QStringLiteral("Manager needed."),
              QJsonObject { { "amount_minor", 450 }, { "target_id", 7001 } }),
            FakeReply::json(order) });
    await(rig.loaded().applyLoadedOrderDiscount(300, QStringLiteral("fixed"), 0,
        QStringLiteral("Late food"), rig.manager(QStringLiteral("ok"))));
    // One void in all: the second sending repeats the discount and not the step before it.
    QCOMPARE(rig.voidedWith(), QStringList { "11:replaced_by_order_discount" });
    const QList<RecordedRequest> posts = rig.sent("POST", discountRoute);
    QCOMPARE(posts.size(), 2);
    QVERIFY(!posts.first().json().contains("approval_token"));
    QCOMPARE(posts.last().json().value("approval_token").toString(), QStringLiteral("ok"));
    // The first sending was refused, so the second is the same change with a token added and keeps
    // the key.
    QCOMPARE(posts.first().header("Idempotency-Key"), posts.last().header("Idempotency-Key"));
    QCOMPARE(rig.benefitApprovals.size(), 1);
    // The manager is shown the 450 the service named and not the 300 that was typed.
    QCOMPARE(rig.benefitApprovals.first().amountMinor, 450);
    // The order the replay answered with is the one shown.
    QCOMPARE(rig.state().loadedOrderAdjustmentIds, QList<qint64> { 11 });
    QVERIFY(!rig.state().submitting);
    QCOMPARE(rig.state().submitError, QString());

    // Beyond the staff member's limits with something to replace: the manager first.
    rig.benefitApprovals.clear();
    // Loads the unchanged local order again, which puts discount 11 back and drops the void made
    // above. Without something to replace, the manager would not have to come first.
    rig.signInAndLoad(order);
    await(rig.loaded().applyLoadedOrderDiscount(
        900, QStringLiteral("fixed"), 0, QStringLiteral("Late food"), rig.manager(std::nullopt)));
    QCOMPARE(rig.benefitApprovals.size(), 1);
    // 900 is above the limit of 500. The exceeded limit is passed on with the request, which also
    // tells this question apart from one asked without known limits.
    QVERIFY(rig.benefitApprovals.first().limitExceeded.has_value());
    QCOMPARE(rig.benefitCalls(), 0);
}

void TestCashierLoadedBenefits::limitsDecideWhetherTheManagerComesFirst_data()
{
    QTest::addColumn<QString>("discountType");
    QTest::addColumn<qint64>("amountMinor");
    QTest::addColumn<qint64>("rateBasisPoints");
    QTest::addColumn<bool>("canRounding");
    QTest::addColumn<QString>("limitKind"); // empty: nobody is asked before the change goes

    // Limits: 10 %, 5.00 off, 0.50 of rounding.
    QTest::newRow("amount within") << "fixed" << qint64(400) << qint64(0) << true << "";
    QTest::newRow("amount beyond") << "fixed" << qint64(600) << qint64(0) << true
                                   << "discount_amount";
    // The amount of 300 is within 500, so it is the rate of 15 % against 10 % that calls the
    // manager.
    QTest::newRow("rate beyond") << "percentage" << qint64(300) << qint64(1500) << true
                                 << "discount_percentage";
    QTest::newRow("rounding within") << "rounding" << qint64(40) << qint64(0) << true << "";
    // Within the discount-amount limit, beyond the rounding one.
    QTest::newRow("rounding beyond") << "rounding" << qint64(60) << qint64(0) << true
                                     << "rounding_amount";
    // 10 would be within the rounding limit; the missing permission is reported as the same kind
    // of limit.
    QTest::newRow("rounding not allowed") << "rounding" << qint64(10) << qint64(0) << false
                                          << "rounding_amount";
}

void TestCashierLoadedBenefits::limitsDecideWhetherTheManagerComesFirst()
{
    QFETCH(QString, discountType);
    QFETCH(qint64, amountMinor);
    QFETCH(qint64, rateBasisPoints);
    QFETCH(bool, canRounding);
    QFETCH(QString, limitKind);

    Rig rig;
    rig.policy = CashierDiscountPolicy { 101, "EUR", 2, 1000, 500, 50, true, canRounding };
    QJsonObject order = orderJson(0);
    // The earlier discount is what makes the order of steps matter: it must survive when the
    // manager declines.
    addAdjustment(order, 11, QStringLiteral("fixed"), 100);
    rig.signInAndLoad(order);
    rig.cloud.on("POST", discountRoute, FakeReply::json(order));
    // The manager would decline in every row, so a discount that arrives at the service shows that
    // nobody was asked.
    await(rig.loaded().applyLoadedOrderDiscount(amountMinor, discountType, rateBasisPoints,
        QStringLiteral("Checkout rounding"), rig.manager(std::nullopt)));
    if (limitKind.isEmpty()) {
        QVERIFY(rig.benefitApprovals.isEmpty());
        QCOMPARE(rig.voidedWith(), QStringList { "11:replaced_by_order_discount" });
        QCOMPARE(rig.sent("POST", discountRoute).size(), 1);
        return;
    }
    // The manager, who declines, is asked before the earlier discount goes.
    QCOMPARE(rig.benefitApprovals.size(), 1);
    QVERIFY(rig.benefitApprovals.first().limitExceeded.has_value());
    QCOMPARE(rig.benefitApprovals.first().limitExceeded->limitKind, limitKind);
    QCOMPARE(rig.benefitCalls(), 0);
}

void TestCashierLoadedBenefits::itemDiscountAndGiftVoidEachOther()
{
    Rig rig;
    QJsonObject order = orderJson(0);
    addAdjustment(order, 21, QStringLiteral("gift"), 1380, 70011);
    rig.signInAndLoad(order);
    // Item discounts and gifts act on the selected line and take no line argument, so one has to
    // be selected first.
    rig.controller->selectLine(rig.state().lines.first().id);
    QCOMPARE(rig.state().lines.first().giftAdjustmentId, 21);

    // A discount on a gifted line takes the gift back first.
    await(rig.loaded().applyLoadedOrderItemDiscount(
        200, QStringLiteral("Cold"), rig.manager(QStringLiteral("m"))));
    // A line carries either a gift or a discount, so the gift goes before the discount is sent.
    // Replacing it is also why the manager was asked and the body carries a token.
    QCOMPARE(rig.voidedWith(), QStringList { "21:replaced_by_item_discount" });
    QCOMPARE(rig.sent("POST", discountRoute).first().json(),
        (QJsonObject { { "discount_type", "fixed" }, { "amount_minor", 200 },
            { "order_item_id", 70011 }, { "reason", "Cold" }, { "approval_token", "m" } }));
    const TicketLine discounted = rig.state().lines.first();
    QCOMPARE(discounted.giftAdjustmentId, 0);
    QVERIFY(discounted.discountAdjustmentId >= 1);

    // A gift on a discounted line takes the discount back first.
    rig.cloud.clearRequests();
    // The discount from the step above is the one to be replaced now, with the id the fake service
    // gave it.
    QVERIFY(await(rig.loaded().applyLoadedOrderItemGift(
        QStringLiteral("Sorry"), QStringLiteral("service"), rig.manager(QStringLiteral("m2")))));
    QCOMPARE(rig.voidedWith(),
        QStringList { QString::number(discounted.discountAdjustmentId) + ":replaced_by_gift" });
    const RecordedRequest gift = rig.sent("POST", giftRoute).first();
    QCOMPARE(gift.path, QStringLiteral("/v2/pos/orders/7001/items/70011/gift"));
    QCOMPARE(gift.json(),
        (QJsonObject {
            { "reason_code", "service" }, { "reason", "Sorry" }, { "approval_token", "m2" } }));
    QCOMPARE(rig.benefitApprovals.last().operation, CashierBenefitOperation::gift);
    QCOMPARE(rig.benefitApprovals.last().targetType, QStringLiteral("order_item"));
    QCOMPARE(rig.benefitApprovals.last().targetId, 70011);
    // The manager is asked about the full value of the line, 1380, since a gift takes all of it
    // off.
    QCOMPARE(rig.benefitApprovals.last().amountMinor, 1380);

    // Another gift on the gifted line voids nothing and asks nobody first.
    rig.cloud.clearRequests();
    rig.benefitApprovals.clear();
    // The line already holds a gift and no discount, so there is nothing to void. The declining
    // manager is therefore not called and the gift goes out without a token.
    QVERIFY(await(rig.loaded().applyLoadedOrderItemGift(
        QStringLiteral("Again"), QString(), rig.manager(std::nullopt))));
    QVERIFY(rig.voidedWith().isEmpty());
    QVERIFY(rig.benefitApprovals.isEmpty());
    QVERIFY(!rig.sent("POST", giftRoute).first().json().contains("approval_token"));
}

void TestCashierLoadedBenefits::sameDiscountAgainReusesItsKey()
{
    Rig rig;
    rig.signInAndLoad(orderJson(0));
    rig.controller->selectLine(rig.state().lines.first().id);
    // Each attempt gets a 503, so none of them is known to have been applied and the key stays in
    // use.
    rig.cloud.on("POST", discountRoute,
        FakeReply::error(503, QStringLiteral("SERVICE_BUSY"), QStringLiteral("Busy.")));
    await(rig.loaded().applyLoadedOrderItemDiscount(
        200, QStringLiteral("Cold"), rig.manager(std::nullopt)));
    QVERIFY(!rig.state().submitting);
    QCOMPARE(rig.state().submitError, QStringLiteral("Busy."));
    // Read before the change, and read back after it: not applied.
    QCOMPARE(rig.sent("GET", orderRoute).size(), 2);
    // Same line, amount and reason as before: this is the first change sent again. The next call
    // asks for 300 instead of 200 and so is a new one.
    await(rig.loaded().applyLoadedOrderItemDiscount(
        200, QStringLiteral("Cold"), rig.manager(std::nullopt)));
    await(rig.loaded().applyLoadedOrderItemDiscount(
        300, QStringLiteral("Cold"), rig.manager(std::nullopt)));
    const QList<RecordedRequest> posts = rig.sent("POST", discountRoute);
    QCOMPARE(posts.size(), 3);
    QCOMPARE(posts.at(0).header("Idempotency-Key"), posts.at(1).header("Idempotency-Key"));
    // Reusing the old key for another amount could make the service answer with the result of the
    // first request.
    QVERIFY(posts.at(2).header("Idempotency-Key") != posts.at(1).header("Idempotency-Key"));
    QVERIFY(posts.at(2).header("Idempotency-Key").startsWith("pos-item-discount-7001-70011-300-"));
}

void TestCashierLoadedBenefits::demoDiscountReplacedWithManagerApproval()
{
    SessionDevice device;
    DemoRestaurant demo(device.cloud, 9);
    CashierController &cashier = signInAtDemo(device);
    // The cashier's own limits are known: 5.00 and 10 %.
    CashierDiscountPolicyController &policies
        = device.scope->read(cashierDiscountPolicyControllerProvider);
    // The limits arrive some time after sign-in. Going on without them would have the 3.00 and the
    // half off treated as cases without a known policy.
    QTRY_VERIFY(policies.state().policy.has_value());
    await(cashier.memberAndBill().loadOrderIntoTicket(DemoCashier::unpaidOrderId, {}));

    QList<CashierBenefitApprovalRequest> asked;
    // The callbacks made here add to a list outside, so one list covers all the steps and shows
    // after each whether anybody was asked.
    const auto manager = [&asked](std::optional<QString> token) {
        return CashierBenefitApprovalCallback(
            [&asked, token](
                CashierBenefitApprovalRequest request) -> QCoro::Task<std::optional<QString>> {
                asked.append(request);
                co_return token;
            });
    };
    // 3.00 off is the cashier's own to give.
    await(cashier.loadedOrderBenefits().applyLoadedOrderDiscount(
        300, QStringLiteral("fixed"), 0, QStringLiteral("Waited long"), manager(std::nullopt)));
    QCOMPARE(cashier.state().submitError, QString());
    QCOMPARE(cashier.state().loadedOrderAdjustmentIds.size(), 1);
    QVERIFY(asked.isEmpty());

    // Half off needs the manager, who is asked before the 3.00 goes. Cancelled: the order
    // keeps its discount and nothing was sent.
    const qint64 half = percentageDiscountMinor(cashier.state().loadedBillTotalMinor > 0
            ? cashier.state().loadedBillTotalMinor
            : cashier.state().subtotalMinor(),
        5000);
    const auto orderCalls = [&device] {
        qsizetype count = 0;
        for (const RecordedRequest &request : device.cloud.requests())
            count += request.path.startsWith(QLatin1String("/v2/pos/orders/")) ? 1 : 0;
        return count;
    };
    // The log also holds the load and the first discount, so the cancelled attempt is judged by
    // whether the count grows.
    const qsizetype before = orderCalls();
    await(cashier.loadedOrderBenefits().applyLoadedOrderDiscount(half, QStringLiteral("percentage"),
        5000, QStringLiteral("Regular's birthday"), manager(std::nullopt)));
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().limitExceeded.has_value());
    QCOMPARE(orderCalls(), before);
    QCOMPARE(cashier.state().loadedOrderAdjustmentIds.size(), 1);

    // Approved by M200: the 3.00 is voided and half off goes on, once.
    await(cashier.loadedOrderBenefits().applyLoadedOrderDiscount(half, QStringLiteral("percentage"),
        5000, QStringLiteral("Regular's birthday"),
        [&device](CashierBenefitApprovalRequest request) -> QCoro::Task<std::optional<QString>> {
            // M200 at the terminal, approving by her PIN.
            const std::shared_ptr<ManagerApprovalService> service
                = device.scope->read(managerApprovalServiceProvider);
            QCoro::Task<ManagerApprovalRequest> creating = service->createRequest(
                request.amountMinor, request.approvalType, QJsonObject(), request.currency,
                request.reason, request.targetId, request.targetType);
            const ManagerApprovalRequest created = co_await std::move(creating);
            QCoro::Task<QString> approving = service->approve(created.id,
                QString::fromLatin1(DemoRestaurant::managerPin), request.reason,
                QString::fromLatin1(DemoRestaurant::managerStaffNo));
            const QString token = co_await std::move(approving);
            co_return token;
        }));
    QCOMPARE(cashier.state().submitError, QString());
    const DemoCashier *room = demo.findChild<DemoCashier *>();
    QVERIFY(room);
    // One token was spent although a void and a discount were sent.
    QCOMPARE(room->approvalTokensUsed().size(), 1);

    // The demo's order carries exactly the new discount.
    const DemoBackoffice *backoffice = demo.findChild<DemoBackoffice *>();
    // Read from the demo's own order and not from the cashier's state, so the two can be compared:
    // the 3.00 has to be gone on both sides.
    const LoadedOrderBenefitFacts facts
        = loadedOrderBenefitFactsFromOrder(backoffice->order(DemoCashier::unpaidOrderId));
    QCOMPARE(facts.orderAdjustmentIds.size(), 1);
    QCOMPARE(facts.orderDiscountType, QStringLiteral("percentage"));
    QCOMPARE(facts.orderDiscountRateBasisPoints, 5000);
    QCOMPARE(cashier.state().loadedOrderAdjustmentIds, facts.orderAdjustmentIds);
    QCOMPARE(cashier.state().billAdjustmentRateBasisPoints, 5000);
}

void TestCashierLoadedBenefits::demoOrderMemberCodeAndVoid()
{
    SessionDevice device;
    DemoRestaurant demo(device.cloud, 9);
    CashierController &cashier = signInAtDemo(device);
    await(cashier.setLanguage(QStringLiteral("en")));
    await(cashier.memberAndBill().loadOrderIntoTicket(DemoCashier::unpaidOrderId, {}));
    QCOMPARE(cashier.state().appendOrderId, DemoCashier::unpaidOrderId);
    QCOMPARE(cashier.state().memberId, DemoBenefits::regularMemberId);

    const CashierMembershipApprovalCallback approve
        = [](qint64, qint64) -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("manager-approval");
    };
    const CashierCouponVoidConfirmation confirm
        = [](QList<qint64>) -> QCoro::Task<bool> { co_return true; };
    // The order starts with a member, so the change goes through the manager callback. The 0 says
    // that no coupon is given.
    QVERIFY(await(cashier.loadedOrderBenefits().updateLoadedOrderMember(
        confirm, 0, DemoBenefits::otherMemberId, approve)));
    QCOMPARE(cashier.state().memberId, DemoBenefits::otherMemberId);
    QCOMPARE(cashier.state().memberName, QStringLiteral("Omar Haddad"));

    // The loaded order makes the draft's entry point write to the order; lower case is accepted as
    // on a draft.
    QVERIFY(await(cashier.benefits().validateAndApplyPromotionCode(QStringLiteral("welcome10"))));
    QCOMPARE(cashier.state().promotionCode, QStringLiteral("WELCOME10"));
    QCOMPARE(cashier.state().promotionPreviewStatus, CashierPromotionPreviewStatus::valid);
    QVERIFY(cashier.state().promotionPreviewDiscountMinor > 0);

    // The noodles' discount for a regular is taken back.
    const auto discounted
        = std::find_if(cashier.state().lines.cbegin(), cashier.state().lines.cend(),
            [](const TicketLine &line) { return line.discountMinor > 0; });
    QVERIFY(discounted != cashier.state().lines.cend());
    // The clearing below works on the selected line, so selecting another would leave this
    // discount in place.
    cashier.selectLine(discounted->id);
    await(cashier.loadedOrderBenefits().clearLoadedOrderItemDiscount());
    QCOMPARE(cashier.state().submitError, QString());
    for (const TicketLine &line : cashier.state().lines)
        QCOMPARE(line.discountMinor, 0);

    // Clearing the code takes its discount away again.
    cashier.benefits().clearPromotionCode();
    // clearPromotionCode returns before the work is finished, so the outcome has to be waited for.
    // Once submitting has ended as well, the discount can be compared directly.
    QTRY_COMPARE(cashier.state().promotionCode, QString());
    QTRY_VERIFY(!cashier.state().submitting);
    QCOMPARE(cashier.state().promotionPreviewDiscountMinor, 0);
}

// Supplies main with an application object, whose event loop the waits need. The moc output is
// included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestCashierLoadedBenefits)
#include "tst_cashier_loaded_benefits.moc"
