// Manager approval (the service, the dialog's state and view, the price-change adapter), voids
// and reductions of submitted lines with their form, and the item split policy; against a
// scripted loopback cloud and the demo restaurant with its printer.
#include "cashier/cashier_demo_device.h"
#include "cashier/cashier_order_rig.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_cashier.h"
#include "demo/demo_checkout.h"
#include "features/cashier/application/cashier_discount_policy_text.h"
#include "features/cashier/presentation/manager_approval_dialog_state.h"
#include "features/cashier/presentation/order_item_adjustment_dialog_state.h"
#include "features/cashier/presentation/order_item_adjustment_flow.h"
#include "features/shifts/application/shift_controller.h"
#include "shared/presentation/pos_qml_harness.h"
#include "shared/time/pos_time_formatter.h"
#include "support/escpos_reader.h"
#include "support/fake_printer.h"
#include "support/settled.h"

#include <QtQml/QQmlExtensionPlugin>

// The plugin is linked statically into this executable, so its QML module has to be imported by
// name here. The views opened through the harness take their types from it. The macro has to stand
// at file scope, outside the namespaces.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

// QtTest stores data columns as QVariant, so each project type used in addColumn and QFETCH has to
// be known to the metatype system. The declarations must sit at global scope and before the first
// use of the type. A new column type in a _data slot needs its own line here unless it is already
// registered.
Q_DECLARE_METATYPE(quorvale::test::FakeReply)
Q_DECLARE_METATYPE(quorvale::CashierBenefitApprovalRequest)
Q_DECLARE_METATYPE(std::optional<quorvale::SoldOutMode>)
Q_DECLARE_METATYPE(quorvale::CashierStatePatch)

namespace {

// The star in the routes below stands for the id in the path. One script entry therefore answers
// for any id, and tests that care about the id compare the recorded request's path instead.
const QString createApprovalRoute = QStringLiteral("/v2/pos/approval-tokens");
const QString approveRoute = QStringLiteral("/v2/pos/approval-tokens/*/approve");
const QString loginRoute = QStringLiteral("/v2/pos/login");
const QString adjustRoute = QStringLiteral("/v2/pos/orders/*/item-adjustments");

// The approval side of a scripted service: request 5 ("AP-5"), M200's side session, a token.
struct ApprovalCloud {
    // Members are destroyed in reverse order, so the service and the client drop their references
    // before the loopback server goes. Keep the cloud first when adding members.
    FakeCloud cloud;
    std::shared_ptr<PosApiClient> client;
    std::shared_ptr<ManagerApprovalService> service;

    // Listening has to come first, because the client is built from the server's base URL. The
    // replies scripted here are the successful path. A test calls on() again for the same route to
    // replace one of them before it makes its own calls.
    ApprovalCloud()
    {
        if (!cloud.listen())
            qFatal("no loopback port");
        client = PosApiClient::forBaseUrl(cloud.baseUrl(), "7", "terminal-token", "staff-token");
        service = std::make_shared<ManagerApprovalService>(client);
        cloud.on("POST", createApprovalRoute,
            FakeReply::json({ { "approval", QJsonObject { { "id", 5 }, { "approval_no", "AP-5" } } } },
                201));
        // The script judges the PIN alone and ignores the staff number, so a test that cares which
        // manager signed in has to check staff_no in the recorded request.
        cloud.on("POST", loginRoute, [](const RecordedRequest &request) {
            return request.json().value("pin").toString() == u"135790"
                ? FakeReply::json({ { "staff_session_token", "manager-session" } })
                : FakeReply::error(401, "INVALID_CREDENTIALS", "Staff number or PIN is wrong.");
        });
        cloud.on("POST", approveRoute, FakeReply::json({ { "approval_token", "approved-5" } }));
    }
};

// Amount, currency and context are left at their defaults. The reason comes back as the body of
// the approve call and the title as the dialog's subtitle, so changing either breaks assertions in
// dialogKeysAndChecks.
ManagerApprovalPrompt voidPrompt()
{
    ManagerApprovalPrompt prompt;
    prompt.approvalType = QStringLiteral("order_item_void");
    prompt.reason = QStringLiteral("Guest cancelled");
    prompt.targetId = 21;
    prompt.targetType = QStringLiteral("order_item");
    prompt.title = QStringLiteral("Void");
    return prompt;
}

// A task without a value, as one the harness can wait for.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    // The wrapped task is a by-value parameter and so lives in this coroutine's frame. It stays
    // alive while suspended, even when the caller passed a temporary.
    co_await std::move(task);
    co_return true;
}

void typePin(ManagerApprovalDialogState &state, const QString &digits)
{
    // The digits go through pressKey one at a time, so the dialog's own length limit applies just
    // as it does to taps. Digits already typed stay and count toward that limit.
    for (const QChar digit : digits)
        state.pressKey(QString(digit));
}

// An order with one line of three noodles at 4.00 each.
QJsonObject threeNoodles(qint64 quantity = 3, const QJsonObject &more = {})
{
    QJsonObject order = orderJson(2, more);
    // The line total follows the quantity, so 2 gives 800. A quantity of 0 gives an empty items
    // array, which is the order as the service would answer after its last line was voided.
    order.insert("items",
        quantity > 0 ? QJsonArray { QJsonObject { { "id", 21 }, { "menu_item_id", 55 },
                           { "menu_id", 1 }, { "category_id", 2 }, { "name", "Noodles" },
                           { "quantity", quantity }, { "unit_price_minor", 400 },
                           { "total_minor", 400 * quantity } } }
                     : QJsonArray());
    return order;
}

// The reason text is fixed whatever the reason code, so a sold-out request built here still says
// "Guest cancelled". No sold-out mark is set; tests that want one, or a void, change the returned
// request.
OrderItemAdjustmentRequest reduceBy(int delta,
    OrderItemAdjustmentReason reason = OrderItemAdjustmentReason::customerCancel)
{
    OrderItemAdjustmentRequest request;
    request.action = OrderItemAdjustmentAction::reduceQuantity;
    request.quantityDelta = delta;
    request.reason = reason;
    request.reasonText = QStringLiteral("Guest cancelled");
    return request;
}

// Without a server total the form has to work from the unit price of 400 and the quantity. The
// clock is fixed at 12:00 UTC, which together with the Shanghai zone and the 04:00 cutover makes
// the sold-out end time predictable.
std::unique_ptr<OrderItemAdjustmentDialogState> formFor(int quantity,
    OrderItemAdjustmentAction action,
    std::optional<qint64> serverTotal = std::nullopt)
{
    OrderItemAdjustmentDialogInput input;
    input.line.id = QStringLiteral("submitted-21");
    input.line.name = QStringLiteral("Noodles");
    input.line.quantity = quantity;
    input.line.unitPriceMinor = 400;
    input.line.serverTotalMinor = serverTotal;
    input.line.submitted = true;
    input.currency = QStringLiteral("EUR");
    input.langCode = QStringLiteral("en");
    input.action = action;
    input.timezone = QStringLiteral("Asia/Shanghai");
    input.businessDayCutoverTime = QStringLiteral("04:00");
    return std::make_unique<OrderItemAdjustmentDialogState>(
        input, [] { return QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC); });
}

// Reads the paper anew at each call, one entry per connection that delivered bytes. Connections
// that carried nothing are skipped, so a position in the list is not a connection number.
QStringList tickets(const FakePrinter &printer)
{
    QStringList out;
    for (int i = 0; i < printer.connectionCount(); ++i) {
        const QByteArray bytes = printer.received(i);
        if (!bytes.isEmpty())
            out.append(EscPosReader::readText(bytes));
    }
    return out;
}

} // namespace

