// A manager's day at the demo restaurant, through the scope as the application runs it: the
// shift is opened, topped up, reported and closed, and the day's orders are read and worked.
#include "auth/session_test_fixture.h"
#include "checkout/demo_till.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_checkout.h"
#include "demo/demo_restaurant.h"
#include "demo/demo_staff_client.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/checkout/application/settlement_controller.h"
#include "features/checkout/application/split_controller.h"
#include "features/orders/data/orders_repository.h"
#include "features/orders/domain/order_records.h"
#include "features/profile/application/pos_profile_controller.h"
#include "features/profile/presentation/profile_page_state.h"
#include "features/shifts/application/shift_controller.h"
#include "features/shifts/presentation/cash_management_dialog.h"
#include "shared/i18n/pos_i18n.h"
#include "support/settled.h"

#include <QSet>

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Plays staff work against a demo restaurant behind a loopback cloud and checks it from two sides:
// the state the terminal's controllers show, and the records DemoBackoffice keeps as the service.
// init gives each test, and each data row, a new device and restaurant with the cashier already
// signed in, so nothing done to shifts, orders or permissions carries over. Controllers load in
// the background after sign-in, so the tests wait for that before they act. Rows for counted
// payment amounts come from this helper, in minor units: 20000 is 200.00.
QJsonObject count(qint64 methodId, qint64 amount)
{
    return { { "payment_method_id", methodId }, { "counted_amount_minor", amount } };
}

// What a staff member does at a terminal, with its own checks.
using TerminalAction = std::function<void(Scope &)>;

} // namespace

// Lets an action be stored in a test data column and fetched with QFETCH. The macro specialises a
// Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(TerminalAction)

class TestBackofficeDemo : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first init; the settings folder is a member and so outlives all the
    // tests.
    void initTestCase() { prepareSessionTests(m_settingsDir); }
    void init();
    void cleanup();

    void shiftFromOpeningToZReport();
    void ordersOfTheDay();
    void signingOutEmptiesBoth();
    void aLostCashMovementIsRecordedOnce_data();
    void aLostCashMovementIsRecordedOnce();
    void onlyARoleThatMayMoveCashMovesIt_data();
    void onlyARoleThatMayMoveCashMovesIt();
    void profileFollowsWhoIsSignedIn();
    void aShiftOpenedAtAnotherTerminalIsFound_data();
    void aShiftOpenedAtAnotherTerminalIsFound();

private:
    std::unique_ptr<SessionDevice> m_device;
    std::unique_ptr<DemoRestaurant> m_restaurant;
    // Not owned: a child of m_restaurant, valid until cleanup destroys that. init looks it up
    // again for the next test.
    DemoBackoffice *m_backoffice = nullptr;
    QTemporaryDir m_settingsDir;
};

namespace {

// The demo's cashier as a role that may put cash in and take it out.
void letTheCashierMoveCash(DemoRestaurant &restaurant)
{
    // Adds to the permissions the cashier has instead of replacing them, so the right to open a
    // shift stays. The callers do this after sign-in, which makes it a change at the service.
    const QString cashier = QLatin1String(DemoRestaurant::cashierStaffNo);
    restaurant.auth().setStaffPermissions(cashier,
        restaurant.auth().staffPermissions(cashier) << QStringLiteral("cash_drawer.update"));
}

} // namespace

void TestBackofficeDemo::init()
{
    // The device comes first because the restaurant is built on its cloud, and both must stand
    // before start() lets the terminal talk to the service.
    m_device = std::make_unique<SessionDevice>();
    // The printer port is never dialled here: nothing prints.
    m_restaurant = std::make_unique<DemoRestaurant>(m_device->cloud, quint16(9));
    m_backoffice = m_restaurant->findChild<DemoBackoffice *>();
    QVERIFY(m_backoffice);
    PosSessionController &session = m_device->start();
    // A new device knows no restaurant, so it has to be paired before a staff member can log in.
    QCOMPARE(session.state().phase, PosSessionPhase::unpaired);
    await(session.pair(QStringLiteral("en"), QLatin1String(DemoRestaurant::pairingCode)));
    await(session.login(QStringLiteral("en"), QLatin1String(DemoRestaurant::cashierStaffNo),
        PosLoginMethod::pin, QLatin1String(DemoRestaurant::cashierPin)));
    QCOMPARE(session.state().phase, PosSessionPhase::authenticated);
}

