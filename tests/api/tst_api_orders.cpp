// Pairing, activation and sign-in, the menu catalog and tables, and orders: the requests each
// operation sends.
#include "api/api_case_table.h"
#include "support/settled.h"

#include <QTest>

using namespace quorvale;
using namespace quorvale::test;

// Covers the client's requests from setting up a terminal to working on orders, and how its errors
// reach the caller. The table in requests_data() describes successful calls, run one row at a time
// by the shared runner. A second table holds calls with unusable batch ids or keys, and its test
// expects an exception together with an untouched request list. The last test lets the fake cloud
// answer with an error and checks that the status and code come through. Pairing and activation
// are free functions that take a base URL, so their rows use apiCallOnBase instead of a client.
class TestApiOrders : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every row of both tables, which matters for refusedBeforeSending():
    // it expects an empty request list and so must not see requests from an earlier row.
    void init() { m_runner.init(); }

    void requests_data();
    // Called once per row of requests_data(), which Qt Test finds through the shared name.
    void requests() { m_runner.runCurrentRow(); }

    void refusedBeforeSending_data();
    // Has a table of its own, since a refused call has no method, path or body to compare.
    void refusedBeforeSending();

    void refusalOfTheServiceReachesTheCaller();

private:
    // Holds the client and the fake cloud that the single tests below also use directly.
    ApiCaseRunner m_runner;
};