// QtTest runs initTestCase first and then the private slots in the order they are declared. A slot
// named with _data fills the table for its namesake, which then runs once per row. The slots share
// nothing through members but the two folders below, so a new test should build its own rig.
class TestCashierApproval : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Approval service.
    void createBodyLeavesOutWhatIsEmpty();
    void approveSignsTheManagerInBeside();
    void approveFailures_data();
    void approveFailures();
    void selfApproval_data();
    void selfApproval();

    // Approval dialog.
    void dialogKeysAndChecks();
    void dialogEndsForASignedOutCashier();
    void dialogView();
    void benefitPrompt_data();
    void benefitPrompt();

    // Item adjustment.
    void reducingThreeByOne();
    void voidingTheOnlyLine();
    void unknownOutcome();
    void soldOutMarks_data();
    void soldOutMarks();
    void restoringADish();
    void attemptEndsWithTheSession();
    void splitPolicy_data();
    void splitPolicy();

    // Adjustment form.
    void formQuantitiesAndAmounts();
    void formReasonsAndNote();
    void adjustmentBlockedByMoney_data();
    void adjustmentBlockedByMoney();
    void blockedNoticeView();

    // Against the demo restaurant.
    void demoVoidApprovedByTheManagerPrints();
    void demoVoidAfterAPaymentStartedIsRefusedFirst_data();
    void demoVoidAfterAPaymentStartedIsRefusedFirst();

private:
    // QTemporaryDir deletes its folder when destroyed. As members these two last for the whole
    // run; as locals of initTestCase they would be gone before the first test used them.
    QTemporaryDir m_home;
    QTemporaryDir m_settingsDir;
};

void TestCashierApproval::initTestCase()
{
    // With the process zone at UTC, conversions to local time give the same result on any machine.
    // The environment is set before any test creates a controller or a date. If a check fails in
    // here, QtTest skips the test functions.
    qputenv("TZ", "UTC");
    // Queue, caches and printer settings of this run live in folders of its own.
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toLocal8Bit());
    prepareSessionTests(m_settingsDir);
}

void TestCashierApproval::createBodyLeavesOutWhatIsEmpty()
{
    ApprovalCloud rig;
    // An answer without "approval" is accepted and read as a default request, not reported as a
    // failure. The dialog has to treat such a request as one it cannot confirm.
    rig.cloud.on("POST", createApprovalRoute, FakeReply::json({}, 201));
    // Zero amount, empty context, empty currency and empty reason disappear from the body, while
    // target_id is sent even when it is 0. The comparison covers the whole object, so an extra key
    // with an empty value would fail it.
    const ManagerApprovalRequest bare = await(rig.service->createRequest(
        0, QStringLiteral("cash_drawer_open"), {}, {}, {}, 0, QStringLiteral("cash_drawer")));
    QCOMPARE(bare, ManagerApprovalRequest {});
    QCOMPARE(rig.cloud.requests("POST", createApprovalRoute).value(0).json(),
        QJsonObject({ { "approval_type", "cash_drawer_open" }, { "target_type", "cash_drawer" },
            { "target_id", 0 } }));

    // A fractional id is cut toward zero and not rounded: 7.9 becomes 7.
    rig.cloud.on("POST", createApprovalRoute,
        FakeReply::json(
            { { "approval", QJsonObject { { "id", 7.9 }, { "approval_no", "AP-7" } } } }, 201));
    const ManagerApprovalRequest full = await(rig.service->createRequest(500,
        QStringLiteral("gift_override"), QJsonObject { { "operation", "gift" } },
        QStringLiteral("EUR"), QStringLiteral("Birthday"), 21, QStringLiteral("order_item")));
    QCOMPARE(full.id, 7);
    QCOMPARE(full.approvalNo, QStringLiteral("AP-7"));
    // Both creations went to the same route, so the second one is at index 1. With every argument
    // filled in, the context is passed through unchanged, and the request goes out under the
    // cashier's session with an idempotency key of its own prefix.
    const RecordedRequest sent = rig.cloud.requests("POST", createApprovalRoute).value(1);
    QCOMPARE(sent.json().value("context").toObject(), QJsonObject({ { "operation", "gift" } }));
    QCOMPARE(sent.json().value("amount_minor").toInteger(), 500);
    QCOMPARE(sent.header("X-POS-Staff-Session-Token"), QByteArray("staff-token"));
    QVERIFY(sent.header("Idempotency-Key").startsWith("pos-approval-create-"));
}

void TestCashierApproval::approveSignsTheManagerInBeside()
{
    ApprovalCloud rig;
    // The staff number is entered with blanks and in lower case, and the login must carry it
    // trimmed and in capitals: " m200 " becomes "M200". The empty reason leads to an empty approve
    // body further down.
    const QString token = await(rig.service->approve(5, "135790", QString(), " m200 "));
    QCOMPARE(token, QStringLiteral("approved-5"));
    const RecordedRequest login = rig.cloud.requests("POST", loginRoute).value(0);
    QCOMPARE(login.json().value("staff_no").toString(), QStringLiteral("M200"));
    QCOMPARE(login.json().value("device_label").toString(), QStringLiteral("pos-quillon-approval"));
    QVERIFY(!login.hasHeader("Idempotency-Key"));
    const RecordedRequest approve = rig.cloud.requests("POST", approveRoute).value(0);
    // Request id 5 fills the star of the route. Approving is a second call, made after the
    // sign-in, because it needs the session token which that sign-in returned.
    QCOMPARE(approve.path, QStringLiteral("/v2/pos/approval-tokens/5/approve"));
    // The manager's side session approves; the cashier's stays as it was.
    QCOMPARE(approve.header("X-POS-Staff-Session-Token"), QByteArray("manager-session"));
    QCOMPARE(approve.json(), QJsonObject());
    QVERIFY(approve.header("Idempotency-Key").startsWith("pos-approval-approve-"));
    // The sign-in went out under the cashier's session, which stays the client's.
    QCOMPARE(login.header("X-POS-Staff-Session-Token"), QByteArray("staff-token"));
}

// Each row replaces the reply of one step and leaves the other step successful. Status 0 marks a
// failure found in the answer itself: the HTTP call succeeded, but the token it should have
// carried was absent, so the service supplies its own code. HTTP errors keep the status and code
// of the reply.
void TestCashierApproval::approveFailures_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    // Tells which step failed. When the sign-in fails the approve call must not go out, so the
    // count is 0; when approval itself fails it was sent exactly once, without a retry.
    QTest::addColumn<int>("approveCalls");
    QTest::newRow("sign-in without session") << loginRoute << FakeReply::json({}) << 0
                                             << "APPROVAL_LOGIN_FAILED" << 0;
    QTest::newRow("wrong PIN") << loginRoute
                               << FakeReply::error(401, "INVALID_CREDENTIALS", "Wrong PIN.") << 401
                               << "INVALID_CREDENTIALS" << 0;
    QTest::newRow("approval without token") << approveRoute << FakeReply::json({}) << 0
                                            << "APPROVAL_TOKEN_MISSING" << 1;
    QTest::newRow("not a manager") << approveRoute
                                   << FakeReply::error(403, "PERMISSION_DENIED", "No.") << 403
                                   << "PERMISSION_DENIED" << 1;
}

void TestCashierApproval::approveFailures()
{
    QFETCH(QString, route);
    QFETCH(FakeReply, reply);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(int, approveCalls);
    ApprovalCloud rig;
    rig.cloud.on("POST", route, reply);
    try {
        await(rig.service->approve(5, "135790", "why", "M200"));
        // Reached only if approve() returned normally, which would mean a missing token was passed
        // on as an approval.
        QFAIL("approved without a token");
    } catch (const ManagerApprovalFailure &failure) {
        QCOMPARE(failure.status(), status);
        QCOMPARE(failure.code(), code);
        // The failure's text can end up in a log or on the screen, so it must not contain the PIN
        // that was typed.
        QVERIFY(!QString::fromUtf8(failure.what()).contains("135790"));
    }
    QCOMPARE(rig.cloud.requests("POST", approveRoute).size(), approveCalls);
}

// The comparison ignores case and surrounding blanks, so " c100 " matches C100. An empty value on
// either side is not a match, even when both are empty: a missing number must be handled as
// missing input and not as an attempt to approve oneself.
void TestCashierApproval::selfApproval_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("signedIn");
    QTest::addColumn<bool>("self");
    QTest::newRow("case and blanks") << " c100 " << "C100" << true;
    QTest::newRow("another") << "M200" << "C100" << false;
    QTest::newRow("nothing entered") << "" << "C100" << false;
    QTest::newRow("nobody signed in") << "C100" << "" << false;
    QTest::newRow("both empty") << "" << "" << false;
}