void TestBackofficeDemo::cleanup()
{
    m_device.reset();
    m_restaurant.reset();
}

// Follows one shift through its whole life, with each amount derived from the expected cash read
// just after opening. The steps depend on each other: the cash in changes the X report, and the
// count at closing is chosen against that same sum.
void TestBackofficeDemo::shiftFromOpeningToZReport()
{
    ShiftController &shift = m_device->scope->read(shiftControllerProvider);
    // The controller reads the current shift by itself; until that has ended, an absent shift
    // would prove nothing.
    QTRY_VERIFY(!shift.state().loading);
    QVERIFY(!shift.state().shift); // no shift open at first

    const auto preview = await(shift.loadOpeningPreview());
    QVERIFY(preview);
    const QJsonArray previewRows = preview->value("items").toArray();
    QCOMPARE(previewRows.size(), 4);
    QCOMPARE(previewRows[0].toObject().value("system_amount_minor").toInteger(), 20000);

    // Counts exactly the 20000 the preview proposed, so the shift opens without a difference.
    QVERIFY(await(shift.openShift(20000, { count(DemoBackoffice::cashMethodId, 20000) })));
    QVERIFY(shift.state().shiftId() > 0);
    QVERIFY(!shift.state().shiftNo().isEmpty());
    const qint64 expectedAtOpening = shift.state().shift->value("expected_cash_minor").toInteger();
    QVERIFY(expectedAtOpening > 20000); // the day's cash takings count for this shift

    // The cashier's own role may not move cash, as the waiter, cashier and manager rows further
    // down show.
    letTheCashierMoveCash(*m_restaurant);
    QVERIFY(await(shift.recordCashMovement(5000, true, QStringLiteral("Change from the bank"))));
    QCOMPARE(
        shift.state().shift->value("expected_cash_minor").toInteger(), expectedAtOpening + 5000);
    // More cash out than the drawer holds is the service's refusal, shown as the error.
    QVERIFY(!await(shift.recordCashMovement(10'000'000, false, QStringLiteral("Safe"))));
    QCOMPARE(shift.state().error, QStringLiteral("The drawer does not hold that much cash."));

    const auto report = await(shift.loadXReport());
    QVERIFY(report);
    // The refusal's text must be gone again: a successful load clears the error left by the cash
    // out.
    QCOMPARE(shift.state().error, QString());
    const QJsonArray methods = report->value("methods").toArray();
    QCOMPARE(methods.size(), 4);
    // The first row is cash. It includes the 5000 put in and nothing of the refused cash out.
    QCOMPARE(
        methods[0].toObject().value("expected_amount_minor").toInteger(), expectedAtOpening + 5000);
    const auto paymentMethods = await(shift.loadPaymentMethods());
    QVERIFY(paymentMethods);
    QCOMPARE(paymentMethods->value("items").toArray().size(), 4);

    // The result is the refusal's text, and nullopt means the drawer was opened. Without an
    // approval the service refuses; with one it agrees.
    QCOMPARE(await(shift.openCashDrawer(QString())),
        std::optional<QString>("A manager must approve opening the drawer."));
    QCOMPARE(await(shift.openCashDrawer(QStringLiteral("approval-demo"))), std::nullopt);

    // Closing the shift is the manager's: she takes over the terminal for it.
    const qint64 shiftId = shift.state().shiftId();
    PosSessionController &session = m_device->session();
    session.signOut();
    await(signInAtHarbour(session, QLatin1String(DemoRestaurant::managerStaffNo),
        QLatin1String(DemoRestaurant::managerPin)));
    QCOMPARE(session.state().phase, PosSessionPhase::authenticated);
    // The open shift is loaded again after sign-in, and closeShift needs it, so the test waits
    // here.
    QTRY_COMPARE(shift.state().shiftId(), shiftId);
    // Expected is the opening sum + 5000 and counted is the opening sum + 4000, so the Z report
    // must show 4000 - 5000 = -1000, a drawer 10.00 short.
    const auto zReport = await(
        shift.closeShift(expectedAtOpening + 4000, { count(DemoBackoffice::cardMethodId, 0) }));
    QVERIFY(zReport);
    QCOMPARE(shift.state(), ShiftState::idle);
    QCOMPARE(zReport->value("shift").toObject().value("id").toInteger(), shiftId);
    const QJsonArray summaries = zReport->value("payment_summaries").toArray();
    // One count was sent, yet the report has a summary for all four methods.
    QCOMPARE(summaries.size(), 4);
    QCOMPARE(summaries[0].toObject().value("difference_minor").toInteger(), -1000);
    QVERIFY(!m_backoffice->openShift(DemoRestaurant::harbourRestaurantId));

    // Two events from four attempts: the refused cash out and the opening without approval leave
    // no record.
    const QList<QJsonObject> events = m_backoffice->drawerEvents();
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[0].value("event_type").toString(), QStringLiteral("cash_in"));
    QCOMPARE(events[1].value("event_type").toString(), QStringLiteral("drawer_open"));
}