// Rows that need a header rule other than the usual one are streamed by hand with newRow(); the
// rest go through addApiRow. Pairing and activation expect HeaderRule::NoTerminal and an empty
// token. In the pairing row the code " PAIR-1 " keeps its blanks, and the device label is not
// among the arguments.
void TestApiOrders::requests_data()
{
    // Must come first: a row can only be added once its columns exist.
    addApiColumns();
    const QJsonObject none;
    // One line of order items, used as argument and as expected value in several rows. The lambdas
    // copy it, because they run after this function has ended.
    const QJsonArray items{object({{"menu_item_id", 3}, {"quantity", 2}})};

    // Terminal and sign-in.
    QTest::newRow("pairPosTerminal")
        << apiCallOnBase(
               [](const QString &base, auto) { return pairPosTerminal(base, " PAIR-1 ", "1.4.0"); })
        << QByteArray("POST") << QString("/v2/pos/terminals/pair") << none
        << QJsonValue(object({{"pairing_code", " PAIR-1 "},
                              {"device_label", "pos-quillon"},
                              {"app_version", "1.4.0"}}))
        << KeyRule::New << QString("pair") << HeaderRule::NoTerminal << QByteArray();
    // The e-mail and the terminal name are trimmed, but the password keeps its blanks, since they
    // may be part of it: " pw " stays " pw ". Restaurant 0 means none and leaves restaurant_id out
    // of the body. The key comes from the caller even though no client object is involved.
    QTest::newRow("activatePosTerminalWithAccount without restaurant")
        << apiCallOnBase([](const QString &base, auto key) {
               return activatePosTerminalWithAccount(base, " ann@example.com ", " pw ",
                                                     " Front desk ", "pos-quillon", "1.4.0", 0,
                                                     key);
           })
        << QByteArray("POST") << QString("/v2/pos/terminals/activate-with-account") << none
        << QJsonValue(object({{"email", "ann@example.com"},
                              {"password", " pw "},
                              {"terminal_name", "Front desk"},
                              {"device_label", "pos-quillon"},
                              {"app_version", "1.4.0"}}))
        << KeyRule::Caller << QString("activate-terminal") << HeaderRule::NoTerminal
        << QByteArray();
    // With restaurant 9 the field is present; the rest of the body has the same fields as in the
    // row above.
    QTest::newRow("activatePosTerminalWithAccount for a restaurant")
        << apiCallOnBase([](const QString &base, auto key) {
               return activatePosTerminalWithAccount(base, "ann@example.com", "pw", "Bar",
                                                     "pos-quillon", "1.4.0", 9, key);
           })
        << QByteArray("POST") << QString("/v2/pos/terminals/activate-with-account") << none
        << QJsonValue(object({{"email", "ann@example.com"},
                              {"password", "pw"},
                              {"restaurant_id", 9},
                              {"terminal_name", "Bar"},
                              {"device_label", "pos-quillon"},
                              {"app_version", "1.4.0"}}))
        << KeyRule::Caller << QString("activate-terminal") << HeaderRule::NoTerminal
        << QByteArray();
    // The staff number is trimmed and put in upper case, so "  ab12 " is sent as "AB12". It goes
    // with the pin, and no password field is sent. No key is expected, although this is a POST.
    addApiRow("login with staff number", apiCall([](PosApiClient &c) {
                  return c.login("  ab12 ", "1234", "pos-quillon", "1.4.0");
              }),
              "POST", "/v2/pos/login", none,
              object({{"staff_no", "AB12"},
                      {"pin", "1234"},
                      {"device_label", "pos-quillon"},
                      {"app_version", "1.4.0"}}),
              KeyRule::None);
    // The same first argument can hold an e-mail address, which then goes into "email" with the
    // password given as the fifth argument. It is trimmed but keeps its case, unlike a staff
    // number, and the empty pin is not sent.
    addApiRow("login with e-mail", apiCall([](PosApiClient &c) {
                  return c.login(" Ann@Example.com ", "", "pos-quillon-approval", "1.4.0", "pw");
              }),
              "POST", "/v2/pos/login", none,
              object({{"email", "Ann@Example.com"},
                      {"password", "pw"},
                      {"device_label", "pos-quillon-approval"},
                      {"app_version", "1.4.0"}}),
              KeyRule::None);
    // The terminal id 42 in the path is no argument of the call, so it has to come from the client
    // that the runner sets up.
    addApiRow("getBootstrap", apiCall([](PosApiClient &c) { return c.getBootstrap(); }), "GET",
              "/v2/pos/terminals/42/bootstrap", none, noBody, KeyRule::None);
    addApiRow("getProfile", apiCall([](PosApiClient &c) { return c.getProfile(); }), "GET",
              "/v2/pos/profile", none, noBody, KeyRule::None);

    // Menu catalog and tables.
    addApiRow("listMenus without area",
              apiCall([](PosApiClient &c) { return c.listMenus(3, 0, "de", "dine_in"); }), "GET",
              "/v2/pos/restaurants/3/menus",
              object({{"order_type", "dine_in"}, {"lang_code", "de"}}), noBody, KeyRule::None);
    // Area 4 adds area_id to the query as a string. The row above passes 0 and expects no such
    // parameter.
    addApiRow("listMenus for an area",
              apiCall([](PosApiClient &c) { return c.listMenus(3, 4, "de", "dine_in"); }), "GET",
              "/v2/pos/restaurants/3/menus",
              object({{"order_type", "dine_in"}, {"lang_code", "de"}, {"area_id", "4"}}), noBody,
              KeyRule::None);
    // A negative area is treated like 0: with -1 no area_id is sent.
    addApiRow("getCatalogSnapshot", apiCall([](PosApiClient &c) {
                  return c.getCatalogSnapshot(3, -1, "en", "takeaway");
              }),
              "GET", "/v2/pos/restaurants/3/catalog-snapshot",
              object({{"order_type", "takeaway"}, {"lang_code", "en"}}), noBody, KeyRule::None);
    addApiRow("listTables", apiCall([](PosApiClient &c) { return c.listTables(3); }), "GET",
              "/v2/pos/restaurants/3/tables", none, noBody, KeyRule::None);
    // The call has no flag for the new state. It only ever reports the item as available again,
    // with a fixed reason.
    addApiRow("updateMenuItemAvailability", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.updateMenuItemAvailability(12, key);
              }),
              "PUT", "/v2/pos/menu-items/12/availability", none,
              object({{"is_sold_out", false}, {"reason", "stock_replenished"}}), KeyRule::Caller,
              "menu-item-availability-12");
    // The session to move is in the path and the target table in the body. The reason is filled in
    // by the client.
    addApiRow("moveTableSession", apiCall([](PosApiClient &c) { return c.moveTableSession(6, 8); }),
              "POST", "/v2/pos/table-sessions/6/move-table", none,
              object({{"target_table_id", 8}, {"reason", "pos_table_move"}}), KeyRule::New,
              "table-move");
    // Also takes its reason from the client, so the session id is all the caller gives.
    addApiRow("closeEmptyTableSession",
              apiCall([](PosApiClient &c) { return c.closeEmptyTableSession(6); }), "POST",
              "/v2/pos/table-sessions/6/close-empty", none, object({{"reason", "empty_session"}}),
              KeyRule::New, "table-close-empty");
    // Trigger and reason are the caller's own texts here and are sent unchanged.
    addApiRow("completeAndCloseTableParty with reason", apiCall([](PosApiClient &c) {
                  return c.completeAndCloseTableParty(2, "manual", "guests left");
              }),
              "POST", "/v2/pos/table-parties/2/complete-and-close", none,
              object({{"trigger", "manual"}, {"reason", "guests left"}}), KeyRule::New,
              "table-party-complete-close");
    // The two empty strings are handled differently: the trigger is sent as "", the reason is left
    // out.
    addApiRow("completeAndCloseTableParty without values",
              apiCall([](PosApiClient &c) { return c.completeAndCloseTableParty(2, "", ""); }),
              "POST", "/v2/pos/table-parties/2/complete-and-close", none, object({{"trigger", ""}}),
              KeyRule::New, "table-party-complete-close");

    // Orders.
    addApiRow("listOrders first page", apiCall([](PosApiClient &c) { return c.listOrders(1, 20); }),
              "GET", "/v2/pos/orders", object({{"page", "1"}, {"page_size", "20"}}), noBody,
              KeyRule::None);
    // Each filter given adds one parameter. Numbers and the flag become text, so 77 is expected as
    // "77" and true as "true". The row above gives no filters and expects just the two paging
    // parameters.
    addApiRow("listOrders filtered", apiCall([](PosApiClient &c) {
                  return c.listOrders(2, 50, "accepted", "unpaid", 77, true);
              }),
              "GET", "/v2/pos/orders",
              object({{"page", "2"},
                      {"page_size", "50"},
                      {"status", "accepted"},
                      {"payment_status", "unpaid"},
                      {"table_session_id", "77"},
                      {"pending_item_batches", "true"}}),
              noBody, KeyRule::None);
    addApiRow("getOrder", apiCall([](PosApiClient &c) { return c.getOrder(5); }), "GET",
              "/v2/pos/orders/5", none, noBody, KeyRule::None);
    // Fields that the caller leaves unset, such as the table or the membership, do not appear in
    // the body at all.
    addApiRow("createOrder takeaway", apiCallWithKey([items](PosApiClient &c, auto key) {
                  return c.createOrder({.orderType = "takeaway", .langCode = "en", .items = items},
                                       key);
              }),
              "POST", "/v2/pos/orders", none,
              object({{"order_type", "takeaway"}, {"lang_code", "en"}, {"items", items}}),
              KeyRule::Caller, "order-create");
    // Values that are set are sent even when empty or zero: the promotion code "", the session 0
    // and the guest count 0 are all expected. Together with the takeaway row this shows that being
    // set decides, not the value, so a test for zero in the client would break this row.
    addApiRow("createOrder at a table", apiCallWithKey([items](PosApiClient &c, auto key) {
                  return c.createOrder({.orderType = "dine_in",
                                        .langCode = "zh-Hant",
                                        .items = items,
                                        .membershipId = 31,
                                        .promotionCode = "",
                                        .tableId = 4,
                                        .tableSessionId = 0,
                                        .tableSessionPartyId = 19,
                                        .guestCount = 0},
                                       key);
              }),
              "POST", "/v2/pos/orders", none,
              object({{"order_type", "dine_in"},
                      {"lang_code", "zh-Hant"},
                      {"membership_id", 31},
                      {"promotion_code", ""},
                      {"table_id", 4},
                      {"table_session_id", 0},
                      {"table_session_party_id", 19},
                      {"guest_count", 0},
                      {"items", items}}),
              KeyRule::Caller, "order-create");
    // The coupon is passed beside the order but ends up in the same body as member_coupon_id. A
    // preview has its own path and does not post to /orders.
    addApiRow("previewOrder with coupon", apiCallWithKey([items](PosApiClient &c, auto key) {
                  return c.previewOrder({.orderType = "takeaway",
                                         .langCode = "en",
                                         .items = items,
                                         .promotionCode = "SUMMER"},
                                        88, key);
              }),
              "POST", "/v2/pos/order-previews", none,
              object({{"order_type", "takeaway"},
                      {"lang_code", "en"},
                      {"member_coupon_id", 88},
                      {"promotion_code", "SUMMER"},
                      {"items", items}}),
              KeyRule::Caller, "order-preview");
    // No coupon means no member_coupon_id. The items were never set, yet an empty array is
    // expected, so this field is present in either case.
    addApiRow("previewOrder without coupon", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.previewOrder({.orderType = "takeaway", .langCode = "en"}, {}, key);
              }),
              "POST", "/v2/pos/order-previews", none,
              object({{"order_type", "takeaway"}, {"lang_code", "en"}, {"items", QJsonArray()}}),
              KeyRule::Caller, "order-preview");
    // Only the items come from the caller; the client adds the reason.
    addApiRow("addOrderItems", apiCallWithKey([items](PosApiClient &c, auto key) {
                  return c.addOrderItems(5, items, key);
              }),
              "POST", "/v2/pos/orders/5/items", none,
              object({{"items", items}, {"reason", "pos_append"}}), KeyRule::Caller,
              "order-add-items");
    // No fields to send, so the body is an empty object. No key is passed in, and the row expects
    // a new one.
    addApiRow("acceptOrder", apiCall([](PosApiClient &c) { return c.acceptOrder(5); }), "POST",
              "/v2/pos/orders/5/accept", none, QJsonObject(), KeyRule::New, "order-accept");
    // Compare with the next row: the reason field exists only when there is a text to send.
    addApiRow("rejectOrder with reason",
              apiCall([](PosApiClient &c) { return c.rejectOrder(5, "kitchen closed"); }), "POST",
              "/v2/pos/orders/5/reject", none, object({{"reason", "kitchen closed"}}), KeyRule::New,
              "order-reject");
    // An empty reason leaves an empty object as the body. Rejecting an item batch, further down,
    // keeps the empty field instead.
    addApiRow("rejectOrder without reason",
              apiCall([](PosApiClient &c) { return c.rejectOrder(5, ""); }), "POST",
              "/v2/pos/orders/5/reject", none, QJsonObject(), KeyRule::New, "order-reject");
    // The same fixed text is expected in two fields, and the caller supplies neither.
    addApiRow("completeOrder", apiCall([](PosApiClient &c) { return c.completeOrder(5); }), "POST",
              "/v2/pos/orders/5/complete", none,
              object({{"reason", "customer_picked_up"},
                      {"fulfillment_confirmation", "customer_picked_up"}}),
              KeyRule::New, "order-complete");
    // The path ends in cancel-unpaid, and the client gives the reason. The last test in this class
    // uses the same route for a refusal by the service.
    addApiRow("cancelPendingPaymentOrder",
              apiCall([](PosApiClient &c) { return c.cancelPendingPaymentOrder(5); }), "POST",
              "/v2/pos/orders/5/cancel-unpaid", none,
              object({{"reason", "customer_left_without_payment"}}), KeyRule::New,
              "order-cancel-unpaid");
    // Letters, digits, a hyphen, a dot and an underscore are accepted in a batch id, which then
    // appears unchanged in the path and in the string beside the key rule. The refused ids are in
    // refusedBeforeSending_data().
    addApiRow("acceptOrderItemBatch",
              apiCall([](PosApiClient &c) { return c.acceptOrderItemBatch(5, "B-2.x_7"); }), "POST",
              "/v2/pos/orders/5/item-batches/B-2.x_7/accept", none, QJsonObject(), KeyRule::New,
              "order-item-batch-accept-B-2.x_7");
    // Here the empty reason is sent, unlike when a whole order is rejected.
    addApiRow("rejectOrderItemBatch without reason",
              apiCall([](PosApiClient &c) { return c.rejectOrderItemBatch(5, "b7", ""); }), "POST",
              "/v2/pos/orders/5/item-batches/b7/reject", none, object({{"reason", ""}}),
              KeyRule::New, "order-item-batch-reject-b7");
    // The token adds approval_token, while the empty reason text stays in the body as "".
    addApiRow("adjustOrderItems approved", apiCallWithKey([items](PosApiClient &c, auto key) {
                  return c.adjustOrderItems(5, items, "wrong_item", "", "appr-9", key);
              }),
              "POST", "/v2/pos/orders/5/item-adjustments", none,
              object({{"items", items},
                      {"reason_code", "wrong_item"},
                      {"reason_text", ""},
                      {"approval_token", "appr-9"}}),
              KeyRule::Caller, "order-item-adjust-5");
    // The opposite case: the reason text is filled and the empty token leaves its field out. The
    // string beside the key rule is the same in both rows, as it depends on the order id 5 and not
    // on the items.
    addApiRow("adjustOrderItems without approval",
              apiCallWithKey([items](PosApiClient &c, auto key) {
                  return c.adjustOrderItems(5, items, "wrong_item", "spilled", "", key);
              }),
              "POST", "/v2/pos/orders/5/item-adjustments", none,
              object({{"items", items}, {"reason_code", "wrong_item"}, {"reason_text", "spilled"}}),
              KeyRule::Caller, "order-item-adjust-5");
    // This path ends in the plural "prints", the one in the next row in the singular "print". The
    // service tells them apart by the exact path, so neither should be adapted to the other.
    addApiRow("printOrderConfirmation",
              apiCall([](PosApiClient &c) { return c.printOrderConfirmation(5); }), "POST",
              "/v2/pos/orders/5/confirmation-prints", none, QJsonObject(), KeyRule::New,
              "order-confirmation-print");
    // Prints for the same order as the row above but through a separate route and with a different
    // string beside the key rule.
    addApiRow("printPaymentConfirmation",
              apiCall([](PosApiClient &c) { return c.printPaymentConfirmation(5); }), "POST",
              "/v2/pos/orders/5/payment-confirmation-print", none, QJsonObject(), KeyRule::New,
              "payment-confirmation-print");
    addApiRow("reprintReceipt", apiCall([](PosApiClient &c) { return c.reprintReceipt(5); }),
              "POST", "/v2/pos/orders/5/receipt-reprints", none, QJsonObject(), KeyRule::New,
              "receipt-reprint");
    // The string beside the key rule contains the call id 14, whereas the print rows above leave
    // the order id out of theirs.
    addApiRow("resolveWaiterCall", apiCall([](PosApiClient &c) { return c.resolveWaiterCall(14); }),
              "POST", "/v2/pos/waiter-calls/14/resolve", none, QJsonObject(), KeyRule::New,
              "waiter-call-resolve-14");
}