void TestCashierApproval::selfApproval()
{
    QFETCH(QString, entered);
    QFETCH(QString, signedIn);
    QFETCH(bool, self);
    QCOMPARE(isSelfApprovalAttempt(entered, signedIn), self);
}

void TestCashierApproval::dialogKeysAndChecks()
{
    ApprovalCloud rig;
    // The callback holds a reference to this counter, so the counter is declared before the state
    // and outlives it. It counts how often the dialog reports the cashier's own session as ended.
    int unauthorized = 0;
    ManagerApprovalDialogState state(
        rig.service, QStringLiteral("C100"), voidPrompt(), [&] { ++unauthorized; });
    state.setLangCode(QStringLiteral("en"));
    // There is no request id yet, so there is nothing a manager could approve. Confirming becomes
    // possible once createRequest() has delivered an id, and the approval number then joins the
    // title in the subtitle.
    QVERIFY(!state.canConfirm());
    QCOMPARE(state.subtitle(), QStringLiteral("Void"));
    await(state.createRequest());
    QCOMPARE(state.requestId(), 5);
    QCOMPARE(state.subtitle(), QStringLiteral("Void · AP-5"));
    QVERIFY(state.canConfirm());

    // A seventh digit is ignored; backspace on an empty PIN changes nothing.
    typePin(state, QStringLiteral("1357901"));
    QCOMPARE(state.pinLength(), 6);
    // Eight presses for six digits: the last two meet an empty PIN and must leave the length at 0.
    for (int i = 0; i < 8; ++i)
        state.pressKey(QStringLiteral("back"));
    QCOMPARE(state.pinLength(), 0);

    // Five digits, then the cashier's own number: nothing is sent.
    state.acceptStaffNumber(QStringLiteral("M200"));
    // Five digits are one short, so approve() stops at its own input check before any request.
    // That check leaves the typed digits in place, which the next step builds on.
    typePin(state, QStringLiteral("13579"));
    await(state.approve());
    QCOMPARE(state.errorText(), posT("en", "approval.input_required"));
    state.acceptStaffNumber(QStringLiteral(" c100 "));
    // The sixth digit completes the PIN kept from the step before. With the input now complete,
    // the cashier's own number is the one thing left that can stop the approval.
    typePin(state, QStringLiteral("0"));
    await(state.approve());
    QCOMPARE(state.errorText(), posT("en", "approval.self_blocked"));
    QCOMPARE(rig.cloud.requests("POST", loginRoute).size(), 0);

    // A wrong PIN: typed again, the number stays, the cashier stays signed in.
    state.acceptStaffNumber(QStringLiteral("M200"));
    // The refusal for the cashier's own number keeps the PIN, so it has to be cleared by hand.
    // Otherwise the six zeros would be ignored as digits beyond the sixth, and the correct PIN
    // would be sent.
    for (int i = 0; i < 6; ++i)
        state.pressKey(QStringLiteral("back"));
    typePin(state, QStringLiteral("000000"));
    await(state.approve());
    QCOMPARE(state.errorText(), posT("en", "approval.invalid_credentials"));
    // A PIN the service refuses is cleared by the dialog itself, so the next typePin() starts from
    // nothing without backspaces.
    QCOMPARE(state.pinLength(), 0);
    QCOMPARE(state.staffNo(), QStringLiteral("M200"));
    QVERIFY(!state.processing());
    // This 401 answers the manager's sign-in and says nothing about the cashier's session, so the
    // callback must not run. A 401 on creating the request is the opposite case.
    QCOMPARE(unauthorized, 0);

    typePin(state, QStringLiteral("135790"));
    // The second try reuses request 5, which was created once at the start. A wrong PIN does not
    // use up the request.
    await(state.approve());
    QVERIFY(!state.isOpen());
    QCOMPARE(state.result(), std::optional<QVariant>(QStringLiteral("approved-5")));
    QCOMPARE(rig.cloud.requests("POST", approveRoute).value(0).json(),
        QJsonObject({ { "reason", "Guest cancelled" } }));

    // Without a REST client approval is unavailable from the start.
    ManagerApprovalDialogState alone(nullptr, QStringLiteral("C100"), voidPrompt());
    alone.setLangCode(QStringLiteral("en"));
    await(alone.createRequest());
    QCOMPARE(alone.errorText(), posT("en", "approval.terminal_unavailable"));
    QVERIFY(!alone.canConfirm());
}

void TestCashierApproval::dialogEndsForASignedOutCashier()
{
    ApprovalCloud rig;
    // Creating the request runs under the cashier's session, so a 401 here does mean that session
    // is over. The callback runs once and the dialog closes without a result, which callers read
    // as not approved.
    rig.cloud.on("POST", createApprovalRoute, FakeReply::error(401, "UNAUTHORIZED", "Expired."));
    int unauthorized = 0;
    ManagerApprovalDialogState state(
        rig.service, QStringLiteral("C100"), voidPrompt(), [&] { ++unauthorized; });
    await(state.createRequest());
    QCOMPARE(unauthorized, 1);
    QVERIFY(!state.isOpen());
    QCOMPARE(state.result(), std::nullopt);

    // Any other refusal leaves the dialog open with the service's message. No id was received, so
    // confirming stays impossible and the cashier can only leave the dialog.
    rig.cloud.on("POST", createApprovalRoute, FakeReply::error(422, "VALIDATION_ERROR", "Bad."));
    ManagerApprovalDialogState refused(rig.service, QStringLiteral("C100"), voidPrompt());
    refused.setLangCode(QStringLiteral("en"));
    await(refused.createRequest());
    QVERIFY(refused.isOpen());
    QCOMPARE(refused.errorText(), QStringLiteral("Bad."));
    QVERIFY(!refused.canConfirm());
}

void TestCashierApproval::dialogView()
{
    PosQmlHarness harness;
    QVERIFY(harness.isReady());
    await(harness.scope().read(cashierControllerProvider).setLanguage("en"));

    // Nobody signed in: the dialog says so and confirming stays impossible.
    auto alone = startTask(requestManagerApproval(harness.anchor(), voidPrompt()));
    // The request was started and not awaited, because it ends only when somebody answers the
    // dialog. Waiting for it here would block the very clicks that finish it.
    QTRY_VERIFY(harness.isOpen("manager-approval-dialog"));
    QTRY_COMPARE(harness.item("manager-approval-error")->property("text").toString(),
        posT("en", "approval.terminal_unavailable"));
    QVERIFY(!harness.item("manager-approval-confirm")->isEnabled());
    QVERIFY(harness.click("manager-approval-cancel"));
    QTRY_VERIFY(alone->done());
    QCOMPARE(*alone->value, std::nullopt);
    // The closed dialog has to be gone before the next one opens. Both carry the same object name,
    // and a lookup could otherwise find the old one.
    QTRY_VERIFY(!harness.object("manager-approval-dialog"));

    // Signed in as C100: a manager types her number and PIN on the dialog's own keys.
    ApprovalCloud rig;
    // The override's factory captures its own share of the service, so the service stays alive for
    // as long as the harness may call the factory.
    const std::shared_ptr<ManagerApprovalService> service = rig.service;
    harness.scope().override(managerApprovalServiceProvider, [service](Scope &) {
        return std::make_unique<std::shared_ptr<ManagerApprovalService>>(service);
    });
    // The dialog takes the cashier's number from this state for the self-approval check. Only the
    // staff number is filled in; the rest of the session keeps its defaults.
    harness.scope().override(posSessionStateProvider, [](Scope &) {
        auto state = std::make_unique<PosSessionState>();
        state->staffNo = QStringLiteral("C100");
        return state;
    });
    auto pending = startTask(requestManagerApproval(harness.anchor(), voidPrompt()));
    QTRY_VERIFY(harness.isOpen("manager-approval-dialog"));
    QTRY_VERIFY(harness.item("manager-approval-confirm")->isEnabled());
    // The first six keys form the PIN the scripted login accepts, and the seventh must be dropped.
    // Were "4" to push a digit out instead, the approval at the end would fail.
    for (const char *key : { "1", "3", "5", "7", "9", "0", "4" })
        QVERIFY(harness.click(QStringLiteral("manager-approval-key-") + key));
    auto *state = qobject_cast<ManagerApprovalDialogState *>(
        harness.object("manager-approval-dialog")->property("session").value<QObject *>());
    QVERIFY(state);
    QCOMPARE(state->pinLength(), 6);

    QVERIFY(harness.click("manager-approval-staff-number"));
    QTRY_VERIFY(harness.isOpen("pos-staff-number-keyboard"));
    // Typed in lower case and expected in capitals, so the number is normalised on its way from
    // the keyboard to the state.
    harness.type("c100");
    QVERIFY(harness.click("pos-staff-number-keyboard-done"));
    QTRY_COMPARE(state->staffNo(), QStringLiteral("C100"));
    // The keyboard's popup is gone before the next tap.
    QTRY_VERIFY(!harness.object("pos-staff-number-keyboard"));
    QVERIFY(harness.click("manager-approval-confirm"));
    QTRY_COMPARE(harness.item("manager-approval-error")->property("text").toString(),
        posT("en", "approval.self_blocked"));
    QCOMPARE(rig.cloud.requests("POST", loginRoute).size(), 0);

    // The PIN typed earlier is still there, because the self-approval refusal keeps it. Changing
    // the number is therefore enough for the next confirm to succeed.
    state->acceptStaffNumber(QStringLiteral("M200"));
    QVERIFY(harness.click("manager-approval-confirm"));
    QTRY_VERIFY(pending->done());
    QCOMPARE(*pending->value, std::optional<QString>(QStringLiteral("approved-5")));
    POS_VERIFY_NO_WARNINGS();
}