void TestBackofficeDemo::ordersOfTheDay()
{
    std::shared_ptr<OrdersRepository> repository = m_device->scope->read(ordersRepositoryProvider);
    QVERIFY(repository);

    const QJsonObject answer = await(repository->list(1, 100, QString(), QString()));
    const QList<OrderSummary> rows = OrderSummary::listFromAnswer(answer, QStringLiteral("EUR"));
    // The parsed list must be as long as the service's own count, so an order lost on the way or
    // in parsing shows here.
    QCOMPARE(rows.size(), m_backoffice->orderCount(DemoRestaurant::harbourRestaurantId));
    QVERIFY(rows.size() >= 20);
    // Sets keep one entry per distinct value, so their sizes measure variety and not the number of
    // orders. Taking the last order of some status out of the demo data breaks the counts below.
    QSet<QString> statuses, payments, types, contexts;
    for (const OrderSummary &row : rows) {
        statuses.insert(row.status);
        payments.insert(row.paymentStatus);
        types.insert(row.orderType + QLatin1Char('/') + row.orderSource);
        contexts.insert(row.context);
    }
    QCOMPARE(statuses.size(), 10);
    QCOMPARE(payments.size(), 6);
    QVERIFY(types.contains(QStringLiteral("delivery/platform")));
    QVERIFY(contexts.contains(QStringLiteral("T4 · Table 4")));
    // Every order's detail reads without a failure.
    for (const OrderSummary &row : rows)
        OrderDetailData::fromMap(await(repository->get(row.id)));

    // The addition that waits, accepted once; a second decision is refused.
    const qint64 withAddition = DemoBackoffice::orderWithAdditionId;
    const QString batchNo = QLatin1String(DemoBackoffice::pendingAdditionBatchNo);
    const QJsonObject open = await(repository->list(1, 50, "unpaid", "accepted",
        1704)); // table 4's session
    // value(0) gives a default record for an empty list, so a filter that finds nothing fails the
    // comparison instead of reading past the end.
    QCOMPARE(OrderSummary::listFromAnswer(open, "EUR").value(0).id, withAddition);
    OrderDetailData detail = OrderDetailData::fromMap(await(repository->get(withAddition)));
    QCOMPARE(detail.itemBatches.value(0).status, QStringLiteral("submitted"));
    await(repository->acceptItemBatch(withAddition, batchNo));
    // Read again, because the detail above was made from the earlier answer and does not follow
    // the decision.
    detail = OrderDetailData::fromMap(await(repository->get(withAddition)));
    QCOMPARE(detail.itemBatches.value(0).status, QStringLiteral("accepted"));
    try {
        // Must throw. If the call returns, QFAIL on the next line ends the test; the catch then
        // checks that the refusal is about the decision and not about the session.
        await(repository->rejectItemBatch(withAddition, batchNo, QStringLiteral("sold out")));
        QFAIL("a decided addition was decided again");
    } catch (const OrdersFailure &failure) {
        QCOMPARE(failure.code(), QStringLiteral("ITEM_BATCH_ALREADY_DECIDED"));
        QVERIFY(!failure.unauthorized());
    }

    // The takeaway at the counter is picked up.
    const qint64 takeaway = DemoBackoffice::takeawayReadyId;
    // Checks the starting stage first, so that the completed status below is known to come from
    // confirmPickup.
    QCOMPARE(OrderDetailData::fromMap(await(repository->get(takeaway))).fulfillment.stage,
        TakeawayFulfillmentStage::readyForPickup);
    await(repository->confirmPickup(takeaway));
    // Asked of the service's record directly, not through the repository under test.
    QCOMPARE(m_backoffice->order(takeaway).value("status").toString(), QStringLiteral("completed"));
    QCOMPARE(await(repository->reprintReceipt(takeaway)), 1);
}

