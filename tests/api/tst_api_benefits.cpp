// Price benefits on orders, members and member coupons, and manager approvals: the requests
// each operation sends.
#include "api/api_case_table.h"
#include "support/settled.h"

#include <QTest>

using namespace quorvale;
using namespace quorvale::test;

// Checks the requests PosApiClient makes for discounts, gifts, memberships, coupons and approvals
// against a fake cloud instead of a real service. requests_data() builds a table in which a row
// pairs one client call with the method, path, query, body and key rule expected of it, and
// requests() leaves running the row to the shared runner. Two further tests deal with the manager
// token of an approval by driving the runner's client and cloud directly: one looks at the header
// that was sent, the other expects an exception and no request.
class TestApiBenefits : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and again before each data row, so the runner
    // is prepared anew for every row of the table as well as for the two single tests.
    void init() { m_runner.init(); }

    void requests_data();
    // Qt Test pairs this slot with requests_data() by name and calls it once per row, so covering
    // another operation takes a new row and no new slot.
    void requests() { m_runner.runCurrentRow(); }

    void approvalWithAnEmptyManagerTokenStillNamesIt();
    void approvalRefusesAManagerTokenWithControlCharacters();

private:
    // One test object serves all slots and rows, so whatever this member holds lasts from one row
    // to the next unless init() resets it.
    ApiCaseRunner m_runner;
};