// The later rows are copies of earlier ones with a few fields changed, so an edit to "discount"
// reaches all of them. "override" says whether the prompt brings its own button labels,
// "explained" whether it states the exceeded limit.
void TestCashierApproval::benefitPrompt_data()
{
    QTest::addColumn<CashierBenefitApprovalRequest>("request");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("override");
    QTest::addColumn<bool>("explained");

    CashierDiscountPolicy policy;
    policy.restaurantId = 101;
    policy.currency = QStringLiteral("EUR");
    policy.maxDiscountAmountMinor = 500;
    policy.canDiscount = true;
    CashierBenefitApprovalRequest discount;
    discount.operation = CashierBenefitOperation::orderDiscount;
    discount.approvalType = QStringLiteral("discount_override");
    discount.targetType = QStringLiteral("order");
    discount.targetId = 9;
    discount.amountMinor = 1200;
    discount.currency = QStringLiteral("EUR");
    discount.reason = QStringLiteral("Regular");
    // The requested 1200 is more than the policy's 500. The prompt builds its explanation from
    // this value alone, so the rows that reset it expect an empty text.
    discount.limitExceeded
        = CashierDiscountLimitExceeded { QStringLiteral("discount_amount"), policy, 1200 };
    QTest::newRow("discount beyond the limit") << discount << "cashier.discount" << true << true;
    CashierBenefitApprovalRequest unexplained = discount;
    unexplained.limitExceeded.reset();
    unexplained.operation = CashierBenefitOperation::itemDiscount;
    QTest::newRow("item discount, no limit named")
        << unexplained << "cashier.discount" << true << false;
    // Still a discount by operation, but of a different approval type, so the buttons keep their
    // usual labels.
    CashierBenefitApprovalRequest other = unexplained;
    other.approvalType = QStringLiteral("price_override");
    QTest::newRow("another approval type") << other << "cashier.discount" << false << false;
    // The copy keeps the approval type discount_override and changes the operation. It still
    // expects no special labels, so the type alone is not enough: the labels need a discount
    // operation as well.
    CashierBenefitApprovalRequest gift = discount;
    gift.operation = CashierBenefitOperation::gift;
    gift.limitExceeded.reset();
    QTest::newRow("gift") << gift << "cashier.gift" << false << false;
}

void TestCashierApproval::benefitPrompt()
{
    QFETCH(CashierBenefitApprovalRequest, request);
    QFETCH(QString, title);
    QFETCH(bool, override);
    QFETCH(bool, explained);
    const QString lang = QStringLiteral("es");
    const ManagerApprovalPrompt prompt = cashierBenefitApprovalPrompt(request, lang);
    QCOMPARE(prompt.title, posT(lang, title));
    QCOMPARE(prompt.approvalType, request.approvalType);
    QCOMPARE(prompt.targetId, request.targetId);
    QCOMPARE(prompt.amountMinor, request.amountMinor);
    QCOMPARE(prompt.approvalContext,
        QJsonObject({ { "operation", cashierBenefitOperationName(request.operation) },
            { "amount_minor", request.amountMinor }, { "currency", "EUR" } }));
    // An absent label leaves the wording to the dialog. Both labels come together or not at all.
    QCOMPARE(prompt.cancelLabel.has_value(), override);
    QCOMPARE(prompt.confirmLabel.has_value(), override);
    if (override) {
        QCOMPARE(*prompt.cancelLabel, posT(lang, "discount_policy.modify"));
        QCOMPARE(*prompt.confirmLabel, posT(lang, "discount_policy.request_approval"));
    }
    // limitExceeded is empty in the rows that expect no explanation. The conditional dereferences
    // it only for the row that has one.
    QCOMPARE(prompt.explanation,
        explained ? discountPolicyLimitMessage(lang, *request.limitExceeded) : QString());
}

void TestCashierApproval::reducingThreeByOne()
{
    Rig rig;
    rig.signIn();
    rig.load(threeNoodles());
    rig.cloud.on("POST", adjustRoute, FakeReply::json(threeNoodles(2)));
    // Signing in and loading may already have read the tables, so the count is taken just before
    // the adjustment. The later comparison then shows exactly one more read caused by it.
    const qsizetype tableReads = rig.cloud.requests("GET", tablesRoute).size();
    // The line is copied, because the adjustment replaces the ticket's lines while it runs.
    const TicketLine line = rig.state().lines.first();
    await(rig.adjustment().adjustSubmittedLine(QString(), line, reduceBy(1)));

    const RecordedRequest sent = rig.cloud.requests("POST", adjustRoute).value(0);
    QCOMPARE(sent.path, QStringLiteral("/v2/pos/orders/2/item-adjustments"));
    // The reason appears twice, on the item and on the whole request. An empty approval token
    // leaves no approval_token key at all, which comparing the full object proves.
    QCOMPARE(sent.json(),
        QJsonObject({ { "items",
                          QJsonArray { QJsonObject { { "order_item_id", 21 },
                              { "action_type", "reduce_quantity" }, { "quantity_delta", 1 },
                              { "reason_code", "customer_cancel" },
                              { "reason_text", "Guest cancelled" },
                              { "mark_menu_item_sold_out", false } } } },
            { "reason_code", "customer_cancel" }, { "reason_text", "Guest cancelled" } }));
    // The key names order 2 and order item 21, followed by a part of its own. Retries of the same
    // attempt have to reuse it, as unknownOutcome checks.
    QVERIFY(sent.header("Idempotency-Key").startsWith("pos-order-item-adjust-2-21-"));
    QCOMPARE(rig.state().lines.size(), 1);
    QCOMPARE(rig.state().lines.first().quantity, 2);
    QVERIFY(!rig.state().submitting);
    QCOMPARE(rig.state().submitError, QString());
    QCOMPARE(rig.printDispatches, 1);
    QCOMPARE(rig.cloud.requests("GET", tablesRoute).size(), tableReads + 1);
    QCOMPARE(rig.adjustment().attempt(), std::nullopt);

    // The void ticket did not print: the adjustment stands, the cashier is told.
    rig.printResult.claimed = 1;
    // One print job claimed and one failed. By then the service has changed the order, so the
    // ticket must show the new quantity of 1 along with the message; printing trouble does not
    // roll an adjustment back.
    rig.printResult.queueResult.failed = 1;
    rig.cloud.on("POST", adjustRoute, FakeReply::json(threeNoodles(1)));
    await(rig.adjustment().adjustSubmittedLine(QString(), rig.state().lines.first(), reduceBy(1)));
    QCOMPARE(rig.state().lines.first().quantity, 1);
    QCOMPARE(rig.state().submitError, rig.text("ticket.adjust_print_queued"));
}