// Sign-out affects the two providers differently: the shift controller stays the same object and
// is reset, while the orders repository becomes null. A reference to the controller may therefore
// be kept across sessions, but the repository has to be read again.
void TestBackofficeDemo::signingOutEmptiesBoth()
{
    ShiftController &shift = m_device->scope->read(shiftControllerProvider);
    QTRY_VERIFY(!shift.state().loading);
    QVERIFY(await(shift.openShift(10000, {})));
    QVERIFY(m_device->scope->read(ordersRepositoryProvider));

    m_device->session().signOut();
    // The same object, back at its first state.
    QCOMPARE(&m_device->scope->read(shiftControllerProvider), &shift);
    QCOMPARE(shift.state(), ShiftState::idle);
    QVERIFY(!m_device->scope->read(ordersRepositoryProvider));

    // Signed in again, the open shift is loaded.
    await(m_device->session().login(QStringLiteral("en"),
        QLatin1String(DemoRestaurant::cashierStaffNo), PosLoginMethod::pin,
        QLatin1String(DemoRestaurant::cashierPin)));
    // The load starts with the sign-in and ends later, so the check retries instead of looking
    // once.
    QTRY_VERIFY(shift.state().shift.has_value());
    QCOMPARE(shift.state().shiftId(),
        m_backoffice->openShift(DemoRestaurant::harbourRestaurantId)->value("id").toInteger());
}

void TestBackofficeDemo::aLostCashMovementIsRecordedOnce_data()
{
    // What happens between the lost answer and the repeat. The empty value matches no branch in
    // the test, so that row repeats the movement at once.
    QTest::addColumn<QString>("between");
    QTest::newRow("nothing") << "";
    QTest::newRow("the repeat rate limited") << "rate limited";
    QTest::newRow("locked, then the same PIN") << "locked";
    QTest::newRow("the repeat met an expired session, then the same PIN") << "expired";
}