// Arguments of addApiRow run: row name, call, method, path, query, body, key rule and, where a key
// is expected, a string that goes with it. The two rows for approving a token are streamed in by
// hand because they also state a header rule and the token expected in the request.
void TestApiBenefits::requests_data()
{
    // Qt Test needs the columns before the first row is added, so this has to stay on top.
    addApiColumns();
    // Stands for a query without parameters. A missing body is written as noBody, which differs
    // from the empty JSON object expected by the last row of this table.
    const QJsonObject none;

    // Benefits on orders.
    addApiRow("getDiscountPolicy", apiCall([](PosApiClient &c) { return c.getDiscountPolicy(); }),
              "GET", "/v2/pos/terminals/discount-policy", none, noBody, KeyRule::None);
    // Membership 0 and the empty code are both sent as they are. The call takes no key from its
    // caller, hence KeyRule::New.
    addApiRow("previewExistingOrderBenefits without member",
              apiCall([](PosApiClient &c) { return c.previewExistingOrderBenefits(5, 0, ""); }),
              "POST", "/v2/pos/orders/5/benefit-previews", none,
              object({{"membership_id", 0}, {"promotion_code", ""}}), KeyRule::New,
              "order-benefit-preview-5");
    // With apiCallWithKey the lambda receives a key and must hand it on to the client;
    // KeyRule::Caller is the matching expectation.
    addApiRow("updateOrderPromotionCode", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.updateOrderPromotionCode(5, "SUMMER", key);
              }),
              "PUT", "/v2/pos/orders/5/promotion-code", none,
              object({{"promotion_code", "SUMMER"}}), KeyRule::Caller, "order-promotion-code-5");
    // The string beside the key rule ends in the adjustment id 61, not in the order id 5. An empty
    // reason stays in the body.
    addApiRow("voidOrderAdjustment", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.voidOrderAdjustment(5, 61, "", key);
              }),
              "POST", "/v2/pos/orders/5/adjustments/61/void", none, object({{"reason", ""}}),
              KeyRule::Caller, "order-adjustment-void-61");
    // A percentage discount sends the rate and leaves out amount_minor, even though the call sets
    // it to 0. 1000 basis points are 10 percent.
    addApiRow("applyOrderDiscount percentage", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.applyOrderDiscount(5,
                                              {.discountType = "percentage",
                                               .amountMinor = 0,
                                               .rateBasisPoints = 1000,
                                               .reason = "regular guest"},
                                              key);
              }),
              "POST", "/v2/pos/orders/5/discounts", none,
              object({{"discount_type", "percentage"},
                      {"rate_basis_points", 1000},
                      {"reason", "regular guest"}}),
              KeyRule::Caller, "order-discount");
    // The call names no discount type, yet "fixed" is expected, so this row also pins the type
    // used when none is given. A fixed discount sends the amount and no rate. The order item and
    // the approval token appear because they are set here; the percentage row sets neither and
    // expects neither.
    addApiRow("applyOrderDiscount fixed on a line", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.applyOrderDiscount(
                      5,
                      {.amountMinor = 250, .orderItemId = 17, .reason = "", .approvalToken = "a1"},
                      key);
              }),
              "POST", "/v2/pos/orders/5/discounts", none,
              object({{"discount_type", "fixed"},
                      {"amount_minor", 250},
                      {"order_item_id", 17},
                      {"reason", ""},
                      {"approval_token", "a1"}}),
              KeyRule::Caller, "order-discount");
    // An empty approval token leaves the approval_token field out instead of sending an empty
    // string.
    addApiRow("giftOrderItem without approval", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.giftOrderItem(5, 17, "birthday", "cake", "", key);
              }),
              "POST", "/v2/pos/orders/5/items/17/gift", none,
              object({{"reason_code", "birthday"}, {"reason", "cake"}}), KeyRule::Caller,
              "order-gift");
    // The reverse of the row above: the token adds its field, while the empty reason is still sent
    // as "". The two strings are treated differently on purpose of this contract, so they should
    // not share one rule.
    addApiRow("giftOrderItem approved", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.giftOrderItem(5, 17, "birthday", "", "a2", key);
              }),
              "POST", "/v2/pos/orders/5/items/17/gift", none,
              object({{"reason_code", "birthday"}, {"reason", ""}, {"approval_token", "a2"}}),
              KeyRule::Caller, "order-gift");

    // Members and member coupons.
    addApiRow("getMembership", apiCall([](PosApiClient &c) { return c.getMembership(31); }), "GET",
              "/v2/pos/memberships/31", none, noBody, KeyRule::None);
    // Blanks around the term are cut, those inside it stay: "  +49 170&x  " becomes "+49 170&x".
    // The ampersand must arrive as part of q and not begin another parameter. Status, page and
    // page size are no arguments of this call; the client adds them.
    addApiRow(
        "searchMemberships",
        apiCall([](PosApiClient &c) { return c.searchMemberships(3, "  +49 170&x  "); }), "GET",
        "/v2/pos/restaurants/3/memberships/search",
        object({{"q", "+49 170&x"}, {"status", "active"}, {"page", "1"}, {"page_size", "20"}}),
        noBody, KeyRule::None);
    // Three blanks trim down to an empty term. The request still goes out, with q present and
    // empty.
    addApiRow("searchMemberships blank",
              apiCall([](PosApiClient &c) { return c.searchMemberships(3, "   "); }), "GET",
              "/v2/pos/restaurants/3/memberships/search",
              object({{"q", ""}, {"status", "active"}, {"page", "1"}, {"page_size", "20"}}), noBody,
              KeyRule::None);
    // The order id travels in the body only, but the string beside the key rule contains both the
    // coupon 88 and the order 5.
    addApiRow("redeemMemberCoupon", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.redeemMemberCoupon(88, 5, key);
              }),
              "POST", "/v2/pos/member-coupons/88/redeem", none, object({{"order_id", 5}}),
              KeyRule::Caller, "member-coupon-redeem-88-5");
    // The caller cannot choose the reason; the client sends this fixed text.
    addApiRow("voidMemberCouponRedemption", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.voidMemberCouponRedemption(88, key);
              }),
              "POST", "/v2/pos/member-coupons/88/redemption/void", none,
              object({{"reason", "membership_changed_before_payment"}}), KeyRule::Caller,
              "member-coupon-void-88");
    // The string beside the key rule names the order and the membership, so it differs from the
    // next row, which concerns the same order.
    addApiRow("updateOrderMembership without approval",
              apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.updateOrderMembership(5, 31, "", key);
              }),
              "PUT", "/v2/pos/orders/5/membership", none, object({{"membership_id", 31}}),
              KeyRule::Caller, "order-membership-5-31");
    // Membership 0 is sent as a number and not dropped, unlike an empty approval token.
    addApiRow("updateOrderMembership approved", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.updateOrderMembership(5, 0, "a3", key);
              }),
              "PUT", "/v2/pos/orders/5/membership", none,
              object({{"membership_id", 0}, {"approval_token", "a3"}}), KeyRule::Caller,
              "order-membership-5-0");

    // Manager approvals.
    addApiRow("createApprovalToken bare", apiCall([](PosApiClient &c) {
                  // The zero amount, the empty strings and the empty context are left out, but
                  // target_id is sent even when it is 0. Only the three fields that identify the
                  // approval remain.
                  return c.createApprovalToken({.approvalType = "discount",
                                                .targetType = "order",
                                                .targetId = 0,
                                                .amountMinor = 0,
                                                .currency = "",
                                                .reason = "",
                                                .context = {}});
              }),
              "POST", "/v2/pos/approval-tokens", none,
              object({{"approval_type", "discount"}, {"target_type", "order"}, {"target_id", 0}}),
              KeyRule::New, "approval-create");
    // With all values set, each one gets its field, and the context goes in as a nested object.
    addApiRow("createApprovalToken full", apiCall([](PosApiClient &c) {
                  return c.createApprovalToken({.approvalType = "gift",
                                                .targetType = "order_item",
                                                .targetId = 17,
                                                .amountMinor = 450,
                                                .currency = "EUR",
                                                .reason = "birthday",
                                                .context = object({{"order_id", 5}})});
              }),
              "POST", "/v2/pos/approval-tokens", none,
              object({{"approval_type", "gift"},
                      {"target_type", "order_item"},
                      {"target_id", 17},
                      {"amount_minor", 450},
                      {"currency", "EUR"},
                      {"reason", "birthday"},
                      {"context", object({{"order_id", 5}})}}),
              KeyRule::New, "approval-create");
    // The approval carries the manager's token in place of the cashier's.
    QTest::newRow("approveApprovalToken")
        << apiCall([](PosApiClient &c) { return c.approveApprovalToken(70, "manager-7", "ok"); })
        << QByteArray("POST") << QString("/v2/pos/approval-tokens/70/approve") << none
        << QJsonValue(object({{"reason", "ok"}})) << KeyRule::New << QString("approval-approve")
        << HeaderRule::Terminal << QByteArray("manager-7");
    // Without a reason the body is an empty object and not absent. The manager's token is expected
    // just as in the row above.
    QTest::newRow("approveApprovalToken without reason")
        << apiCall([](PosApiClient &c) { return c.approveApprovalToken(70, "manager-7", ""); })
        << QByteArray("POST") << QString("/v2/pos/approval-tokens/70/approve") << none
        << QJsonValue(QJsonObject()) << KeyRule::New << QString("approval-approve")
        << HeaderRule::Terminal << QByteArray("manager-7");
}