void TestCashierApproval::voidingTheOnlyLine()
{
    Rig rig;
    rig.signIn();
    rig.load(threeNoodles(1));
    rig.cloud.on("POST", adjustRoute, FakeReply::json(threeNoodles(0)));
    // The delta stays 1, which is the line's whole quantity.
    OrderItemAdjustmentRequest voiding = reduceBy(1);
    voiding.action = OrderItemAdjustmentAction::voidItem;
    await(rig.adjustment().adjustSubmittedLine(
        QStringLiteral("tok"), rig.state().lines.first(), voiding));
    QVERIFY(rig.state().lines.isEmpty());
    QCOMPARE(rig.state().selectedLineId, std::nullopt);
    // The order stays loaded even without lines, so the ticket still refers to order 2 and has no
    // selected line.
    QCOMPARE(rig.state().appendOrderId, 2);
    QCOMPARE(rig.cloud.requests("POST", adjustRoute).value(0).json().value("approval_token"),
        QJsonValue(QStringLiteral("tok")));

    // A refusal closes the attempt and says why; 401 signs out.
    rig.load(threeNoodles(1));
    // A 403 is a definite answer: the adjustment was not made, so nothing has to be kept for a
    // retry. The line stays on the ticket, which is why the next call can take lines.first()
    // again.
    rig.cloud.on("POST", adjustRoute, FakeReply::error(403, "APPROVAL_TOKEN_REQUIRED", "No."));
    await(rig.adjustment().adjustSubmittedLine(QString(), rig.state().lines.first(), voiding));
    QCOMPARE(rig.state().submitError, rig.text("ticket.adjust_manager_required"));
    QCOMPARE(rig.adjustment().attempt(), std::nullopt);
    rig.cloud.on("POST", adjustRoute, FakeReply::error(401, "UNAUTHORIZED", "Expired."));
    await(rig.adjustment().adjustSubmittedLine(QString(), rig.state().lines.first(), voiding));
    // One sign-out after both refusals, so the 403 before did not count as the end of the session.
    QCOMPARE(rig.unauthorized, 1);
    QVERIFY(!rig.state().submitting);
}

void TestCashierApproval::unknownOutcome()
{
    Rig rig;
    rig.signIn();
    rig.load(threeNoodles());
    const TicketLine line = rig.state().lines.first();
    // A 503 leaves open whether the service carried the change out. The controller reads the order
    // again to find out, and the scripted order still has three noodles, so the question remains
    // unanswered.
    rig.cloud.on("POST", adjustRoute, FakeReply::error(503, "UNAVAILABLE", "Busy."));

    // Not confirmed by the re-read: the attempt stays with its key and first token.
    await(rig.adjustment().adjustSubmittedLine(QStringLiteral("tok-1"), line, reduceBy(1)));
    QCOMPARE(rig.state().submitError, QStringLiteral("Busy."));
    QVERIFY(!rig.state().submitting);
    QVERIFY(rig.adjustment().attempt());
    QCOMPARE(rig.printDispatches, 0);
    // The same line and the same delta count as the same attempt, even though no token is passed
    // this time. It goes out with the stored key and "tok-1". With the same key the service can
    // recognise a repeat instead of reducing the line twice.
    await(rig.adjustment().adjustSubmittedLine(QString(), line, reduceBy(1)));
    const QList<RecordedRequest> sent = rig.cloud.requests("POST", adjustRoute);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[1].header("Idempotency-Key"), sent[0].header("Idempotency-Key"));
    QCOMPARE(sent[1].json().value("approval_token").toString(), QStringLiteral("tok-1"));

    // Another adjustment waits until this one is settled.
    await(rig.adjustment().adjustSubmittedLine(QString(), line, reduceBy(2)));
    // A delta of 2 is a different adjustment. It is turned away before anything is sent, so the
    // number of posts stays at 2 and the open attempt keeps its key.
    QCOMPARE(rig.state().submitError, rig.text("error.network"));
    QCOMPARE(rig.cloud.requests("POST", adjustRoute).size(), 2);

    // The re-read shows it done: applied and printed, no error.
    rig.serveOrder(threeNoodles(2));
    // The adjust route is still scripted to answer 503, so success can come only from the order
    // read again. It now has two noodles, which is 3 minus the delta of 1, and the attempt is
    // closed.
    await(rig.adjustment().adjustSubmittedLine(QString(), line, reduceBy(1)));
    QCOMPARE(rig.state().submitError, QString());
    QCOMPARE(rig.state().lines.first().quantity, 2);
    // The ticket is printed once for the whole attempt, at the moment it is confirmed and not at
    // each try.
    QCOMPARE(rig.printDispatches, 1);
    QCOMPARE(rig.adjustment().attempt(), std::nullopt);
}

void TestCashierApproval::soldOutMarks_data()
{
    QTest::addColumn<std::optional<SoldOutMode>>("mode");
    // A default QJsonValue is JSON null, so the first row's answer carries a null for
    // availability_changes, while the second carries an empty array. In both cases the service
    // names no dish, and the mark has to come from the request.
    QTest::addColumn<QJsonValue>("changes");
    QTest::addColumn<QString>("storedMode");
    QTest::addColumn<QDateTime>("until");
    // At 12:00 UTC it is 20:00 in Shanghai: the next 04:00 there is 20:00 UTC the same day.
    QTest::newRow("business day, marked here")
        << std::optional(SoldOutMode::businessDay) << QJsonValue() << "business_day"
        << QDateTime(QDate(2026, 3, 1), QTime(20, 0), Qt::UTC);
    // A manual mark has no end time. The invalid QDateTime stands for that in the column.
    QTest::newRow("manual, marked here")
        << std::optional(SoldOutMode::manual) << QJsonValue(QJsonArray()) << "manual"
        << QDateTime();
    // The service gives 03:00 UTC on 2 March, where the local calculation would give 20:00 UTC on
    // 1 March. The different times show which of the two was stored.
    QTest::newRow("the service's word")
        << std::optional(SoldOutMode::businessDay)
        << QJsonValue(QJsonArray { QJsonObject { { "menu_item_id", 55 }, { "is_sold_out", true },
               { "sold_out_mode", "business_day" },
               { "sold_out_until", "2026-03-02T03:00:00Z" } } })
        << "business_day" << QDateTime(QDate(2026, 3, 2), QTime(3, 0), Qt::UTC);
}

void TestCashierApproval::soldOutMarks()
{
    QFETCH(std::optional<SoldOutMode>, mode);
    QFETCH(QJsonValue, changes);
    QFETCH(QString, storedMode);
    QFETCH(QDateTime, until);
    Rig rig;
    // The zone and the clock feed the calculated end of the sold-out mark, so both are fixed
    // before the adjustment runs.
    rig.timezone = QStringLiteral("Asia/Shanghai");
    rig.now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    rig.signIn();
    rig.load(threeNoodles());
    QJsonObject answer = threeNoodles(2);
    if (!changes.isUndefined())
        answer.insert("availability_changes", changes);
    rig.cloud.on("POST", adjustRoute, FakeReply::json(answer));
    // The requested mode is passed on even where the service's answer then decides the stored
    // values.
    OrderItemAdjustmentRequest request = reduceBy(1, OrderItemAdjustmentReason::soldOut);
    request.markMenuItemSoldOut = true;
    request.soldOutMode = mode;
    await(rig.adjustment().adjustSubmittedLine(QString(), rig.state().lines.first(), request));
    const MenuItem noodles = findDish(rig.state(), 55);
    QVERIFY(noodles.soldOut);
    QCOMPARE(noodles.soldOutMode, storedMode);
    QCOMPARE(noodles.soldOutUntil.has_value(), until.isValid());
    if (until.isValid())
        QCOMPARE(noodles.soldOutUntil->toUTC(), until);
    // Dish 55 is the one on the ticket line. Its neighbour 56 must stay on sale, which shows that
    // the mark goes by menu item and not to the whole list.
    QVERIFY(!findDish(rig.state(), 56).soldOut);
}