// A row holds just a call and the error code expected from it. The nine batch ids are tried with
// both accept and reject, which gives 18 rows, and the activation key adds one more.
void TestApiOrders::refusedBeforeSending_data()
{
    // The column names must match the names used by QFETCH in refusedBeforeSending().
    QTest::addColumn<ApiCall>("call");
    QTest::addColumn<QString>("code");

    const QString invalidId = QStringLiteral("INVALID_ID");
    // These ids go into the URL path, where they could change its meaning: "b/7" would add a
    // segment, "." and ".." are path steps, and "b%2F7" holds an already encoded slash. A dot is
    // refused only as the whole id here, since "B-2.x_7" is accepted in the other table. The last
    // entry consists of 129 plain letters, so only its length can be the cause.
    const QList<std::pair<const char *, QString>> unsafeBatchIds{
        {"empty", QString()},
        {"space", "b 7"},
        {"slash", "b/7"},
        {"dot", "."},
        {"parent", ".."},
        {"percent", "b%2F7"},
        {"line break", "b\r\nX-Other: 1"},
        {"non-ASCII", QString::fromUtf8("b\u00e97")},
        {"too long", QString(129, QLatin1Char('b'))},
    };
    // Accept and reject both put the id into their path, so each id is tried with both.
    for (const auto &[label, batchId] : unsafeBatchIds) {
        // addRow() formats the row name like printf, which keeps the names of the two rows for one
        // id distinct. The lambda copies batchId, because the list it refers to is gone by the
        // time the call runs.
        QTest::addRow("accept batch: %s", label)
            << apiCall([batchId](PosApiClient &c) { return c.acceptOrderItemBatch(5, batchId); })
            << invalidId;
        QTest::addRow("reject batch: %s", label) << apiCall([batchId](PosApiClient &c) {
            return c.rejectOrderItemBatch(5, batchId, "x");
        }) << invalidId;
    }
    // The key offered by the runner is ignored, and the row passes its own. A line break in it
    // would end the header line early, so the expected code concerns the header value and not an
    // id.
    QTest::newRow("activation key with a line break")
        << apiCallOnBase([](const QString &base, auto) {
               return activatePosTerminalWithAccount(base, "a@b.c", "pw", "Bar", "pos-quillon",
                                                     "1.4.0", 0, "key\r\nX-Other: 1");
           })
        << QString("INVALID_HEADER_VALUE");
}