// An empty manager token must still produce the staff header, with an empty value, instead of a
// request that lacks it.
void TestApiBenefits::approvalWithAnEmptyManagerTokenStillNamesIt()
{
    // The reply has to be registered before the call, because await() waits for the outcome of a
    // request to this route.
    m_runner.cloud().on("POST", "/v2/pos/approval-tokens/70/approve", FakeReply{});
    await(m_runner.client().approveApprovalToken(70, QString(), "ok"));

    // constFirst() needs a non-empty list, so it is read only after the awaited call has finished.
    const RecordedRequest request = m_runner.cloud().requests().constFirst();
    // Presence is checked on its own, so the test does not depend on what header() gives for a
    // header that is missing.
    QVERIFY(request.hasHeader("X-POS-Staff-Session-Token"));
    QCOMPARE(request.header("X-POS-Staff-Session-Token"), QByteArray());
}

// A carriage return and line feed end a header line, so the text after them would read as a
// separate header "X-Other: 1". The client has to throw before anything is sent.
void TestApiBenefits::approvalRefusesAManagerTokenWithControlCharacters()
{
    try {
        await(m_runner.client().approveApprovalToken(70, "manager\r\nX-Other: 1", ""));
        // Reached only when the call returns without throwing.
        QFAIL("the token was sent");
    } catch (const PosApiException &error) {
        // Status 0 marks an error raised without an HTTP response.
        QCOMPARE(error.statusCode(), 0);
        QCOMPARE(error.code(), QString("INVALID_HEADER_VALUE"));
        // "manager" is the start of the token passed in, so finding it in the message would mean
        // that the error text repeats the token.
        QVERIFY(!error.message().contains("manager"));
    }
    // Comes before the look at the list, so that the list counts as empty only once settled() has
    // returned true.
    QVERIFY(settled());
    QVERIFY(m_runner.cloud().requests().isEmpty());
}

// Supplies a main() with a QCoreApplication, which gives an event loop without a GUI. The moc file
// is included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestApiBenefits)
#include "tst_api_benefits.moc"