// A cash out of 50.00 reaches the demo and its answer is lost; the screen promises that the same
// movement submitted again is recorded once. It is, after a repeat turned away for the moment,
// a lock or an expired session with the same PIN entered again: the drawer's expected cash, by
// the service's own record, is 50.00 less, not 100.00.
void TestBackofficeDemo::aLostCashMovementIsRecordedOnce()
{
    QFETCH(QString, between);
    // The error is compared with English texts below.
    await(m_device->scope->read(cashierControllerProvider).setLanguage(QStringLiteral("en")));
    ShiftController &shift = m_device->scope->read(shiftControllerProvider);
    QTRY_VERIFY(!shift.state().loading);
    QVERIFY(await(shift.openShift(20000, {})));
    letTheCashierMoveCash(*m_restaurant);
    const qint64 restaurant = DemoRestaurant::harbourRestaurantId;
    // Read from the service's record each time it is called, so it shows what was really booked
    // even when the terminal does not know.
    const auto expectedCash = [this, restaurant] {
        return m_backoffice->openShift(restaurant)->value("expected_cash_minor").toInteger();
    };
    const qint64 before = expectedCash();
    // Amount, direction and reason are the same at each call, since it is the same movement
    // submitted again that must be recognised.
    const auto cashOut = [&shift] {
        return await(shift.recordCashMovement(5000, false, QStringLiteral("Cash drop")));
    };
    const auto cashOuts = [this] {
        int count = 0;
        for (const QJsonObject &event : m_backoffice->drawerEvents())
            count += event.value("event_type").toString() == QLatin1String("cash_out") ? 1 : 0;
        return count;
    };
    // The checks in here return from the lambda alone, not from the test, so the test looks at
    // currentTestFailed afterwards. The wait for the shift matters because the repeated cash out
    // needs one.
    const auto signInAgain = [this, &shift] {
        await(m_device->session().login(QStringLiteral("en"),
            QLatin1String(DemoRestaurant::cashierStaffNo), PosLoginMethod::pin,
            QLatin1String(DemoRestaurant::cashierPin)));
        QCOMPARE(m_device->state().phase, PosSessionPhase::authenticated);
        QTRY_VERIFY_WITH_TIMEOUT(shift.hasShift() && !shift.loading(), patientTimeoutMs);
    };
    FakeCloud &cloud = m_device->cloud;
    const QString events = QStringLiteral("/v2/pos/cash-drawer-events");
    // Lost for Qt's own repeat over a fresh connection too.
    cloud.dropAnswers("POST", events, 100);
    // False although the service has booked it: the terminal saw no answer. The count of one below
    // proves the movement arrived.
    QVERIFY(!cashOut());
    cloud.stopDroppingAnswers("POST", events);
    QCOMPARE(cashOuts(), 1);
    QCOMPARE(shift.error(), posT("en", "top.shift_unconfirmed"));

    if (between == u"rate limited") {
        // Turns away one request with a 429. The error must still say unconfirmed, because this
        // refusal tells nothing about the first attempt.
        cloud.refuseNext("POST", events, FakeReply::error(429, "RATE_LIMITED", "Slow down"));
        QVERIFY(!cashOut());
        QCOMPARE(shift.error(), posT("en", "top.shift_unconfirmed"));
    } else if (between == u"locked") {
        m_device->session().signOut();
        signInAgain();
    } else if (between == u"expired") {
        // The 401 locks the session but keeps the pairing, so the PIN alone brings the cashier
        // back.
        cloud.refuseNext(
            "POST", events, FakeReply::error(401, "UNAUTHORIZED", "The session has expired."));
        QVERIFY(!cashOut());
        QCOMPARE(m_device->state().phase, PosSessionPhase::locked);
        signInAgain();
    }
    if (QTest::currentTestFailed())
        return;

    // Now the repeat succeeds, yet there is still one cash_out event. Had it been booked twice,
    // the expected cash would be before - 10000 and not before - 5000.
    QVERIFY(cashOut());
    QCOMPARE(cashOuts(), 1);
    QCOMPARE(expectedCash(), before - 5000);
    QCOMPARE(shift.state().shift->value("expected_cash_minor").toInteger(), before - 5000);
}

void TestBackofficeDemo::onlyARoleThatMayMoveCashMovesIt_data()
{
    QTest::addColumn<QByteArray>("staffNo");
    QTest::addColumn<QByteArray>("pin");
    // The expected outcome for both sides: whether the terminal would offer the dialog and whether
    // the service records the movement. The cashier is refused here because this test leaves the
    // role's permissions as they are.
    QTest::addColumn<bool>("allowed");
    QTest::newRow("waiter") << QByteArray(DemoRestaurant::waiterStaffNo)
                            << QByteArray(DemoRestaurant::waiterPin) << false;
    QTest::newRow("cashier") << QByteArray(DemoRestaurant::cashierStaffNo)
                             << QByteArray(DemoRestaurant::cashierPin) << false;
    QTest::newRow("manager") << QByteArray(DemoRestaurant::managerStaffNo)
                             << QByteArray(DemoRestaurant::managerPin) << true;
}