// Shared by both kinds of refusal; the row supplies the call and the code.
void TestApiOrders::refusedBeforeSending()
{
    QFETCH(ApiCall, call);
    QFETCH(QString, code);

    try {
        // The call gets both the client and the base URL, as some rows use one and some the other.
        // No key is handed in.
        await(call.run(m_runner.client(), m_runner.cloud().baseUrl(), std::nullopt));
        // A call that returns normally ends the test here, so the checks after the catch block run
        // only after a refusal.
        QFAIL("the request was not refused");
    } catch (const PosApiException &error) {
        // Status 0 means that no HTTP response was involved. The check on the transport failure
        // below separates a refusal by the client from a failed connection, which could have no
        // status either.
        QCOMPARE(error.statusCode(), 0);
        QCOMPARE(error.code(), code);
        QCOMPARE(error.transportFailure(), PosTransportFailure::none);
    }
    // The exception alone does not prove that nothing was sent, so the request list is checked
    // too, after settled() has returned true.
    QVERIFY(settled());
    QVERIFY(m_runner.cloud().requests().isEmpty());
}

// The counterpart of the refusals above: the request does go out, and the error comes from the
// answer.
void TestApiOrders::refusalOfTheServiceReachesTheCaller()
{
    // The error reply must be in place before the call is made. Its method and path have to match
    // those of cancelPendingPaymentOrder for order 5.
    m_runner.cloud().on("POST", "/v2/pos/orders/5/cancel-unpaid",
                        FakeReply::error(409, "ORDER_CANCELLATION_NOT_ALLOWED", "paid already"));
    try {
        await(m_runner.client().cancelPendingPaymentOrder(5));
        QFAIL("the refusal was not reported");
    } catch (const PosApiException &error) {
        // The HTTP status and the service's own code must both arrive unchanged, so that a caller
        // can tell this refusal from the client's own errors with status 0.
        QCOMPARE(error.statusCode(), 409);
        QCOMPARE(error.code(), QString("ORDER_CANCELLATION_NOT_ALLOWED"));
    }
}

// Creates the application object that the awaited network calls need for their event loop, without
// a GUI.
QTEST_GUILESS_MAIN(TestApiOrders)
#include "tst_api_orders.moc"