void TestCashierApproval::restoringADish()
{
    Rig rig;
    rig.signIn();
    const QString restoreRoute = QStringLiteral("/v2/pos/menu-items/*/availability");
    rig.cloud.on("PUT", restoreRoute,
        FakeReply::json({ { "menu_item_id", 55 }, { "is_sold_out", false } }));
    // The dish is not sold out yet, so restoring it must end without a request.
    await(rig.adjustment().restoreMenuItem(findDish(rig.state(), 55)));
    QVERIFY(rig.cloud.requests("PUT", restoreRoute).isEmpty());

    // The state is copied, changed and put back as a whole. Editing the copy alone would not reach
    // the controller. The loop replaces each matching item with a sold-out copy in manual mode.
    CashierState soldOut = rig.state();
    for (MenuItem &item : soldOut.items) {
        if (item.menuItemId == 55)
            item = item.copyWith(true, QStringLiteral("manual"));
    }
    rig.controller->replaceState(soldOut);
    await(rig.adjustment().restoreMenuItem(findDish(rig.state(), 55)));
    const RecordedRequest sent = rig.cloud.requests("PUT", restoreRoute).value(0);
    QCOMPARE(sent.path, QStringLiteral("/v2/pos/menu-items/55/availability"));
    QCOMPARE(sent.json(), QJsonObject({ { "is_sold_out", false }, { "reason", "stock_replenished" } }));
    QVERIFY(sent.header("Idempotency-Key").startsWith("pos-menu-item-restore-55-"));
    // Restoring clears the flag together with the mode, so no leftover "manual" remains on a dish
    // that is available again.
    QVERIFY(!findDish(rig.state(), 55).soldOut);
    QCOMPARE(findDish(rig.state(), 55).soldOutMode, QString());
    QVERIFY(!rig.state().submitting);
}

void TestCashierApproval::attemptEndsWithTheSession()
{
    Rig rig;
    rig.signIn();
    rig.load(threeNoodles());
    rig.cloud.on("POST", adjustRoute, FakeReply::error(503, "UNAVAILABLE", "Busy."));
    // The 503 leaves an open attempt that holds a manager's token, the state in which a change of
    // staff matters.
    await(rig.adjustment().adjustSubmittedLine(
        QStringLiteral("tok-of-a-void-by-C100"), rig.state().lines.first(), reduceBy(1)));
    QVERIFY(rig.adjustment().attempt());

    // Another staff member signs in: the earlier manager token is never sent for them.
    rig.signIn();
    // Signing in drops the open attempt. If it survived, repeating the same adjustment would pick
    // up the stored token and key, as unknownOutcome shows.
    QCOMPARE(rig.adjustment().attempt(), std::nullopt);
    rig.load(threeNoodles());
    await(rig.adjustment().adjustSubmittedLine(QString(), rig.state().lines.first(), reduceBy(1)));
    const QList<RecordedRequest> sent = rig.cloud.requests("POST", adjustRoute);
    // Line and delta are the same as before, so without the new sign-in this would be a repeat.
    // The missing token and the different key prove that it started as a fresh attempt.
    QVERIFY(!sent.last().json().contains("approval_token"));
    QVERIFY(sent.last().header("Idempotency-Key") != sent.first().header("Idempotency-Key"));
}

// The remainder group is not submitted: three groups with a remainder submit 2, and the remainder
// is the last one, at zero-based index 2. A remainder on its own leaves nothing to submit and gets
// no index. A negative count is treated as 0.
void TestCashierApproval::splitPolicy_data()
{
    QTest::addColumn<bool>("remainder");
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("submitted");
    QTest::addColumn<int>("remainderIndex"); // -1: none
    QTest::newRow("remainder of three") << true << 3 << 2 << 2;
    QTest::newRow("three") << false << 3 << 3 << -1;
    QTest::newRow("remainder of one") << true << 1 << 0 << -1;
    QTest::newRow("none") << false << 0 << 0 << -1;
    QTest::newRow("negative") << false << -2 << 0 << -1;
}

void TestCashierApproval::splitPolicy()
{
    QFETCH(bool, remainder);
    QFETCH(int, groups);
    QFETCH(int, submitted);
    QFETCH(int, remainderIndex);
    const ItemSplitSubmissionPolicy policy = planItemSplitSubmission(remainder, groups);
    QCOMPARE(policy.submittedGroupCount, submitted);
    // The plan is valid as soon as at least one group is submitted, so the single remainder, zero
    // and a negative count all come out invalid.
    QCOMPARE(policy.isValid(), submitted > 0);
    QCOMPARE(policy.remainderGroupIndex,
        remainderIndex < 0 ? std::nullopt : std::optional<int>(remainderIndex));
}

void TestCashierApproval::formQuantitiesAndAmounts()
{
    // Two thirds of 10.00, rounded toward zero.
    const auto three = formFor(3, OrderItemAdjustmentAction::reduceQuantity, 1000);
    three->setRemainingQuantity(1);
    // Removing 2 of 3 from a server total of 1000 gives 2000 / 3, cut to 666. The unit price of
    // 400 would have given 800, so a total from the service takes precedence over quantity times
    // price.
    QCOMPARE(three->amountDeltaMinor(), 666);
    QCOMPARE(three->deltaText(), QStringLiteral("-2"));

    // Without a server total the line is worth 4 x 400 = 1600. The form opens with one piece fewer
    // than ordered, so the first suggestion removes 1 piece and 400.
    const auto four = formFor(4, OrderItemAdjustmentAction::reduceQuantity);
    QCOMPARE(four->remainingQuantity(), 3);
    QCOMPARE(four->quantityDelta(), 1);
    QCOMPARE(four->amountDeltaMinor(), 400);
    QCOMPARE(four->quantityOptions().value(0).toMap().value("label").toString(),
        posT("en", "ticket.adjust_void_all"));
    // Keeping none turns the reduction into a void, although the form was opened to reduce. The
    // delta becomes the full 4, and title and button change with it.
    four->setRemainingQuantity(0);
    QVERIFY(four->isVoid());
    QCOMPARE(four->quantityDelta(), 4);
    QCOMPARE(four->title(), posT("en", "ticket.adjust_void_title"));
    QCOMPARE(four->confirmLabel(), QStringLiteral("Void item"));
    // Confirming closes the form and leaves the finished request in its result. The sold-out mode
    // is set because the reason selected at the start carries the mark.
    four->confirm();
    const auto request = four->result()->value<OrderItemAdjustmentRequest>();
    QCOMPARE(request.action, OrderItemAdjustmentAction::voidItem);
    QCOMPARE(request.quantityDelta, 4);
    QCOMPARE(request.soldOutMode, std::optional(SoldOutMode::businessDay));

    // With a single piece there is no quantity to choose, so the form goes straight to the void.
    const auto one = formFor(1, OrderItemAdjustmentAction::voidItem);
    QVERIFY(one->isVoid());
    QVERIFY(!one->showQuantityChoice());
    QCOMPARE(one->confirmLabel(), QStringLiteral("Void item"));
}