// During the manager's shift each role takes 50.00 out of the drawer in the cash dialog. The
// demo's drawer records hold it only for a role with "cash_drawer.update", which is the rule the
// terminal offers the dialog by; the others read why the service refused it, and the drawer's
// expected cash stays.
void TestBackofficeDemo::onlyARoleThatMayMoveCashMovesIt()
{
    QFETCH(QByteArray, staffNo);
    QFETCH(QByteArray, pin);
    QFETCH(bool, allowed);
    // Works on the restaurant of this till and not on the one from init. The waiter and the
    // cashier get a second till built on the manager's; in the manager's own row there is no
    // second one.
    DemoTill manager(DemoRestaurant::managerStaffNo, DemoRestaurant::managerPin);
    std::unique_ptr<DemoTill> other;
    if (staffNo != DemoRestaurant::managerStaffNo)
        other = std::make_unique<DemoTill>(manager, staffNo.constData(), pin.constData());
    DemoTill &till = other ? *other : manager;
    QCOMPARE(mayMoveCash(till.scope().read(posSessionStateProvider).permissions), allowed);

    const auto *backoffice = till.restaurant->findChild<DemoBackoffice *>();
    const auto expectedCash = [backoffice] {
        return backoffice->openShift(DemoRestaurant::harbourRestaurantId)
            ->value("expected_cash_minor")
            .toInteger();
    };
    const qint64 before = expectedCash();
    // Drawer events may exist already, so the test notes how many and later looks only at those
    // added after them.
    const qsizetype eventsBefore = backoffice->drawerEvents().size();
    // The dialog's state is built directly, also for roles the terminal would not offer it to.
    // That is how the service's own refusal gets tested.
    CashManagementDialogState dialog(till.scope());
    dialog.setCashIn(false);
    dialog.amountField()->setText(QStringLiteral("50.00"));
    dialog.reasonField()->setText(QStringLiteral("Cash drop"));
    await(dialog.submitMovement());

    const QList<QJsonObject> events = backoffice->drawerEvents().mid(eventsBefore);
    QCOMPARE(dialog.recorded(), allowed);
    if (allowed) {
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().value("event_type").toString(), QStringLiteral("cash_out"));
        QCOMPARE(events.first().value("amount_minor").toInteger(), 5000);
        QCOMPARE(expectedCash(), before - 5000);
        QCOMPARE(dialog.successText(), QStringLiteral("Cash out €50.00 recorded for audit"));
        return;
    }
    // A refusal must leave nothing behind: no event, the same expected cash, and a text that tells
    // the staff member what to do.
    QVERIFY(events.isEmpty());
    QCOMPARE(expectedCash(), before);
    QCOMPARE(dialog.errorText(),
        QStringLiteral("This staff role is missing the required permission. Ask the manager to "
                       "adjust the role."));
}

void TestBackofficeDemo::profileFollowsWhoIsSignedIn()
{
    POSProfileController &profile = m_device->scope->read(posProfileControllerProvider);
    QTRY_VERIFY(profile.state().profile.has_value());
    QCOMPARE(profile.state().staff().value("staff_no").toString(),
        QLatin1String(DemoRestaurant::cashierStaffNo));
    // No shift has been opened yet, so the profile has neither a shift nor a report to show.
    QVERIFY(!profile.state().shift());
    QVERIFY(!profile.state().xReport());
    ShiftController &shift = m_device->scope->read(shiftControllerProvider);
    QTRY_VERIFY(!shift.state().loading);
    // Opened by the cashier so that the manager, signing in next, has a shift to find in the
    // profile.
    QVERIFY(await(shift.openShift(10000, {})));

    m_device->session().signOut();
    // Compared without waiting: the cashier's profile must be gone as soon as signOut returns.
    QCOMPARE(profile.state(), POSProfileState::idle);
    await(m_device->session().login(QStringLiteral("en"),
        QLatin1String(DemoRestaurant::managerStaffNo), PosLoginMethod::pin,
        QLatin1String(DemoRestaurant::managerPin)));
    // The manager works in more than one restaurant: this one.
    PosSessionController &session = m_device->session();
    // A copy: choosing replaces the session's state, and with it the list.
    const QList<PosRestaurantAccess> choices = session.state().pendingRestaurants;
    // The login is not complete until a restaurant is chosen. The loop picks the one where the
    // shift was opened, as the ids compared below belong to it.
    for (const PosRestaurantAccess &access : choices) {
        if (access.restaurantId == DemoRestaurant::harbourRestaurantId) {
            QCoro::Task<> choosing = session.selectLoginRestaurant(access);
            await(std::move(choosing));
            break;
        }
    }
    QCOMPARE(session.state().phase, PosSessionPhase::authenticated);
    QTRY_VERIFY(profile.state().profile.has_value());
    QCOMPARE(profile.state().staff().value("staff_no").toString(),
        QLatin1String(DemoRestaurant::managerStaffNo));
    QVERIFY(profilePermissions(profile.state().staff())
                .contains(QStringLiteral("cashier.shift.close")));
    // The shift the cashier opened appears in the manager's profile under the same id as in the
    // shift controller.
    QCOMPARE(profile.state().shift()->value("id").toInteger(), shift.state().shiftId());
    QVERIFY(!profile.state().xReport()->value("methods").toArray().isEmpty());
}

