// Shifts, the cash drawer, bank-transfer review, realtime, print-job leases and printer
// settings: the requests each operation sends.
#include "api/api_case_table.h"

#include <QTest>

using namespace quorvale;
using namespace quorvale::test;

// A table of client calls drives most of this class: requests_data() pairs each call with the
// method, path, query, body and key rule it must produce, and requests() has the runner play one
// row at a time. The two proof tests stand outside the table because they check the bytes handed
// back and not just the request sent. All of them go through the same m_runner, which supplies the
// client and the fake cloud it talks to.
class TestApiShiftsPrinting : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each table row and before each plain test, so the runner is set up
    // again for every case.
    void init() { m_runner.init(); }

    void requests_data();
    // Runs once per row of requests_data(); the runner fetches the row itself, so a new case needs
    // a new row and no code here.
    void requests() { m_runner.runCurrentRow(); }

    void proofImageIsRawBytesAcceptingImages();
    void emptyProofGivesNoBytes();

private:
    ApiCaseRunner m_runner;
};

// Each row gives a name, the call, then the expected method, path, query, body, key rule and key
// label. In the body column noBody and an empty QJsonObject() are different expectations: the GET
// rows use the first, while a POST with nothing to say uses the second.
void TestApiShiftsPrinting::requests_data()
{
    // The columns must exist before the first row is added, as Qt Test matches row values to
    // columns by position and type.
    addApiColumns();
    const QJsonObject none;
    // Lambdas that use this array capture it by value. The rows are played after this function has
    // returned, so a reference to a local would dangle by then.
    const QJsonArray summaries{object({{"payment_method_id", 1}, {"amount_minor", 900}})};
    // Shared by the start and complete rows, so its three values must stay equal to the "exec-1",
    // "tok" and 2 that those calls pass.
    const QJsonObject fullLease = object(
        {{"executor_instance_id", "exec-1"}, {"claim_token", "tok"}, {"claim_generation", 2}});

    // Shifts and the cash drawer.
    addApiRow("getCurrentShift", apiCall([](PosApiClient &c) { return c.getCurrentShift(); }),
              "GET", "/v2/pos/shifts/current", none, noBody, KeyRule::None);
    addApiRow("getShiftXReport", apiCall([](PosApiClient &c) { return c.getShiftXReport(); }),
              "GET", "/v2/pos/shifts/current/x-report", none, noBody, KeyRule::None);
    addApiRow("getShiftOpeningPreview",
              apiCall([](PosApiClient &c) { return c.getShiftOpeningPreview(); }), "GET",
              "/v2/pos/shifts/opening-preview", none, noBody, KeyRule::None);
    // The cash amount goes out as the integer given, 5000, with no conversion from minor units,
    // and the summaries are passed through unchanged.
    addApiRow("openShift",
              apiCall([summaries](PosApiClient &c) { return c.openShift(5000, summaries); }),
              "POST", "/v2/pos/shifts", none,
              object({{"opening_cash_minor", 5000}, {"opening_payment_summaries", summaries}}),
              KeyRule::New, "shift-open");
    // Zero cash is a real opening amount and is still sent, while an empty summaries list drops
    // its field from the body altogether.
    addApiRow("openShift without summaries",
              apiCall([](PosApiClient &c) { return c.openShift(0, {}); }), "POST", "/v2/pos/shifts",
              none, object({{"opening_cash_minor", 0}}), KeyRule::New, "shift-open");
    // Closing differs from opening: the same empty list is sent here as [] and not left out, so
    // the two calls can't share one rule for empty summaries.
    addApiRow("closeShift with no summaries",
              apiCall([](PosApiClient &c) { return c.closeShift(9, 4200, {}); }), "POST",
              "/v2/pos/shifts/9/close", none,
              object({{"counted_cash_minor", 4200}, {"payment_summaries", QJsonArray()}}),
              KeyRule::New, "shift-close");
    // With an empty reason and the last two arguments defaulted, the body shrinks to the event
    // type alone. The amount is absent, not sent as 0.
    addApiRow("createCashDrawerEvent defaults",
              apiCall([](PosApiClient &c) { return c.createCashDrawerEvent("no_sale", ""); }),
              "POST", "/v2/pos/cash-drawer-events", none, object({{"event_type", "no_sale"}}),
              KeyRule::New, "cash-drawer");
    // A negative amount must arrive as -250 with its sign, so the field can't be made to depend on
    // the amount being above zero.
    addApiRow("createCashDrawerEvent negative amount", apiCall([](PosApiClient &c) {
                  return c.createCashDrawerEvent("pay_out", "float", -250, "appr-1");
              }),
              "POST", "/v2/pos/cash-drawer-events", none,
              object({{"event_type", "pay_out"},
                      {"amount_minor", -250},
                      {"reason", "float"},
                      {"approval_token", "appr-1"}}),
              KeyRule::New, "cash-drawer");

    // Bank-transfer review.
    addApiRow("getManualTransferSummary",
              apiCall([](PosApiClient &c) { return c.getManualTransferSummary(); }), "GET",
              "/v2/pos/terminals/manual-transfer-summary", none, noBody, KeyRule::None);
    // Filters made of spaces count as no filter: neither q nor status appears. The page and page
    // size are still sent, as the strings "1" and "100".
    addApiRow("listManualTransferRequests blank filters",
              apiCall([](PosApiClient &c) { return c.listManualTransferRequests("   ", " "); }),
              "GET", "/v2/pos/terminals/manual-transfer-requests",
              object({{"page", "1"}, {"page_size", "100"}}), noBody, KeyRule::None);
    // The first argument becomes q and the second status, each trimmed at the ends only: "
    // a+b&c=d% #1 " gives "a+b&c=d% #1". The inner +, &, =, % and # have a meaning in a URL, so
    // without escaping the text would be cut short or split into further parameters.
    addApiRow(
        "listManualTransferRequests trimmed filters", apiCall([](PosApiClient &c) {
            return c.listManualTransferRequests(" a+b&c=d% #1 ", " pending ");
        }),
        "GET", "/v2/pos/terminals/manual-transfer-requests",
        object({{"page", "1"}, {"page_size", "100"}, {"status", "pending"}, {"q", "a+b&c=d% #1"}}),
        noBody, KeyRule::None);
    addApiRow("getManualTransferRequest",
              apiCall([](PosApiClient &c) { return c.getManualTransferRequest(7); }), "GET",
              "/v2/pos/terminals/manual-transfer-requests/7", none, noBody, KeyRule::None);
    // The transfer is named by the path, so the body is an empty object. The id is also part of
    // the key label, which keeps the label for transfer 7 apart from that of another transfer.
    addApiRow("reviewManualTransfer",
              apiCall([](PosApiClient &c) { return c.reviewManualTransfer(7); }), "POST",
              "/v2/pos/terminals/manual-transfer-requests/7/review", none, QJsonObject(),
              KeyRule::New, "manual-transfer-review-7");
    // Unlike review and reject, confirming takes its idempotency key from the caller, so a
    // repeated attempt can carry the same key as the first.
    addApiRow("confirmManualTransfer", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.confirmManualTransfer(7, key);
              }),
              "POST", "/v2/pos/terminals/manual-transfer-requests/7/confirm", none, QJsonObject(),
              KeyRule::Caller, "manual-transfer-confirm-7");
    // The reason is trimmed before sending: "  no money  " goes out as "no money".
    addApiRow("rejectManualTransfer",
              apiCall([](PosApiClient &c) { return c.rejectManualTransfer(7, "  no money  "); }),
              "POST", "/v2/pos/terminals/manual-transfer-requests/7/reject", none,
              object({{"reason", "no money"}}), KeyRule::New, "manual-transfer-reject-7");

    // Realtime.
    addApiRow("createRealtimeToken",
              apiCall([](PosApiClient &c) { return c.createRealtimeToken(); }), "POST",
              "/v2/pos/realtime-tokens", none, QJsonObject(), KeyRule::None);
    // Written with newRow because it needs HeaderRule::NoTerminal, which the addApiRow calls here
    // don't pass. The values must therefore follow the column order exactly. The event list is
    // asked for with the realtime token in the query, and that token holds +, / and =, so it has
    // to be escaped there to come through whole.
    QTest::newRow("listRealtimeEvents")
        << apiCall([](PosApiClient &c) { return c.listRealtimeEvents("rt+token/=", 120); })
        << QByteArray("GET") << QString("/v2/pos/realtime/events")
        << object({{"token", "rt+token/="}, {"after_id", "120"}, {"limit", "100"}}) << noBody
        << KeyRule::None << QString() << HeaderRule::NoTerminal << QByteArray();
    // The token travels in the query and the event id in the body, as a number: 55. The id also
    // ends the key label, so acknowledging another event uses another label.
    addApiRow("ackRealtimeEvent",
              apiCall([](PosApiClient &c) { return c.ackRealtimeEvent(55, "rt+token/="); }), "POST",
              "/v2/pos/realtime/events/ack", object({{"token", "rt+token/="}}),
              object({{"event_id", 55}}), KeyRule::New, "realtime-ack-55");

    // Print-job leases.
    addApiRow("claimPrintJob", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.claimPrintJob("exec-1", QList<qint64>{3, 5}, key);
              }),
              "POST", "/v2/pos/print-jobs/claim", none,
              object({{"executor_instance_id", "exec-1"}, {"ready_printer_ids", QJsonArray{3, 5}}}),
              KeyRule::Caller, "print-job-claim");
    // An empty list is sent as []. It must stay distinct from the next row, where the caller gives
    // no list at all.
    addApiRow("claimPrintJob with no ready printers", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.claimPrintJob("exec-1", QList<qint64>{}, key);
              }),
              "POST", "/v2/pos/print-jobs/claim", none,
              object({{"executor_instance_id", "exec-1"}, {"ready_printer_ids", QJsonArray()}}),
              KeyRule::Caller, "print-job-claim");
    // std::nullopt leaves ready_printer_ids out of the body. Treating an empty list in the same
    // way would merge two requests that the client keeps apart.
    addApiRow("claimPrintJob without printer ids", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.claimPrintJob("exec-1", std::nullopt, key);
              }),
              "POST", "/v2/pos/print-jobs/claim", none,
              object({{"executor_instance_id", "exec-1"}}), KeyRule::Caller, "print-job-claim");
    addApiRow("startPrintJob", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.startPrintJob(11, "exec-1", "tok", 2, key);
              }),
              "POST", "/v2/pos/print-jobs/11/start", none, fullLease, KeyRule::Caller,
              "print-job-start-11");
    // Starting a job sends all three lease fields whatever they hold, so empty strings and
    // generation 0 appear in the body as they are.
    addApiRow("startPrintJob empty lease", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.startPrintJob(11, "", "", 0, key);
              }),
              "POST", "/v2/pos/print-jobs/11/start", none,
              object({{"executor_instance_id", ""}, {"claim_token", ""}, {"claim_generation", 0}}),
              KeyRule::Caller, "print-job-start-11");
    addApiRow("completePrintJob", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.completePrintJob(11, "exec-1", "tok", 2, key);
              }),
              "POST", "/v2/pos/print-jobs/11/complete", none, fullLease, KeyRule::Caller,
              "print-job-complete-11");
    // Completing a job drops what is empty: with token "" and generation 0 the executor id is all
    // that remains. This is the opposite of startPrintJob, which sends the same values.
    addApiRow("completePrintJob without token", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.completePrintJob(11, "exec-1", "", 0, key);
              }),
              "POST", "/v2/pos/print-jobs/11/complete", none,
              object({{"executor_instance_id", "exec-1"}}), KeyRule::Caller,
              "print-job-complete-11");
    // A generation of -1 is left out just as 0 is, and with the executor id empty too the body
    // becomes an empty object, still sent as JSON.
    addApiRow("completePrintJob without lease", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.completePrintJob(11, "", "", -1, key);
              }),
              "POST", "/v2/pos/print-jobs/11/complete", none, QJsonObject(), KeyRule::Caller,
              "print-job-complete-11");
    // The error text and the two retry flags stand beside the lease. The flags have different
    // values here, true and false, so that swapping them would fail the row.
    addApiRow("failPrintJob", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.failPrintJob(11, "exec-1", "tok", 2, "paper out", true, false, key);
              }),
              "POST", "/v2/pos/print-jobs/11/fail", none,
              object({{"error_message", "paper out"},
                      {"retry", true},
                      {"safe_to_retry", false},
                      {"executor_instance_id", "exec-1"},
                      {"claim_token", "tok"},
                      {"claim_generation", 2}}),
              KeyRule::Caller, "print-job-fail-11");
    // The lease fields vanish when empty, but the error text and both flags stay even as "" and
    // false.
    addApiRow("failPrintJob without lease", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.failPrintJob(11, "", "", 0, "", false, false, key);
              }),
              "POST", "/v2/pos/print-jobs/11/fail", none,
              object({{"error_message", ""}, {"retry", false}, {"safe_to_retry", false}}),
              KeyRule::Caller, "print-job-fail-11");
    // Deferring follows the startPrintJob rule and not the failPrintJob one: every field is sent,
    // the empty ones included.
    addApiRow("deferPrintJob empty values", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.deferPrintJob(11, "", "", 0, "", "", "", key);
              }),
              "POST", "/v2/pos/print-jobs/11/defer", none,
              object({{"executor_instance_id", ""},
                      {"claim_token", ""},
                      {"claim_generation", 0},
                      {"failure_stage", ""},
                      {"failure_code", ""},
                      {"error_message", ""}}),
              KeyRule::Caller, "print-job-defer-11");
    // Each text argument has its own value, so an argument that landed in the wrong field would
    // show up.
    addApiRow("deferPrintJob", apiCallWithKey([](PosApiClient &c, auto key) {
                  return c.deferPrintJob(11, "exec-1", "tok", 2, "connect", "offline", "down", key);
              }),
              "POST", "/v2/pos/print-jobs/11/defer", none,
              object({{"executor_instance_id", "exec-1"},
                      {"claim_token", "tok"},
                      {"claim_generation", 2},
                      {"failure_stage", "connect"},
                      {"failure_code", "offline"},
                      {"error_message", "down"}}),
              KeyRule::Caller, "print-job-defer-11");

    // Printers and receipt settings.
    const QJsonArray bindings{object({{"printer_id", 8}, {"terminal_id", 42}})};
    addApiRow("getPrinters", apiCall([](PosApiClient &c) { return c.getPrinters(3); }), "GET",
              "/v2/pos/restaurants/3/printers", none, noBody, KeyRule::None);
    // The array is wrapped in an object under "items", not sent as the top level of the body.
    addApiRow("savePrinterBindings",
              apiCall([bindings](PosApiClient &c) { return c.savePrinterBindings(3, bindings); }),
              "PUT", "/v2/pos/restaurants/3/printers/bindings", none, object({{"items", bindings}}),
              KeyRule::New, "printer-bindings-save");
    // An expected owner of 0 is sent and not treated as missing. Both ids are in the path,
    // restaurant 3 and then printer 8, while the key label carries the printer id.
    addApiRow("takeOverPrinterBinding",
              apiCall([](PosApiClient &c) { return c.takeOverPrinterBinding(3, 8, 0); }), "POST",
              "/v2/pos/restaurants/3/printers/8/binding-takeovers", none,
              object({{"expected_owner_terminal_id", 0}}), KeyRule::New,
              "printer-binding-takeover-8");
    addApiRow("getReceiptSettings",
              apiCall([](PosApiClient &c) { return c.getReceiptSettings(3); }), "GET",
              "/v2/pos/restaurants/3/print-settings", none, noBody, KeyRule::None);
    // The footer is trimmed at both ends, so "  Thank you  " goes out as "Thank you".
    addApiRow("saveReceiptSettings with refund route", apiCall([](PosApiClient &c) {
                  return c.saveReceiptSettings(3, true, "  Thank you  ", true);
              }),
              "PUT", "/v2/pos/restaurants/3/print-settings", none,
              object({{"footer_enabled", true},
                      {"footer_text", "Thank you"},
                      {"ensure_refund_receipt_route", true}}),
              KeyRule::New, "receipt-settings-save");
    // Without the fourth argument the refund field is absent. A blank footer is trimmed to "" and
    // still sent, unlike the blank list filters above, which are dropped.
    addApiRow("saveReceiptSettings without refund route",
              apiCall([](PosApiClient &c) { return c.saveReceiptSettings(3, false, "   "); }),
              "PUT", "/v2/pos/restaurants/3/print-settings", none,
              object({{"footer_enabled", false}, {"footer_text", ""}}), KeyRule::New,
              "receipt-settings-save");
}