void TestCashierApproval::formReasonsAndNote()
{
    const auto form = formFor(2, OrderItemAdjustmentAction::reduceQuantity);
    QVERIFY(form->showSoldOutPanel());
    QVERIFY(form->markSoldOut());
    // 12:00 UTC is 20:00 in Shanghai, past that day's 04:00 cutover, so the dish returns at the
    // next one: 04:00 on 2 March there, which is 20:00 UTC on 1 March. The hint shows that moment
    // in the restaurant's zone.
    const QString restoresAt = PosTimeFormatter::fullDateTime(
        QDateTime(QDate(2026, 3, 1), QTime(20, 0), Qt::UTC), { QStringLiteral("Asia/Shanghai") });
    QCOMPARE(form->soldOutHint(),
        posT("en", "ticket.sold_out_auto_restore_at", { { QStringLiteral("time"), restoresAt } }));
    // Reasons are chosen by position, so reordering them breaks the indexes 0, 2 and 4 used in
    // this test.
    form->selectReason(2); // wrong item: the mark goes
    QVERIFY(!form->markSoldOut());
    QVERIFY(!form->showSoldOutPanel());
    QCOMPARE(form->request()->soldOutMode, std::nullopt);
    // Going back to the first reason sets the mark again, even though it was lost on the way.
    form->selectReason(0);
    QVERIFY(form->markSoldOut());
    form->setSoldOutModeName(QStringLiteral("manual"));
    QCOMPARE(form->request()->soldOutMode, std::optional(SoldOutMode::manual));
    // Without the mark the mode is left out of the request, although "manual" is still the last
    // choice made. The service must not receive a mode for a dish that stays on sale.
    form->setMarkSoldOut(false);
    QCOMPARE(form->request()->soldOutMode, std::nullopt);

    // "Other" needs a note; with one the reason text carries it.
    form->selectReason(4);
    QCOMPARE(form->noteLabel(), posT("en", "ticket.adjust_note_required"));
    // The form refuses to close without a note and shows the error at the field. Entering text
    // removes the error at once, without another confirm, and the note's outer blanks are trimmed
    // in the request.
    form->confirm();
    QVERIFY(form->isOpen());
    QCOMPARE(form->noteError(), posT("en", "ticket.adjust_note_required"));
    form->noteField()->setText(QStringLiteral("  spilled  "));
    QCOMPARE(form->noteError(), QString());
    form->confirm();
    QVERIFY(!form->isOpen());
    const auto request = form->result()->value<OrderItemAdjustmentRequest>();
    QCOMPARE(request.reason, OrderItemAdjustmentReason::other);
    QCOMPARE(request.reasonText, posT("en", "ticket.adjust_reason_other") + " - spilled");

    // 255 code points at most; a character beyond the basic plane counts once.
    const QString label = QStringLiteral("Other");
    const QString emoji = QString::fromUtf8("😀");
    const QString cut = orderItemAdjustmentReasonText(label, emoji.repeated(300));
    // toUcs4() counts code points, while size() on the QString counts UTF-16 units, of which each
    // emoji takes two. A cut by units could split a pair and would leave far fewer characters.
    QCOMPARE(cut.toUcs4().size(), 255);
    // "Other" takes 5 code points and " - " takes 3, so 255 - 8 = 247 emoji remain. The label is
    // kept in full and the note gives way.
    QCOMPARE(cut, label + " - " + emoji.repeated(255 - 8));
    // A note of blanks counts as no note, so the separator is left out too.
    QCOMPARE(orderItemAdjustmentReasonText(label, "  "), label);
}

// Each row changes one sign of money on the order, and any of them is enough to block. The capital
// letter in "Unpaid" shows that the status is compared without regard to case.
void TestCashierApproval::adjustmentBlockedByMoney_data()
{
    QTest::addColumn<CashierStatePatch>("loaded");
    QTest::addColumn<bool>("blocked");
    QTest::newRow("unpaid") << CashierStatePatch { .loadedOrderPaymentStatus = "Unpaid" } << false;
    QTest::newRow("no payment status") << CashierStatePatch {} << false;
    QTest::newRow("partially paid")
        << CashierStatePatch { .loadedOrderPaymentStatus = "partially_paid" } << true;
    // A single minor unit paid blocks the change, even though the order's status still says
    // unpaid.
    QTest::newRow("money on the bill")
        << CashierStatePatch { .loadedOrderPaymentStatus = "unpaid", .loadedBillPaidMinor = 1 }
        << true;
    QTest::newRow("split bill") << CashierStatePatch { .loadedBillSplitMode = "by_item" } << true;
    QTest::newRow("locked against additions")
        << CashierStatePatch { .loadedOrderAppendLocked = true } << true;
}

void TestCashierApproval::adjustmentBlockedByMoney()
{
    QFETCH(CashierStatePatch, loaded);
    QFETCH(bool, blocked);
    CashierState state = CashierState::initial(QStringLiteral("en")).copyWith(loaded);
    // Every row has order 2 on the ticket, so the rows differ only in the patch applied to the
    // initial state.
    state.appendOrderId = 2;
    QCOMPARE(loadedOrderItemsFinanciallyLocked(state), blocked);
}

void TestCashierApproval::blockedNoticeView()
{
    PosQmlHarness harness;
    QVERIFY(harness.isReady());
    // The notice returns no value, so it is wrapped to let the test see when it has ended. Closing
    // it is what completes the task.
    auto notice = startTask(finished(showOrderItemAdjustmentBlockedDialog(harness.anchor(), "en")));
    QTRY_VERIFY(harness.isOpen("order-item-adjustment-blocked"));
    QCOMPARE(harness.object("order-item-adjustment-blocked")->property("title").toString(),
        posT("en", "ticket.adjust_financial_block_title"));
    QVERIFY(harness.click("order-item-adjustment-blocked-close"));
    QTRY_VERIFY(notice->done());
    POS_VERIFY_NO_WARNINGS();
}

