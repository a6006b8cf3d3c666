// Payment methods, the fiscal policy, payments, settlement bills and refunds: the requests each
// operation sends.
#include "api/api_case_table.h"

#include <QTest>

using namespace quorvale;
using namespace quorvale::test;

// Pins down the requests PosApiClient makes while an order is paid: reading payment methods and
// the fiscal policy, taking payments, forming, merging and splitting bills, and refunding.
// Everything is table-driven: requests_data() lists calls with the request expected of them, and
// requests() has the runner carry out the current row. The rows work in pairs or threes where a
// value may be absent, zero or set, since those cases lead to different bodies.
class TestApiCheckout : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each row, so no row depends on an earlier one.
    void init() { m_runner.init(); }

    void requests_data();
    void requests() { m_runner.runCurrentRow(); }

private:
    ApiCaseRunner m_runner;
};

// The JSON values declared first serve both as arguments and as expected body parts, which shows
// that the client passes them on unchanged.
void TestApiCheckout::requests_data()
{
    // Defines the columns that the rows below fill, so it must precede them.
    addApiColumns();
    const QJsonObject none;
    // The lambdas capture this and the two arrays by value, because the calls run after this
    // function has returned.
    const QJsonObject recipient = object({{"type", "company"}, {"tax_id", "DE123"}});
    const QJsonArray groups{object({{"label", "A"}, {"order_item_ids", QJsonArray{1, 2}}})};
    const QJsonArray payers{object({{"label", "Ann"}, {"amount_minor", 1200}})};

    addApiRow("listPaymentMethods", apiCall([](PosApiClient &c) { return c.listPaymentMethods(); }),
              "GET", "/v2/pos/payment-methods", none, noBody, KeyRule::None);
    // A total of 0 is still sent as a parameter and not left out.
    addApiRow("getFiscalPolicy for nothing",
              apiCall([](PosApiClient &c) { return c.getFiscalPolicy(0); }), "GET",
              "/v2/pos/fiscal-policy", object({{"total_minor", "0"}}), noBody, KeyRule::None);
    // Query values are compared as strings, so the number 12345 is expected as "12345".
    addApiRow("getFiscalPolicy", apiCall([](PosApiClient &c) { return c.getFiscalPolicy(12345); }),
              "GET", "/v2/pos/fiscal-policy", object({{"total_minor", "12345"}}), noBody,
              KeyRule::None);

    // The bill id has no field of its own at the top level: the client wraps it in a single
    // allocation, which repeats the full amount of 1500. The received amount, recipient and payer
    // are not set and do not appear.
    addApiRow("createPayment plain", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.createPayment(
                      {.settlementBillId = 40, .paymentMethodId = 2, .amountMinor = 1500}, key);
              }),
              "POST", "/v2/pos/payment-transactions", none,
              object({{"payment_method_id", 2},
                      {"amount_minor", 1500},
                      {"allocations", QJsonArray{object({{"target_type", "settlement_bill"},
                                                         {"target_id", 40},
                                                         {"amount_minor", 1500}})}}}),
              KeyRule::Caller, "payment-create");
    // Shows the difference between zero and unset. A received amount of 0 is sent, whereas the row
    // above, which leaves it unset, has no such field. Payer 0 counts as no payer, so the
    // allocation stays as in the plain payment.
    addApiRow("createPayment with payer 0", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.createPayment({.settlementBillId = 40,
                                          .paymentMethodId = 2,
                                          .amountMinor = 1500,
                                          .receivedAmountMinor = 0,
                                          .payerId = 0},
                                         key);
              }),
              "POST", "/v2/pos/payment-transactions", none,
              object({{"payment_method_id", 2},
                      {"amount_minor", 1500},
                      {"received_amount_minor", 0},
                      {"allocations", QJsonArray{object({{"target_type", "settlement_bill"},
                                                         {"target_id", 40},
                                                         {"amount_minor", 1500}})}}}),
              KeyRule::Caller, "payment-create");
    // The payer id belongs inside the allocation, not beside it. The received 2000 exceeds the
    // amount by 500, and both figures are sent as given; the allocation covers 1500 and not 2000.
    addApiRow("createPayment for a payer", apiCallWithKey([recipient](PosApiClient &c, auto key) {
                  return c.createPayment({.settlementBillId = 40,
                                          .paymentMethodId = 1,
                                          .amountMinor = 1500,
                                          .receivedAmountMinor = 2000,
                                          .fiscalRecipient = recipient,
                                          .payerId = 9},
                                         key);
              }),
              "POST", "/v2/pos/payment-transactions", none,
              object({{"payment_method_id", 1},
                      {"amount_minor", 1500},
                      {"received_amount_minor", 2000},
                      {"fiscal_recipient", recipient},
                      {"allocations", QJsonArray{object({{"target_type", "settlement_bill"},
                                                         {"target_id", 40},
                                                         {"amount_minor", 1500},
                                                         {"settlement_bill_payer_id", 9}})}}}),
              KeyRule::Caller, "payment-create");

    // Party 0 means that no party is given, so table_session_party_id is left out.
    addApiRow("createSettlementBill for an order", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.createSettlementBill({5}, 0, key);
              }),
              "POST", "/v2/pos/settlement-bills", none, object({{"order_ids", QJsonArray{5}}}),
              KeyRule::Caller, "bill-create");
    // An empty list of orders is still sent as an empty array, next to the party id.
    addApiRow("createSettlementBill for a party", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.createSettlementBill({}, 19, key);
              }),
              "POST", "/v2/pos/settlement-bills", none,
              object({{"order_ids", QJsonArray()}, {"table_session_party_id", 19}}),
              KeyRule::Caller, "bill-create");
    addApiRow("getSettlementBill", apiCall([](PosApiClient &c) { return c.getSettlementBill(40); }),
              "GET", "/v2/pos/settlement-bills/40", none, noBody, KeyRule::None);
    // The bill that remains, 40, is in the path and the bills merged into it are in the body. The
    // client supplies the strategy and the reason itself.
    addApiRow("mergeSettlementBills", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.mergeSettlementBills(40, {41, 42}, key);
              }),
              "POST", "/v2/pos/settlement-bills/40/merge", none,
              object({{"source_bill_ids", QJsonArray{41, 42}},
                      {"merge_strategy", "merge"},
                      {"reason", "split_return_to_edit"}}),
              KeyRule::Caller, "bill-merge");
    // The mode and the groups are sent as the caller gives them. The groups array is the very one
    // used as argument.
    addApiRow("splitBillGroups", apiCallWithKey([groups](PosApiClient &c, auto key) {
                  return c.splitBillGroups(40, "by_item", groups, key);
              }),
              "POST", "/v2/pos/settlement-bills/40/split-groups", none,
              object({{"split_mode", "by_item"}, {"groups", groups}}), KeyRule::Caller,
              "bill-split-groups");
    // Unlike the split into groups this is a PUT, and the list is sent under "payers".
    addApiRow("replaceBillPayers", apiCallWithKey([payers](PosApiClient &c, auto key) {
                  return c.replaceBillPayers(40, "by_payer", payers, key);
              }),
              "PUT", "/v2/pos/settlement-bills/40/payers", none,
              object({{"split_mode", "by_payer"}, {"payers", payers}}), KeyRule::Caller,
              "bill-payers");
    // A POST without fields carries an empty JSON object, which is not the same expectation as
    // noBody. The caller supplies no key here, so a new one is expected.
    addApiRow("printGuestCheck", apiCall([](PosApiClient &c) { return c.printGuestCheck(40); }),
              "POST", "/v2/pos/settlement-bills/40/guest-check-prints", none, QJsonObject(),
              KeyRule::New, "guest-check-print");

    // Nothing is dropped: amount 0 and the empty reason both reach the service, which differs from
    // the optional fields of a payment.
    addApiRow("createRefund", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.createRefund(77, 0, "", key);
              }),
              "POST", "/v2/pos/payment-refunds", none,
              object({{"payment_transaction_id", 77}, {"amount_minor", 0}, {"reason", ""}}),
              KeyRule::Caller, "refund-create");
    // The refund id 12 appears in the path only; the string beside the key rule does not include
    // it.
    addApiRow("completeManualRefund", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.completeManualRefund(12, key);
              }),
              "POST", "/v2/pos/payment-refunds/12/complete", none, QJsonObject(), KeyRule::Caller,
              "refund-complete");
}

// The tests need an event loop but no GUI, which is what this main() provides.
QTEST_GUILESS_MAIN(TestApiCheckout)
#include "tst_api_checkout.moc"