void TestApiShiftsPrinting::proofImageIsRawBytesAcceptingImages()
{
    // The length is given because the data holds a zero byte at index 8, where a constructor that
    // looks for the end of the string would stop. The 20 bytes are the 19 written out plus the
    // literal's closing zero. The tail looks like broken JSON, so a client that tried to parse the
    // reply or treat it as text would not return it intact.
    const QByteArray png("\x89PNG\r\n\x1a\n\x00\x01{not json", 20);
    FakeReply reply;
    reply.body = png;
    reply.contentType = "image/png";
    m_runner.cloud().on("GET", "/v2/pos/terminals/manual-transfer-requests/7/proofs/3", reply);

    const QByteArray bytes = await(m_runner.client().getManualTransferProof(7, 3));

    QCOMPARE(bytes, png);
    // The comparison above leaves the test when it fails, so a request has been recorded by the
    // time the first one is taken.
    const RecordedRequest request = m_runner.cloud().requests().constFirst();
    QCOMPARE(request.header("Accept"), QByteArray("image/*"));
    QCOMPARE(request.header("X-Terminal-Id"), testTerminalId().toUtf8());
    QCOMPARE(request.header("X-Terminal-Token"), testTerminalToken().toUtf8());
    QCOMPARE(request.header("X-POS-Staff-Session-Token"), testStaffToken().toUtf8());
    // This is a plain read, so it carries no idempotency key, though it still has the terminal and
    // staff headers checked above.
    QVERIFY(!request.hasHeader("Idempotency-Key"));
}

// An empty reply body is a valid result and comes back as an empty array. The content type is left
// at the fake reply's default here.
void TestApiShiftsPrinting::emptyProofGivesNoBytes()
{
    FakeReply reply;
    reply.body.clear();
    m_runner.cloud().on("GET", "/v2/pos/terminals/manual-transfer-requests/7/proofs/3", reply);

    QVERIFY(await(m_runner.client().getManualTransferProof(7, 3)).isEmpty());
}

// These tests need an event loop but no window, so they run under QCoreApplication and work
// without a display.
QTEST_GUILESS_MAIN(TestApiShiftsPrinting)
#include "tst_api_shifts_printing.moc"