void TestCashierApproval::demoVoidApprovedByTheManagerPrints()
{
    FakePrinter printer;
    // The printer has to be listening before the demo restaurant is built, because the demo is
    // given its port.
    QVERIFY(printer.listen());
    SessionDevice device;
    DemoRestaurant demo(device.cloud, printer.port());
    // The cashier's room is a child object of the demo, which owns it, so the pointer is good only
    // while the demo exists. The test uses it to see what the restaurant recorded about approvals.
    const DemoCashier *room = demo.findChild<DemoCashier *>();
    QTemporaryDir cacheDir;
    // The cache folder is set before signing in, since the catalog is already ready when
    // signInAtDemo() returns.
    keepCatalogCacheIn(device, cacheDir.path());
    CashierController &cashier = signInAtDemo(device);
    QCOMPARE(cashier.state().catalogStatus, CatalogStatus::ready);

    await(cashier.memberAndBill().loadOrderIntoTicket(DemoCashier::unpaidOrderId, QString()));
    await(cashier.setLanguage("en"));
    const TicketLine noodles = cashier.state().lines.first();
    QCOMPARE(noodles.orderItemId, 70011);

    // The ticket's dialogs show in a window of their own, with the device's signed-in session.
    PosQmlHarness harness;
    QVERIFY(harness.isReady());
    await(harness.scope().read(cashierControllerProvider).setLanguage("en"));
    // The harness has a scope of its own. Handing it the device's service sends the dialog's
    // requests to the device's cloud, where they are read back below. The session state is a copy
    // taken at this point.
    const std::shared_ptr<ManagerApprovalService> service
        = device.scope->read(managerApprovalServiceProvider);
    harness.scope().override(managerApprovalServiceProvider, [service](Scope &) {
        return std::make_unique<std::shared_ptr<ManagerApprovalService>>(service);
    });
    const PosSessionState signedIn = device.state();
    harness.scope().override(posSessionStateProvider,
        [signedIn](Scope &) { return std::make_unique<PosSessionState>(signedIn); });
    // C100 may not void: each void asks a manager.
    QVERIFY(!signedIn.permissions.contains(QStringLiteral("order.void_item")));
    // Takes the flow from the form to the manager dialog. The confirm button becoming enabled is
    // the sign that the approval request was created, so callers can read it from the cloud or
    // start typing right after.
    const auto fillForm = [&] {
        QTRY_VERIFY(harness.isOpen("order-item-adjustment-dialog"));
        QVERIFY(harness.click("order-item-adjustment-reason-customer_cancel"));
        QVERIFY(harness.click("order-item-adjustment-confirm"));
        QTRY_VERIFY(harness.isOpen("manager-approval-dialog"));
        QTRY_VERIFY(!harness.object("order-item-adjustment-dialog"));
        QTRY_VERIFY(harness.item("manager-approval-confirm")->isEnabled());
    };

    // Cancelled at the manager: nothing is adjusted.
    auto cancelled = startTask(finished(adjustSubmittedTicketLine(harness.anchor(), &cashier, noodles.id)));
    fillForm();
    // last() picks the request this round created. The line holds one piece, so the minus sign
    // leads to a void with a delta of 1. Without a sold-out mark the mode is sent as an empty
    // string.
    const QJsonObject context = device.cloud.requests("POST", createApprovalRoute)
                                    .last()
                                    .json()
                                    .value("context")
                                    .toObject();
    const QString reasonText = posT("en", "ticket.adjust_reason_customer_cancel");
    QCOMPARE(context,
        QJsonObject({ { "order_id", DemoCashier::unpaidOrderId }, { "order_item_id", 70011 },
            { "action_type", "void_item" }, { "quantity_delta", 1 },
            { "reason_code", "customer_cancel" }, { "reason_text", reasonText },
            { "mark_menu_item_sold_out", false }, { "sold_out_mode", "" } }));
    QVERIFY(harness.click("manager-approval-cancel"));
    QTRY_VERIFY(cancelled->done());
    // Cancelling leaves an approval request at the service but no adjustment, and the ticket line
    // is unchanged. The next round can therefore use the same line id.
    QCOMPARE(device.cloud.requests("POST", adjustRoute).size(), 0);
    QCOMPARE(cashier.state().lines.first(), noodles);

    // M200 approves on the dialog's keys, after one wrong PIN.
    auto voided = startTask(finished(adjustSubmittedTicketLine(harness.anchor(), &cashier, noodles.id)));
    fillForm();
    auto *approval = qobject_cast<ManagerApprovalDialogState *>(
        harness.object("manager-approval-dialog")->property("session").value<QObject *>());
    QVERIFY(approval);
    // The number is set on the state directly, while both PINs go through the visible keys.
    approval->acceptStaffNumber(QString::fromLatin1(DemoRestaurant::managerStaffNo));
    const auto typeOnKeys = [&](const QString &digits) {
        for (const QChar digit : digits)
            QVERIFY(harness.click(QStringLiteral("manager-approval-key-") + digit));
    };
    typeOnKeys(QStringLiteral("000000"));
    QVERIFY(harness.click("manager-approval-confirm"));
    QTRY_COMPARE(harness.item("manager-approval-error")->property("text").toString(),
        posT("en", "approval.invalid_credentials"));
    // The refused PIN has been cleared, so the correct one can be typed straight away in the same
    // dialog.
    QCOMPARE(approval->pinLength(), 0);
    typeOnKeys(QString::fromLatin1(DemoRestaurant::managerPin));
    QVERIFY(harness.click("manager-approval-confirm"));
    // The task covers the manager's sign-in, the approval and the adjustment that follows, hence
    // the longer limit.
    QTRY_VERIFY_WITH_TIMEOUT(voided->done(), 15000);
    // The cashier is still the one signed in.
    QCOMPARE(device.state().staffNo, QLatin1String(DemoRestaurant::cashierStaffNo));
    QCOMPARE(device.state().phase, PosSessionPhase::authenticated);
    QCOMPARE(cashier.state().submitError, QString());
    QCOMPARE(cashier.state().lines.size(), 1); // the set remains
    QCOMPARE(room->approvals().last().approvedBy, QLatin1String(DemoRestaurant::managerStaffNo));
    // One token was used in all: neither the cancelled round nor the wrong PIN produced one.
    QCOMPARE(room->approvalTokensUsed().size(), 1);

    // The void ticket came out of the printer, once.
    const QString voidLine = QStringLiteral("VOID 1x Tomato beef noodles");
    const auto voidTickets = [&] {
        const QStringList paper = tickets(printer);
        return std::count_if(paper.cbegin(), paper.cend(),
            [&](const QString &ticket) { return ticket.contains(voidLine); });
    };
    // First wait for the ticket to appear, then let outstanding work settle, and only then count.
    // Checking for exactly 1 right away would miss a second copy that arrives late.
    QTRY_VERIFY_WITH_TIMEOUT(voidTickets() > 0, 15000);
    QVERIFY(settled());
    QCOMPARE(voidTickets(), 1);
}

// D01 read into the ticket, then a payment of it started at the till (a QR code shown and the
// dialog closed) or taken at another terminal: the minus sign reads the order first, so the notice
// comes before the form or any approval, and says what holds the price.
void TestCashierApproval::demoVoidAfterAPaymentStartedIsRefusedFirst_data()
{
    QTest::addColumn<bool>("taken");
    QTest::newRow("a QR code pending") << false;
    QTest::newRow("paid in cash at another terminal") << true;
}

void TestCashierApproval::demoVoidAfterAPaymentStartedIsRefusedFirst()
{
    QFETCH(bool, taken);
    SessionDevice device;
    DemoRestaurant demo(device.cloud, 9);
    QTemporaryDir cacheDir;
    keepCatalogCacheIn(device, cacheDir.path());
    CashierController &cashier = signInAtDemo(device);
    QVERIFY(await(device.scope->read(shiftControllerProvider).openShift(20000, {})));
    await(cashier.memberAndBill().loadOrderIntoTicket(DemoCashier::unpaidOrderId, QString()));
    await(cashier.setLanguage("en"));
    // The lines are copied before the payment, so the end of the test can compare them with what
    // is left on the ticket.
    const QList<TicketLine> loaded = cashier.state().lines;
    QVERIFY(!loaded.isEmpty());

    // The QR row needs its payment to remain pending until the end; the demo guest must not
    // complete it in between.
    demo.findChild<DemoCheckout *>()->setQrGuestDelayMs(-1);
    // Bill and payment go straight through the API client and not through the cashier controller.
    // The ticket therefore does not learn of them, just as with a payment made on another
    // terminal.
    const std::shared_ptr<PosApiClient> client = device.scope->read(posApiClientProvider);
    const QJsonObject bill = await(client->createSettlementBill({ DemoCashier::unpaidOrderId }));
    PosApiClient::PaymentRequest payment;
    payment.settlementBillId = bill.value("id").toInteger();
    payment.paymentMethodId = taken ? DemoBackoffice::cashMethodId : DemoBackoffice::qrMethodId;
    payment.amountMinor = bill.value("total_minor").toInteger();
    // Cash needs the amount handed over; here it equals the bill, so there is no change. The QR
    // payment is sent without it.
    if (taken)
        payment.receivedAmountMinor = payment.amountMinor;
    QCOMPARE(await(client->createPayment(payment)).value("status").toString(),
        QString(taken ? "succeeded" : "pending"));
    // The ticket still shows the order as it read it.
    QVERIFY(!loadedOrderItemsFinanciallyLocked(cashier.state()));

    PosQmlHarness harness;
    QVERIFY(harness.isReady());
    auto tapped = startTask(
        finished(adjustSubmittedTicketLine(harness.anchor(), &cashier, loaded.first().id)));
    // The ticket's own data would still have allowed the change, as checked above, so this notice
    // can only come from the order read again at the tap.
    QTRY_VERIFY(harness.isOpen("order-item-adjustment-blocked"));
    QVERIFY(!harness.object("order-item-adjustment-dialog"));
    const QString why
        = posT("en", taken ? "ticket.adjust_financial_block_body" : "ticket.payment_under_way");
    QCOMPARE(harness.object("order-item-adjustment-blocked")->property("body").toString(), why);
    QVERIFY(harness.click("order-item-adjustment-blocked-close"));
    QTRY_VERIFY(tapped->done());
    // For the pending payment the same text also stays on the ticket after the notice is closed.
    if (!taken)
        QCOMPARE(cashier.state().submitError, why);
    // No manager was asked and nothing was adjusted. The check has to come before the approval, or
    // a manager would approve a void that is then refused.
    QCOMPARE(device.cloud.requests("POST", createApprovalRoute).size(), 0);
    QCOMPARE(device.cloud.requests("POST", adjustRoute).size(), 0);
    QCOMPARE(cashier.state().lines.size(), loaded.size());
    POS_VERIFY_NO_WARNINGS();
}

// Creates the application object and runs the slots. The moc output is included below it because a
// class with Q_OBJECT that is defined in a .cpp file has its generated code compiled in that same
// file.
QTEST_MAIN(TestCashierApproval)
#include "tst_cashier_approval.moc"