void TestBackofficeDemo::aShiftOpenedAtAnotherTerminalIsFound_data()
{
    // Each row is a different way to run into the missing shift; all of them must end with the
    // second terminal showing it.
    QTest::addColumn<TerminalAction>("action");

    QTest::newRow("open shift") << TerminalAction([](Scope &scope) {
        ShiftController &shift = scope.read(shiftControllerProvider);
        // Fails for good, unlike the next two rows: the shift that is found is the very reason a
        // new one cannot be opened.
        QVERIFY(!await(shift.openShift(10000, {})));
        QCOMPARE(shift.state().error, QStringLiteral("A shift is already open."));
    });
    QTest::newRow("settle") << TerminalAction([](Scope &scope) {
        // The shared pointer keeps the controller alive while the action runs.
        const std::shared_ptr<SettlementController> settlement
            = scope.hold(settlementControllerProvider);
        await(settlement->prepare(DemoCheckout::tableOrderId));
        const SettlementState &state = settlement->state();
        // Reaching ready shows that preparation went on once the shift was found; otherwise the
        // failure prints the controller's message.
        QVERIFY2(state.phase == SettlementPhase::ready,
            qPrintable(state.error ? state.error->message : QString()));
    });
    QTest::newRow("split") << TerminalAction([](Scope &scope) {
        SplitController split(scope.read(splitServicesProvider), DemoCheckout::takeawayOrderId);
        await(split.prepare());
        QCOMPARE(split.state().errorText, QString());
        QCOMPARE(split.state().phase, SplitPhase::configure);
    });
}

// A second terminal signed in before the first opened the shift: what it refuses for want of a
// shift reads the shift first, finds the one opened at the first terminal and shows it.
void TestBackofficeDemo::aShiftOpenedAtAnotherTerminalIsFound()
{
    QFETCH(TerminalAction, action);
    SessionDevice second;
    const QString base = m_device->cloud.baseUrl();
    // Points the second device at the first one's cloud, so both terminals work in one restaurant.
    // It has to be set before start(), which brings the scope up.
    second.overrides = [base](Scope &scope) {
        scope.override(posDefaultApiBaseUrlProvider,
            [base](Scope &) { return std::make_unique<QString>(base); });
    };
    PosSessionController &session = second.start();
    await(session.pair(QStringLiteral("en"), QLatin1String(DemoRestaurant::pairingCode)));
    await(session.login(QStringLiteral("en"), QLatin1String(DemoRestaurant::cashierStaffNo),
        PosLoginMethod::pin, QLatin1String(DemoRestaurant::cashierPin)));
    QCOMPARE(session.state().phase, PosSessionPhase::authenticated);
    // Two terminals in the service's eyes, not one paired twice.
    QVERIFY(session.state().terminalId != m_device->state().terminalId);
    ShiftController &there = second.scope->read(shiftControllerProvider);
    QTRY_VERIFY_WITH_TIMEOUT(!there.state().loading, patientTimeoutMs);
    // The second terminal has finished its first load and found nothing, so a shift it shows later
    // must come from a new read.
    QVERIFY(!there.hasShift());

    ShiftController &here = m_device->scope->read(shiftControllerProvider);
    QTRY_VERIFY_WITH_TIMEOUT(!here.state().loading, patientTimeoutMs);
    QVERIFY(await(here.openShift(20000, {})));
    // Opening the shift here does not reach the other terminal by itself; the action has to make
    // it look.
    QVERIFY(!there.hasShift());

    action(*second.scope);
    // A failed check inside the action returns only from its lambda, so the test has to stop here
    // itself.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(there.shiftId(), here.shiftId());
    QCOMPARE(there.shiftNo(), here.shiftNo());
}

// Runs on a QCoreApplication, without a window system. The moc file is included after it because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBackofficeDemo)
#include "tst_backoffice_demo.moc"
