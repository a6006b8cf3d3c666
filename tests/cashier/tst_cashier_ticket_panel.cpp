/*
 * Checks the cashier's ticket panel at two levels. Table-driven cases build a CashierState by
 * hand, pass it to functions such as ticketListRows or submitOrderBarFacts and compare the values
 * the panel would show. The other cases sign in to a scripted cloud, drive the controller and the
 * panel's state objects, and then look at the dialogs, the snack bar, the controller's state and
 * the requests the cloud received. There the order matters: replies are scripted before the action
 * that asks for them, and a reply is delayed or held where a test must act while a request is
 * still running.
 */
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "features/cashier/presentation/submit_order_bar_state.h"
#include "features/cashier/presentation/ticket_action_bar_state.h"
#include "features/cashier/presentation/ticket_panel_state.h"
#include "features/shifts/application/shift_controller.h"
#include "quorvale_core/money_format.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_dialog_host.h"
#include "shared/presentation/pos_qml_harness.h"
#include "cashier/cashier_demo_device.h"
#include "cashier/cashier_loopback_session.h"
#include "demo/demo_checkout.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/presentation/guest_check_print_button_state.h"
#include "support/fake_cloud.h"
#include "support/qcoro_test.h"

#include <QFontMetricsF>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QJsonArray>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Refers to the plugin class of the statically linked QML module, so that the linker keeps it and
// Qt registers it at start-up. Without the reference an engine could not import the module from a
// static build.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

// QTest::addColumn and QFETCH carry their values through QVariant, which requires a declared
// metatype for each custom column type. The macro specialises a template, so it has to stand
// outside any namespace and take the full type name. A new custom column type needs its own entry
// here.
Q_DECLARE_METATYPE(quorvale::CashierState)
Q_DECLARE_METATYPE(quorvale::PosSessionState)
Q_DECLARE_METATYPE(quorvale::TicketLineDecrement)
Q_DECLARE_METATYPE(quorvale::CashierRightMode)
Q_DECLARE_METATYPE(quorvale::test::FakeReply)

namespace {

// Builds one ticket line whose name equals its id, so expected row lists can be written as plain
// ids. Only a submitted line gets an order item id and a server total: three of 500 give 1500,
// while a draft line keeps the default total. Submitted lines share item id 900, so tells them
// apart only by id. Tests that need a gift or a discount set it on the result.
TicketLine line(const QString &id, int quantity, qint64 unit, bool submitted = false)
{
    TicketLine out;
    out.id = id;
    out.name = id;
    out.quantity = quantity;
    out.unitPriceMinor = unit;
    out.submitted = submitted;
    out.orderItemId = submitted ? 900 : 0;
    if (submitted)
        out.serverTotalMinor = unit * quantity;
    return out;
}

// The initial state counts as dine-in without a table, which several cases rely on: they set
// "takeaway" themselves when they need it, and lines added to this state bring up the "Choose
// table or takeaway" label.
CashierState draft(const QString &lang = QStringLiteral("en"))
{
    return CashierState::initial(lang);
}

// An unpaid dine-in order of table A1, loaded with its submitted lines.
CashierState loaded(QList<TicketLine> lines, bool appending = false,
    const QString &status = QStringLiteral("accepted"), const QString &payment = QStringLiteral("unpaid"))
{
    // The order id is set whether or not staff are adding to the order; appendModeActive alone
    // separates the two. With false the ticket is a viewed order, with true it is in append mode
    // and its pending lines count.
    CashierState state = draft();
    state.lines = lines;
    state.appendOrderId = 102;
    state.appendOrderLabel = QStringLiteral("A-102");
    state.appendModeActive = appending;
    state.selectedTableId = 1;
    state.tableName = QStringLiteral("A1");
    state.loadedTableSessionPartyId = 7;
    state.loadedOrderStatus = status;
    state.loadedOrderPaymentStatus = payment;
    return state;
}

// An empty permission list stands for staff who may do nothing extra. The demo flag changes only
// the phase, so a demo case can show what that phase allows without any permission.
PosSessionState staff(QStringList permissions, bool demo = false)
{
    PosSessionState session;
    session.phase = demo ? PosSessionPhase::demo : PosSessionPhase::authenticated;
    session.permissions = permissions;
    return session;
}

// Flattens rows to strings for one comparison: a section becomes key and count, as in
// "section-submitted:3", and a line becomes its bare key. A failure therefore shows order,
// grouping and counts together.
QStringList rowKeys(const QList<TicketListRow> &rows)
{
    QStringList keys;
    for (const TicketListRow &row : rows)
        keys.append(row.section ? QStringLiteral("%1:%2").arg(row.key).arg(row.count) : row.key);
    return keys;
}

// Waits for the session to leave its loading phase before it reads the cashier controller, so a
// test does not start on a half-restored session. The result of the wait is dropped: after the
// timeout the controller is returned all the same, and the test's own checks have to catch it. The
// reference comes from the harness's scope, so the harness must stay alive while it is used.
CashierController &settledCashier(PosQmlHarness &harness)
{
    const PosSessionController &session = harness.scope().read(posSessionControllerProvider);
    (void)QTest::qWaitFor([&] { return session.state().phase != PosSessionPhase::loading; });
    return harness.scope().read(cashierControllerProvider);
}

// A cashier signed in to a scripted loopback cloud with a one-dish menu; `shift` answers the
// current shift (null: none open).
struct SignedInTicket {
    // Members are destroyed in reverse order, so the harness with its controllers goes first and
    // the cloud they talk to goes last. Keep the cloud declared above the harness.
    FakeCloud cloud;
    PosQmlHarness harness;
    // Stays null when the cloud could not listen, and is reset to null when the menu did not
    // become ready in time. A check in the constructor could not end the test function, so each
    // test verifies this pointer before using it.
    CashierController *cashier = nullptr;

    // Signs in first, then scripts the routes that sending a draft needs, and only then waits for
    // the session and the menu. Tests add their own routes afterwards, such as the current shift
    // or order 102.
    explicit SignedInTicket(bool demo = false, QStringList permissions = { "order.create" })
    {
        if (!cloud.listen())
            return;
        signInToLoopback(harness, cloud, permissions, demo);
        cloud.on("GET", QStringLiteral("/v2/pos/restaurants/*/tables"),
            FakeReply::json({ { "items", QJsonArray {} } }));
        // The created order's id has to match the route scripted next: a new order comes back as
        // 500, and reading order 500 then finds a reply.
        cloud.on("POST", QStringLiteral("/v2/pos/orders"),
            FakeReply::json({ { "id", 500 }, { "display_number_text", "T-500" } }));
        cloud.on("GET", QStringLiteral("/v2/pos/orders/500"),
            FakeReply::json({ { "id", 500 }, { "display_number_text", "T-500" }, { "status", "submitted" },
                { "order_type", "takeaway" }, { "items", QJsonArray {} } }));
        cashier = &settledCashier(harness);
        // The tests take their dish from the loaded menu, so without a ready catalog there is
        // nothing to put on the ticket.
        if (!QTest::qWaitFor([this] { return cashier->state().catalogStatus == CatalogStatus::ready; }))
            cashier = nullptr;
    }

    // May be called again during a test to change the answer; the "elsewhere" case of
    // openShiftGuard first serves no shift and then an open one. A delay keeps the shift loading
    // long enough for a test to submit meanwhile.
    void serveShift(bool open, int delayMs = 0)
    {
        // Both branches are wrapped in QJsonValue because the conditional needs one common type:
        // an object for an open shift, JSON null for none.
        FakeReply reply = FakeReply::json({ { "shift",
            open ? QJsonValue(QJsonObject { { "id", 3 }, { "shift_no", "S-3" }, { "status", "open" } })
                 : QJsonValue(QJsonValue::Null) } });
        reply.delayMs = delayMs;
        cloud.on("GET", QStringLiteral("/v2/pos/shifts/current"), reply);
    }

    // A draft of one dish, ready to be sent once the takeaway menu is in.
    void fillTakeaway()
    {
        // The order type comes first and the wait for the catalog after it, because the dish must
        // be taken from the menu that belongs to takeaway. If the wait times out, value(0) yields
        // a default-constructed item rather than reading past the end.
        cashier->orderContext().setOrderType(QStringLiteral("takeaway"));
        (void)QTest::qWaitFor([this] { return cashier->state().catalogStatus == CatalogStatus::ready; });
        cashier->addItemWithConfiguration(cashier->state().items.value(0), {});
    }

    qsizetype ordersSent() const { return cloud.requests("POST", QStringLiteral("/v2/pos/orders")).size(); }
};

// The text of the snack bar on screen, empty when none shows.
QString snackText(PosQmlHarness &harness)
{
    // A missing item and a hidden one both give an empty string, so a test can expect "" for
    // "nothing is shown" whether or not a snack bar was ever created.
    QQuickItem *text = harness.item("pos-snack-bar-text");
    return text && text->isVisible() ? text->property("text").toString() : QString();
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. A new case is therefore usually one
// more row. Rows are built before their test body runs, so they hold plain states and replies, not
// live controllers.
class TestCashierTicketPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Redirects the standard locations to test directories, so that settings and caches
        // written by the tests do not mix with those of an installed application. It has to happen
        // before the first harness or device is created.
        QStandardPaths::setTestModeEnabled(true);
        qRegisterMetaType<CashierState>();
    }

    // The rows pin the sizing rule: round the measured width up, add 1, keep at least the current
    // width and stop at 104. So 90.4 becomes 91 and then 92, 70.2 becomes 72 and loses to the 84
    // in use, and 120 becomes 121 and is cut to 104.
    void amountColumnReserve_data()
    {
        QTest::addColumn<qreal>("current");
        QTest::addColumn<qreal>("measured");
        QTest::addColumn<qreal>("width");
        QTest::newRow("70.2 keeps 84") << 84.0 << 70.2 << 84.0;
        QTest::newRow("90.4 gives 92") << 84.0 << 90.4 << 92.0;
        QTest::newRow("120 gives 104") << 84.0 << 120.0 << 104.0;
        // Here 90.4 again asks for 92, but 96 is already reserved and stays. The column does not
        // shrink while shorter amounts come and go.
        QTest::newRow("a smaller width changes nothing") << 96.0 << 90.4 << 96.0;
    }

    void amountColumnReserve()
    {
        QFETCH(qreal, current);
        QFETCH(qreal, measured);
        QFETCH(qreal, width);
        QCOMPARE(TicketAmountColumn::reserve(current, measured), width);
    }

    // A discounted line reserves its amount, 5 and the discount together; a gift reserves 0.
    void amountColumnReservesTheDiscount()
    {
        // The expected width is measured with the same font the function receives, so the test
        // does not depend on the pixel widths of one particular machine's fonts.
        QFont base(QStringLiteral("Noto Sans"));
        base.setPixelSize(11);
        CashierState state = draft();
        TicketLine discounted = line("a", 1, 123400);
        discounted.discountMinor = 300;
        state.lines = { discounted };
        // A size of 0 keeps the 11 pixels of the base font. The sizes and weights passed below
        // have to equal those the column measures with, 800 for the amount and 12 pixels at 900
        // for the discount; otherwise the two sums differ.
        const auto width = [&base](const QString &text, int size, int weight) {
            QFont font = base;
            if (size > 0)
                font.setPixelSize(size);
            font.setWeight(QFont::Weight(weight));
            return QFontMetricsF(font).horizontalAdvance(text);
        };
        const qreal amount = width(formatMoneyMinor(123400, "EUR"), 0, 800);
        const qreal together = amount + 5 + width("- " + formatMoneyMinor(300, "EUR"), 12, 900);
        // The case proves something only if the amount alone fits in 84 while amount and discount
        // together need between 84 and 104. Outside that range the lower or upper limit would hide
        // whether the discount was counted. For example, 60 + 5 + 30 = 95 is usable and gives 96.
        if (amount + 1 > 84 || together + 1 <= 84 || together + 1 > 104)
            QSKIP("this font measures outside the range the case needs");
        QCOMPARE(TicketAmountColumn::measure(state, base), std::ceil(together) + 1);
        // The discount of 300 is still on the line; the gift flag alone removes the reservation,
        // and the result falls back to the minimum of 84.
        state.lines.first().isGift = true;
        QCOMPARE(TicketAmountColumn::measure(state, base), 84.0);
    }

    // Each row lists the expected rows in order, the element at the header's end and the hint of a
    // closing empty section. Only append mode has a section for pending lines, and a draft has no
    // sections at all.
    void lineListSections_data()
    {
        QTest::addColumn<CashierState>("state");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("hint");
        // The quantities 1, 3 and 2 add up to 6, yet the section is expected to show 3: it counts
        // lines, not pieces.
        const QList<TicketLine> three { line("s1", 1, 500, true), line("s2", 3, 500, true),
            line("s3", 2, 500, true) };
        // The state also holds the pending line p1, which must not appear: while an order is only
        // viewed, its list is limited to submitted lines. The append-mode row further down has the
        // same lines and does list p1.
        QTest::newRow("viewed order, three submitted lines")
            << loaded(three + QList<TicketLine> { line("p1", 1, 300) }) << QStringList { "section-submitted:3", "s1", "s2", "s3" }
            << "addItems" << "";
        // With nothing pending the append section still appears, with a count of 0, because it
        // carries the hint that tells staff what to do next.
        QTest::newRow("append mode without pending lines")
            << loaded(three, true) << QStringList { "section-submitted:3", "s1", "s2", "s3", "section-append:0" }
            << "exitAppend" << "Choose dishes from the menu, then submit add-items.";
        QTest::newRow("append mode with a pending line")
            << loaded(three + QList<TicketLine> { line("p1", 1, 300) }, true)
            << QStringList { "section-submitted:3", "s1", "s2", "s3", "section-append:1", "p1" }
            << "exitAppend" << "";
        // Two lines with quantities 1 and 2 must read "2 items", so this text counts lines as
        // well.
        CashierState plain = draft();
        plain.lines = { line("p1", 1, 300), line("p2", 2, 300) };
        QTest::newRow("draft") << plain << QStringList { "p1", "p2" } << "count" << "";
    }

    void lineListSections()
    {
        QFETCH(CashierState, state);
        QFETCH(QStringList, rows);
        QFETCH(QString, end);
        QFETCH(QString, hint);
        const QList<TicketListRow> list = ticketListRows(state);
        QCOMPARE(rowKeys(list), rows);
        // A hint can be seen only when a section closes the list, that is, when no line follows
        // it. If the last row is a line, the hint compares as empty.
        QCOMPARE(list.last().section ? list.last().hint : QString(), hint);
        // Passes the permission to add items, so the header's end depends here on the ticket's
        // state alone.
        const QVariantMap context = ticketContextFacts(state, staff({ "order.add_items" }));
        QCOMPARE(context.value("endElement").toString(), end);
        if (end == u"count")
            QCOMPARE(context.value("itemCountText").toString(), QStringLiteral("2 items"));
    }

    // The states come without lines because the test puts in one submitted line of the given
    // quantity. The tooltip follows the quantity only, "Void item" at 1 and "Change quantity"
    // above it, even where the action is locked.
    void submittedLineMinus_data()
    {
        QTest::addColumn<CashierState>("state");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<TicketLineDecrement>("decrement");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("unpaid, quantity 1") << loaded({}) << 1 << TicketLineDecrement::adjust << "Void item";
        QTest::newRow("unpaid, quantity 3") << loaded({}) << 3 << TicketLineDecrement::adjust << "Change quantity";
        // This row and the next write the payment status in unusual case. Both must lock the line,
        // so the status has to be compared without regard to case.
        QTest::newRow("PAID") << loaded({}, false, "served", "PAID") << 1 << TicketLineDecrement::explainLock << "Void item";
        QTest::newRow("Partially_Paid") << loaded({}, false, "served", "Partially_Paid") << 2 << TicketLineDecrement::explainLock << "Change quantity";
        // The payment status is still "unpaid" here; the collected 100 alone is enough to lock the
        // line.
        CashierState collected = loaded({});
        collected.loadedBillPaidMinor = 100;
        QTest::newRow("something collected") << collected << 1 << TicketLineDecrement::explainLock << "Void item";
        // Nothing has been paid on this bill either. Its split mode locks the line, since a
        // changed line would alter shares already worked out.
        CashierState split = loaded({});
        split.loadedBillSplitMode = QStringLiteral("by_payer");
        split.loadedBillId = 8;
        QTest::newRow("split bill") << split << 1 << TicketLineDecrement::explainLock << "Void item";
        CashierState locked = loaded({});
        locked.loadedOrderAppendLocked = true;
        QTest::newRow("append locked") << locked << 1 << TicketLineDecrement::explainLock << "Void item";
        // While a submission runs the minus does nothing at all, in contrast to a locked line,
        // whose minus still explains itself.
        CashierState busy = loaded({});
        busy.submitting = true;
        QTest::newRow("submitting") << busy << 1 << TicketLineDecrement::none << "Void item";
    }

    // The minus of a submitted line voids or reduces it, or explains why it cannot; it never
    // increments.
    void submittedLineMinus()
    {
        QFETCH(CashierState, state);
        QFETCH(int, quantity);
        QFETCH(TicketLineDecrement, decrement);
        QFETCH(QString, tooltip);
        state.lines = { line("s1", quantity, 500, true) };
        QCOMPARE(ticketLineDecrement(state, state.lines.first()), decrement);
        // Row 0 is the heading of the submitted section, so the line itself is row 1.
        const TicketListRow row = ticketListRows(state).at(1);
        QCOMPARE(row.decrementTooltip, tooltip);
        // The button stays enabled for explainLock too, because pressing it is the way to the
        // explanation. Only none disables it.
        QCOMPARE(row.canDecrement, decrement != TicketLineDecrement::none);
        QVERIFY(!row.canIncrement);
    }

    // The columns hold the object names of the dialog and of its close button; the payment status
    // of the served order decides which dialog must open.
    void submittedLineMinusOpensItsDialog_data()
    {
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("close");
        QTest::newRow("unpaid: the adjustment form") << "unpaid" << "order-item-adjustment-dialog"
                                                     << "order-item-adjustment-cancel";
        QTest::newRow("paid: why it cannot change") << "paid" << "order-item-adjustment-blocked"
                                                    << "order-item-adjustment-blocked-close";
    }

    // On the panel, the minus of a submitted line of a loaded order opens the real form (once the
    // order, read again, is still unpaid) or notice; closing it sends nothing.
    void submittedLineMinusOpensItsDialog()
    {
        QFETCH(QString, payment);
        QFETCH(QString, dialog);
        QFETCH(QString, close);
        SignedInTicket ticket;
        QVERIFY(ticket.cashier);
        const QString orderRoute = QStringLiteral("/v2/pos/orders/102");
        // Scripted before the order is loaded, and used twice: for loading the ticket and for the
        // fresh read after the minus is pressed. Both see the same payment status, so the row's
        // value decides between form and notice.
        ticket.cloud.on("GET", orderRoute,
            FakeReply::json({ { "id", 102 }, { "display_number_text", "A-102" },
                { "status", "accepted" }, { "payment_status", payment },
                { "order_type", "takeaway" },
                { "items",
                    QJsonArray { QJsonObject { { "id", 21 }, { "menu_item_id", 55 },
                        { "menu_id", 1 }, { "category_id", 2 }, { "name", "Noodles" },
                        { "quantity", 1 }, { "unit_price_minor", 500 },
                        { "total_minor", 500 } } } } }));
        CashierController &cashier = *ticket.cashier;
        await(cashier.memberAndBill().loadOrderIntoTicket(102, QString()));
        // A copy taken before the press, to show at the end that opening and closing the dialog
        // left the lines as they were.
        const CashierState state = cashier.state();
        QCOMPARE(state.submittedLines().size(), 1);
        TicketPanelState panel;
        panel.setCashier(&cashier);
        panel.decrement(ticket.harness.anchor(), state.lines.first().id);
        // The dialog can appear only after the event loop has run, and for an unpaid order after
        // another reply from the cloud, hence the repeated check instead of a single one.
        QTRY_VERIFY(ticket.harness.isOpen(dialog));
        QVERIFY(ticket.harness.click(close));
        QTRY_VERIFY(!ticket.harness.isOpen(dialog));
        QCOMPARE(cashier.state().lines, state.lines);
        // Closing the form must not count as confirming it, so no adjustment may have reached the
        // cloud.
        QVERIFY(ticket.cloud.requests("POST", orderRoute + "/item-adjustments").isEmpty());
    }

    void headerEndStaysBesideTheChips_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("orderType");
        QTest::newRow("takeaway") << "en" << "takeaway";
        QTest::newRow("dine-in") << "en" << "dine_in";
        QTest::newRow("takeaway, right to left") << "ar" << "takeaway";
        QTest::newRow("dine-in, German") << "de" << "dine_in";
    }

    // A viewed order's Add items gives way to Exit add items once staff add to it: each stands
    // whole beside the chips (the order's chip then reads "Add items → A-102"), never over them.
    void headerEndStaysBesideTheChips()
    {
        QFETCH(QString, lang);
        QFETCH(QString, orderType);
        // The panel is loaded alone at a fixed width of 380, where header texts compete for space.
        // For Arabic the layout is mirrored, and childrenInherit passes that on to the nested
        // items; without it only the panel's own anchors would flip.
        PosQmlHarness harness(QSize(1280, 800),
            QStringLiteral("TicketPanel { width: 380; height: 760; "
                           "cashier: Cashier; LayoutMirroring.enabled: %1; "
                           "LayoutMirroring.childrenInherit: true }")
                .arg(lang == u"ar" ? "true" : "false"));
        QVERIFY(harness.isReady());
        CashierController &cashier = settledCashier(harness);
        // The language is set on the controller and again in the state below. replaceState swaps
        // the whole state, and loaded() starts from English, so without the second step the header
        // would return to English texts.
        await(cashier.setLanguage(lang));
        CashierState state = loaded({ line("s", 1, 500, true) });
        state.langCode = lang;
        state.orderType = orderType;
        QQuickItem *header = harness.item("ticket-context-header");
        // Maps an item's rectangle to scene coordinates. The button and the chips may have
        // different parents, so their own x and y could not be compared.
        const auto scene = [](const QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        // Both passes use the same panel, first viewing and then appending. The second pass
        // therefore also covers the change from one button to the other in a header that is
        // already laid out.
        for (const char *end : { "ticket-header-add-items", "ticket-header-exit-append" }) {
            state.appendModeActive = end == QLatin1String("ticket-header-exit-append");
            cashier.replaceState(state);
            QQuickItem *button = harness.item(QLatin1String(end));
            QTRY_VERIFY(button->isVisible());
            // Qt Quick layouts place their items in the polish step. Until no polish is pending,
            // the geometry can still be that of the previous state, and the overlap checks would
            // judge old positions.
            QTRY_VERIFY(!QQuickTest::qIsPolishScheduled(harness.window()));
            QVERIFY2(scene(header).contains(scene(button)), end);
            for (const char *name : { "ticket-order-chip", "ticket-table-chip" }) {
                const QQuickItem *chip = harness.item(QLatin1String(name));
                // A hidden chip passes, since its leftover geometry covers nothing on screen. The
                // message names the button and the chip, which the loop would otherwise hide.
                QVERIFY2(!chip->isVisible() || !scene(chip).intersects(scene(button)),
                         qPrintable(QStringLiteral("%1 over %2").arg(end, name)));
            }
        }
        POS_VERIFY_NO_WARNINGS();
    }

    // The minus works from 2 on; at 99 the plus stays enabled and the controller keeps 99.
    void guestCount()
    {
        // The checks on the state alone use a default session, so showing the guest count needs no
        // permission. The limit is tested through a real controller, because that is where the
        // count is kept.
        CashierState state = draft();
        QVERIFY(ticketContextFacts(state, {}).value("guestShown").toBool());
        QVERIFY(!ticketContextFacts(state, {}).value("guestCanDecrease").toBool());
        PosQmlHarness harness;
        CashierController &cashier = settledCashier(harness);
        TicketPanelState panel;
        panel.setCashier(&cashier);
        panel.setGuestCount(99);
        QCOMPARE(cashier.state().guestCount, 99);
        QVERIFY(panel.context().value("guestCanDecrease").toBool());
        // Asking for 100 goes through the panel like a press of the plus at 99. The limit has to
        // hold in the controller, as the panel does not stop the request.
        panel.setGuestCount(100);
        QCOMPARE(cashier.state().guestCount, 99);
        state.orderType = QStringLiteral("takeaway");
        QVERIFY(!ticketContextFacts(state, {}).value("guestShown").toBool());
    }

    // The first column names a situation that the test turns into a state. The same open table
    // appears with the tables pane and with the menu pane: the message is equal, but the order and
    // clear buttons belong to the tables pane only.
    void emptyState_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<CashierRightMode>("pane");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("order");
        QTest::addColumn<bool>("clear");
        QTest::newRow("nothing") << "none" << CashierRightMode::menu
                                 << "Choose menu items to start this ticket." << false << false;
        QTest::newRow("dine-in without a table") << "no table" << CashierRightMode::menu
            << "Choose a table or switch this ticket to takeaway before adding items." << false << false;
        QTest::newRow("empty open session, tables shown") << "empty open" << CashierRightMode::tables
            << "This table is open but has no billable items. Continue ordering or clear it after guests leave."
            << true << true;
        QTest::newRow("empty open session, menu shown") << "empty open" << CashierRightMode::menu
            << "This table is open but has no billable items. Continue ordering or clear it after guests leave."
            << false << false;
        // Unfinished records take both buttons away even beside the tables pane, since clearing or
        // continuing would pass over an open order.
        QTest::newRow("unresolved records") << "unresolved" << CashierRightMode::tables
            << "This table has unfinished records. Handle them in Orders." << false << false;
        // A free table offers ordering but no clearing: it has no session to end.
        QTest::newRow("free table, tables shown") << "free" << CashierRightMode::tables
            << "Choose menu items to start this ticket." << true << false;
    }

    void emptyState()
    {
        QFETCH(QString, table);
        QFETCH(CashierRightMode, pane);
        QFETCH(QString, message);
        QFETCH(bool, order);
        QFETCH(bool, clear);
        CashierState state = draft();
        state.rightMode = pane;
        // A draft starts as dine-in, so without this step the "nothing" row would ask for a table
        // instead of showing the general message.
        if (table == u"none")
            state.orderType = QStringLiteral("takeaway");
        // Builds the one table the remaining situations need. An open session is occupied with
        // session id 40, a free table has id 0, and only "unresolved" has an open order. The
        // selected id must equal the table's id, or the state would point at a table it does not
        // hold.
        if (table != u"none" && table != u"no table") {
            DiningTable dining;
            dining.tableId = 4;
            dining.name = QStringLiteral("B4");
            dining.occupied = table != u"free";
            dining.sessionId = table == u"free" ? 0 : 40;
            dining.openOrderCount = table == u"unresolved" ? 1 : 0;
            state.tables = { dining };
            state.selectedTableId = 4;
        }
        const QVariantMap facts = ticketEmptyFacts(state);
        QVERIFY(facts.value("shown").toBool());
        QCOMPARE(facts.value("message").toString(), message);
        QCOMPARE(facts.value("orderShown").toBool(), order);
        QCOMPARE(facts.value("clearShown").toBool(), clear);
    }

    // Expected texts are in the order subtotal, discount, tax label, due, progress. An empty
    // string for tax or progress means that the part is hidden, not that its text is blank.
    void totals_data()
    {
        QTest::addColumn<CashierState>("state");
        QTest::addColumn<QStringList>("expected"); // subtotal, discount, tax label or "", due, progress
        QTest::newRow("empty ticket") << draft() << QStringList { "€0.00", "-€0.00", "", "€0.00", "" };
        CashierState gift = draft();
        // A gift stays in the subtotal and is taken off as a discount: 12.00 + 8.00 gives 20.00,
        // less 12.00 leaves 8.00 due.
        TicketLine free = line("g", 1, 1200);
        free.isGift = true;
        gift.lines = { free, line("p", 1, 800) };
        QTest::newRow("a gift line") << gift << QStringList { "€20.00", "-€12.00", "", "€8.00", "" };
        // Exclusive tax comes on top of the price: 10.00 + 1.50 = 11.50 due.
        CashierState exclusive = draft();
        exclusive.lines = { line("p", 1, 1000) };
        exclusive.taxMinor = 150;
        exclusive.taxPriceMode = QStringLiteral("exclusive");
        QTest::newRow("tax added") << exclusive << QStringList { "€10.00", "-€0.00", "Tax", "€11.50", "" };
        // The same 1.50 is now part of the price, so the amount due stays 10.00 and only the label
        // changes.
        CashierState inclusive = exclusive;
        inclusive.taxPriceMode = QStringLiteral("inclusive");
        QTest::newRow("tax included") << inclusive
                                      << QStringList { "€10.00", "-€0.00", "Tax included", "€10.00", "" };
        // Once a bill is loaded, the amount due is what remains of it: 10000 - 4000 = 6000 minor
        // units, shown as €60.00. The subtotal keeps the full €100.00.
        CashierState partly = loaded({ line("s", 1, 10000, true) });
        partly.loadedBillId = 8;
        partly.loadedBillTotalMinor = 10000;
        partly.loadedBillPaidMinor = 4000;
        QTest::newRow("partly paid bill") << partly << QStringList { "€100.00", "-€0.00", "", "€60.00",
            "Collected €40.00; remaining €60.00" };
        // With nothing left to pay, the progress line disappears rather than reporting a remainder
        // of zero.
        CashierState whole = partly;
        whole.loadedBillPaidMinor = 10000;
        QTest::newRow("fully paid bill") << whole << QStringList { "€100.00", "-€0.00", "", "€0.00", "" };
    }

    void totals()
    {
        QFETCH(CashierState, state);
        QFETCH(QStringList, expected);
        const QVariantMap facts = ticketTotalsFacts(state);
        QCOMPARE(facts.value("subtotalText").toString(), expected.at(0));
        QCOMPARE(facts.value("discountText").toString(), expected.at(1));
        // The label is compared only when its flag is set, so a text left behind a hidden element
        // does not fail the case. The progress text below is handled in the same way.
        QCOMPARE(facts.value("taxShown").toBool() ? facts.value("taxLabel").toString() : QString(), expected.at(2));
        QCOMPARE(facts.value("dueText").toString(), expected.at(3));
        QCOMPARE(facts.value("progressShown").toBool() ? facts.value("progressText").toString() : QString(),
            expected.at(4));
    }

    // Three languages cover the wording and the punctuation between the parts. The last row shows
    // that an error of the promotion preview replaces the whole summary and its icon, although the
    // gifts are still there.
    void benefitsSummary_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("previewError");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        QTest::newRow("English") << "en" << "" << "Benefits: 2 gifts, Order benefit" << "local_offer";
        QTest::newRow("Chinese") << "zh-CN" << "" << "优惠：赠品 2 项、整单优惠" << "local_offer";
        QTest::newRow("Spanish") << "es" << "" << "Beneficios: 2 regalos, Descuento del pedido" << "local_offer";
        QTest::newRow("preview error") << "en" << "Code expired" << "Code expired" << "error";
    }

    void benefitsSummary()
    {
        QFETCH(QString, lang);
        QFETCH(QString, previewError);
        QFETCH(QString, text);
        QFETCH(QString, icon);
        CashierState state = draft(lang);
        TicketLine first = line("g1", 1, 500);
        first.isGift = true;
        TicketLine second = line("g2", 1, 700);
        second.isGift = true;
        // Two of the three lines are gifts, which gives "2 gifts"; the paid line must not be
        // counted.
        state.lines = { first, second, line("p", 2, 1000) };
        // An adjustment of the bill as a whole is what adds "Order benefit" after the gifts.
        state.billAdjustmentMinor = 200;
        state.promotionPreviewError = previewError;
        const QVariantMap facts = ticketBenefitsFacts(state, staff({}));
        QVERIFY(facts.value("benefitsShown").toBool());
        QCOMPARE(facts.value("benefitsText").toString(), text);
        QCOMPARE(facts.value("benefitsIcon").toString(), icon);
        QVERIFY(!facts.value("memberShown").toBool());
    }

    // A long member number shows its last 8; the member can be removed from a draft only.
    void memberChip()
    {
        // The number has 15 digits, so the chip drops the first 7 and shows "…45678901".
        CashierState state = draft();
        state.memberId = 5;
        state.memberNo = QStringLiteral("880012345678901");
        // Two maps use the key benefitsShown. In the header's context a member alone is enough to
        // set it; in the benefits facts it covers only the summary of gifts and discounts, which
        // is why it is false there with the same state.
        QVERIFY(ticketContextFacts(state, {}).value("benefitsShown").toBool());
        QVariantMap facts = ticketBenefitsFacts(state, staff({ "membership.read" }));
        QCOMPARE(facts.value("memberText").toString(), QStringLiteral("Member: …45678901"));
        QVERIFY(facts.value("clearShown").toBool());
        QVERIFY(facts.value("memberTappable").toBool());
        QVERIFY(!facts.value("benefitsShown").toBool());
        // Setting the order id is enough to end the draft, even with append mode off. The
        // permission is unchanged, so the difference comes from the order alone.
        state.appendOrderId = 9;
        facts = ticketBenefitsFacts(state, staff({ "membership.read" }));
        QVERIFY(!facts.value("clearShown").toBool());
        QVERIFY(!facts.value("memberTappable").toBool());
    }

    // Each row gives the expected condition of the seven commands in the fixed order in which
    // ticketCommands returns them. Changing that order means changing each list here.
    void commands_data()
    {
        QTest::addColumn<CashierState>("state");
        QTest::addColumn<PosSessionState>("session");
        // Per command key: "-" hidden, "on" enabled, or the tooltip of a disabled one.
        QTest::addColumn<QStringList>("expected"); // member, benefits, split, settle, confirmation, guest check, complete
        const QString permission = posT("en", "error.permission");
        const QString splitOnly = QStringLiteral("Split checkout is available for submitted unpaid tickets.");
        const QString submitFirst = posT("en", "ticket.submit_before_checkout");
        CashierState empty = draft();
        // The demo phase does not replace the permission for the member command, which stays
        // refused. The other visible commands are disabled for reasons of the ticket, since it has
        // no items yet.
        QTest::newRow("demo, empty ticket") << empty << staff({}, true)
                                            << QStringList { permission, "Add an item first.", splitOnly, submitFirst, "-", "-", "-" };
        // A takeaway draft can be settled directly, without being submitted first. The benefits
        // command is on although the permission list is empty, because this is the demo.
        CashierState takeaway = draft();
        takeaway.orderType = QStringLiteral("takeaway");
        takeaway.lines = { line("p", 1, 500) };
        QTest::newRow("demo, takeaway draft") << takeaway << staff({}, true)
                                              << QStringList { permission, "on", splitOnly, "on", "-", "-", "-" };
        // Unlike the takeaway draft above, a dine-in draft must be submitted before checkout, even
        // with a table and a line on it.
        CashierState table = draft();
        table.selectedTableId = 1;
        table.lines = { line("p", 1, 500) };
        QTest::newRow("dine-in draft with a table") << table << staff({ "membership.read", "order.discount" })
                                                    << QStringList { "on", "on", splitOnly, submitFirst, "-", "-", "-" };
        // Used for the viewed and the append case with the same single permission. Append mode
        // turns the member command on, but puts split, settle and the guest check out of reach
        // until the added items are dealt with.
        const QList<TicketLine> sent { line("s", 1, 1500, true) };
        QTest::newRow("read without assign, viewed order")
            << loaded(sent) << staff({ "membership.read" })
            << QStringList { permission, permission, "on", "on", "-", "on", "-" };
        QTest::newRow("read without assign, appending")
            << loaded(sent, true) << staff({ "membership.read" })
            << QStringList { "on", permission, splitOnly, submitFirst, "-", "-", "-" };
        // An order still waiting for acceptance shows the confirmation print and hides the guest
        // check; the accepted order above has it the other way round.
        QTest::newRow("awaiting acceptance") << loaded(sent, false, "submitted") << staff({})
                                             << QStringList { permission, permission, "on", "on", "on", "-", "-" };
        // The closing "" differs from "-": completion is visible but disabled, with no tooltip,
        // because the order is paid while the kitchen is still at work.
        CashierState cooking = loaded(sent, false, "preparing", "paid");
        cooking.loadedOrderKdsStatus = QStringLiteral("pending");
        QTest::newRow("paid and cooking") << cooking << staff({})
            << QStringList { permission, permission,
                   posApiErrorText("en", "ORDER_PRICE_LOCKED", QString()), "This ticket is already paid.",
                   "-", "-", "" };
    }

    void commands()
    {
        QFETCH(CashierState, state);
        QFETCH(PosSessionState, session);
        QFETCH(QStringList, expected);
        const QList<TicketCommand> all = ticketCommands(state, session, {});
        // Checked before the loop so that expected.at(i) cannot run past the list if a command is
        // added.
        QCOMPARE(all.size(), 7);
        for (qsizetype i = 0; i < all.size(); ++i) {
            const TicketCommand &one = all.at(i);
            // Folds visibility, enabled state and tooltip into one string. Hidden wins over the
            // rest, so a tooltip on a hidden command is not compared.
            const QString shown = !one.shown ? QStringLiteral("-")
                : one.enabled               ? QStringLiteral("on")
                                            : one.toVariant().value("tooltip").toString();
            // QVERIFY2 is used in place of QCOMPARE so that a failure names the command and what
            // it showed; a bare comparison in a loop would not say which one failed.
            QVERIFY2(shown == expected.at(i), qPrintable(one.key + ": " + shown));
        }
    }

    // Covers both edges: 0 gives no text at all, 99 is the last number written out, and from 100
    // on the text is cut to "99+".
    void commandBadge_data()
    {
        QTest::addColumn<int>("badge");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << "99+";
    }

    void commandBadge()
    {
        QFETCH(int, badge);
        QFETCH(QString, text);
        TicketCommand one;
        one.badge = badge;
        QCOMPARE(one.badgeText(), text);
    }

    void commandLayoutAndHint()
    {
        // When the first argument is true, two rows are used even at width 900. Otherwise the
        // width decides, and 520 is the first width that fits one row.
        QVERIFY(ticketActionTwoRows(true, 900));
        QVERIFY(ticketActionTwoRows(false, 519));
        QVERIFY(!ticketActionTwoRows(false, 520));
        CashierState table = draft();
        table.selectedTableId = 1;
        table.lines = { line("p", 1, 500) };
        // The hint is a pair of text and flag. Both are compared for the draft, but only the text
        // for the viewed order.
        QCOMPARE(ticketActionHint(table), std::make_pair(posT("en", "ticket.submit_before_checkout"), true));
        QCOMPARE(ticketActionHint(loaded({ line("s", 1, 500, true) })).first, posT("en", "ticket.view_order_hint"));
    }

    void submitBar_data()
    {
        QTest::addColumn<CashierState>("state");
        QTest::addColumn<QString>("label"); // "" when the bar shows only a viewed order's notice
        QTest::addColumn<bool>("banner");
        // The bar offers the choice of table or takeaway through its button label, and the banner
        // explains it. The next two cases start from this same state and change one thing each.
        CashierState noTable = draft();
        noTable.lines = { line("p", 1, 500) };
        QTest::newRow("dine-in without a table") << noTable << "Choose table or takeaway" << true;
        // One message at a time: the error of the last action, the banner again once it is gone.
        CashierState refused = noTable;
        // The error takes the banner's place while the button keeps its label, so the cashier can
        // still go on from here.
        refused.submitError = posT("en", "ticket.sent_lines_locked", { { "order", "D12" } });
        QTest::newRow("dine-in without a table, a change refused")
            << refused << "Choose table or takeaway" << false;
        CashierState takeaway = noTable;
        takeaway.orderType = QStringLiteral("takeaway");
        QTest::newRow("takeaway") << takeaway << "Submit order" << false;
        QTest::newRow("append mode") << loaded({ line("s", 1, 500, true), line("p", 1, 300) }, true)
                                     << "Submit add items" << false;
        QTest::newRow("viewed order") << loaded({ line("s", 1, 500, true) }) << "" << false;
    }

    void submitBar()
    {
        QFETCH(CashierState, state);
        QFETCH(QString, label);
        QFETCH(bool, banner);
        const QVariantMap facts = submitOrderBarFacts(state);
        // An empty label in the table stands for a viewed order, where the bar has no submit
        // button; the label is then left out of the comparison.
        QCOMPARE(facts.value("viewing").toBool(), label.isEmpty());
        if (!label.isEmpty())
            QCOMPARE(facts.value("buttonLabel").toString(), label);
        QCOMPARE(facts.value("bannerShown").toBool(), banner);
    }
    // The line under the ticket about the last order: how it was paid here, or that it went to
    // the kitchen; a later order sent from the ticket is never shown as paid.
    void lastOrderLine_data()
    {
        QTest::addColumn<CashierState>("state");
        QTest::addColumn<QString>("text");
        // An order number without a payment means that the order was only sent, so the line speaks
        // of the kitchen.
        CashierState sent = draft();
        sent = sent.copyWith({ .lastOrderNo = QStringLiteral("A-12") });
        QTest::newRow("sent") << sent << "Submitted A-12; kitchen received it";
        // The method's name is shown as recorded, here in Spanish on an English screen, and change
        // of 250 is added as a formatted amount.
        CashierState cash = draft().copyWith({ .lastOrderNo = QStringLiteral("A-12"),
            .lastOrderPayment = LastOrderPayment { "Efectivo", 250, "EUR" } });
        QTest::newRow("paid in cash") << cash
            << "A-12 · Payment completed · Efectivo · Change " + formatMoneyMinor(250, "EUR");
        // Change of 0 leaves out the last part entirely instead of printing a zero amount.
        CashierState card = draft().copyWith({ .lastOrderNo = QStringLiteral("A-12"),
            .lastOrderPayment = LastOrderPayment { "Card", 0, "EUR" } });
        QTest::newRow("paid by card") << card << "A-12 · Payment completed · Card";
        // Only the order number is passed to copyWith, yet the earlier cash payment must be gone.
        // Otherwise A-13 would be shown as paid with the money for A-12.
        QTest::newRow("then the next order sent")
            << cash.copyWith({ .lastOrderNo = QStringLiteral("A-13") })
            << "Submitted A-13; kitchen received it";
        // An error blanks the line, although the previous order and its payment were there before.
        QTest::newRow("a failed submission") << cash.copyWith({ .submitError = QStringLiteral("No") })
                                             << "";
    }

    void lastOrderLine()
    {
        QFETCH(CashierState, state);
        QFETCH(QString, text);
        QCOMPARE(submitOrderBarFacts(state).value("submittedText").toString(), text);
    }

    // Without an open shift the cashier is told to open one and nothing is sent; a shift still
    // loading, or none known yet, is read first (another terminal may have opened it since);
    // the demo sends without asking.
    void openShiftGuard_data()
    {
        QTest::addColumn<QString>("shift");
        QTest::addColumn<bool>("sent");
        QTest::newRow("none open") << "none" << false;
        QTest::newRow("open") << "open" << true;
        QTest::newRow("still loading, then open") << "loading" << true;
        QTest::newRow("opened at another terminal since") << "elsewhere" << true;
    }

    void openShiftGuard()
    {
        QFETCH(QString, shift);
        QFETCH(bool, sent);
        SignedInTicket screen;
        QVERIFY(screen.cashier);
        // Only "open" and "loading" begin with an open shift; "none" and "elsewhere" begin without
        // one. The route is scripted before the shift controller is read, so its first load
        // already gets the intended answer.
        screen.serveShift(shift == u"open" || shift == u"loading", shift == u"loading" ? 300 : 0);
        ShiftController &shifts = screen.harness.scope().read(shiftControllerProvider);
        // The other cases wait for the first load to finish. "loading" skips the wait on purpose,
        // so that the order is submitted while the 300 ms reply is still on its way.
        if (shift != u"loading")
            QTRY_VERIFY(!shifts.state().loading);
        // The controller now knows of no shift, and from here on the cloud reports an open one.
        // The order can go out only if the guard asks again instead of relying on what it knows.
        if (shift == u"elsewhere") {
            QVERIFY(!shifts.hasShift());
            screen.serveShift(true);
        }
        screen.fillTakeaway();
        // Plants an older error to show that being told to open a shift clears it, so the bar and
        // the dialog do not report two different things.
        screen.cashier->replaceState(screen.cashier->state().copyWith({ .submitError = QStringLiteral("old") }));
        // Confirms that the shift is still loading after the draft was filled. If the reply had
        // already arrived, this row would only repeat the "open" case.
        QVERIFY(shift != u"loading" || shifts.state().loading);

        // The lambda captures nothing and takes its values as parameters. A coroutine copies its
        // parameters into its frame, whereas captures stay in the lambda object, a temporary that
        // is gone once this statement ends. The task is started rather than awaited, because the
        // test must click while it waits for the dialog.
        auto pending = startTask([](QPointer<QQuickItem> at, QPointer<CashierController> cashier) -> QCoro::Task<bool> {
            auto submitting = submitOrderWithOpenShiftGuard(at, cashier);
            co_await std::move(submitting);
            co_return true;
        }(screen.harness.anchor(), screen.cashier));
        if (!sent) {
            QTRY_VERIFY(screen.harness.isOpen("open-shift-required-dialog"));
            QVERIFY(screen.cashier->state().submitError.isEmpty());
            // A click in the window's corner lands outside the dialog and dismisses it. Until then
            // the guarded submission stays pending.
            screen.harness.clickAt(QPointF(4, 4));
        }
        QTRY_VERIFY(pending->done());
        QCOMPARE(screen.ordersSent(), sent ? 1 : 0);
        // A sent draft leaves an empty ticket; a refused one must keep its lines, so that the
        // cashier can send them after opening a shift.
        QCOMPARE(screen.cashier->state().lines.isEmpty(), sent);
        POS_VERIFY_NO_WARNINGS();
    }

    void demoSubmitsWithoutAShift()
    {
        // No shift route is scripted. The submission is awaited directly because no dialog is
        // expected, and the checks below confirm that neither a dialog was created nor the shift
        // requested.
        SignedInTicket screen(true);
        QVERIFY(screen.cashier);
        screen.fillTakeaway();
        QVERIFY(screen.cashier->state().canSubmit());
        await(submitOrderWithOpenShiftGuard(screen.harness.anchor(), screen.cashier));
        QVERIFY(!screen.harness.object("open-shift-required-dialog"));
        QVERIFY(screen.cloud.requests("GET", QStringLiteral("/v2/pos/shifts/current")).isEmpty());
        POS_VERIFY_NO_WARNINGS();
    }

    // A dine-in draft without a table becomes takeaway and is sent.
    void draftWithoutATableSentAsTakeaway()
    {
        SignedInTicket screen;
        QVERIFY(screen.cashier);
        // An open shift is served and waited for first, so that the only question left is the
        // missing table and no shift dialog gets in the way.
        screen.serveShift(true);
        ShiftController &shifts = screen.harness.scope().read(shiftControllerProvider);
        QTRY_VERIFY(shifts.state().shift.has_value());
        // Adds the dish without fillTakeaway, which would have changed the order type. The banner
        // check below confirms that the draft is still dine-in without a table.
        screen.cashier->addItemWithConfiguration(screen.cashier->state().items.value(0), {});
        QVERIFY(submitOrderBarFacts(screen.cashier->state()).value("bannerShown").toBool());
        SubmitOrderBarState bar;
        bar.setCashier(screen.cashier);
        bar.submit(screen.harness.anchor());
        QTRY_VERIFY(screen.harness.isOpen("order-context-dialog"));
        // Answers the dialog through its session with the value for takeaway, so the test does not
        // depend on where the choice is drawn.
        auto *session = screen.harness.object("order-context-dialog")->property("session").value<PosDialogSession *>();
        QVERIFY(session);
        session->finish(QStringLiteral("takeaway"));
        QTRY_COMPARE(screen.ordersSent(), 1);
        // Looks into the request itself: the change of type must have reached the order before it
        // was sent, not just the screen.
        QCOMPARE(screen.cloud.requests("POST", QStringLiteral("/v2/pos/orders")).first().json().value("order_type").toString(),
            QStringLiteral("takeaway"));
        POS_VERIFY_NO_WARNINGS();
    }

    // Zero queued jobs still counts as success, with its own text and a fresh read of the order. A
    // refusal shows the translated error and leaves the order as it was.
    void confirmationPrint_data()
    {
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<bool>("refreshed");
        QTest::newRow("queued") << FakeReply::json({ { "jobs_queued", 1 } })
                                << posT("en", "payment_gate.print_queued") << true;
        QTest::newRow("0 jobs") << FakeReply::json({ { "jobs_queued", 0 } })
                                << posT("en", "payment_gate.print_already_queued") << true;
        QTest::newRow("refused") << FakeReply::error(409, "ORDER_NOT_PRINTABLE", "Not now")
                                 << posApiErrorText("en", "ORDER_NOT_PRINTABLE", "Not now") << false;
        QTest::newRow("401") << FakeReply::error(401, "UNAUTHORIZED", "Sign in again") << "" << false;
    }

    // The print is reported in the screen's language and the order read again; a 401 shows
    // nothing. The button is busy only while the request runs.
    void confirmationPrint()
    {
        QFETCH(FakeReply, answer);
        QFETCH(QString, snack);
        QFETCH(bool, refreshed);
        SignedInTicket screen;
        QVERIFY(screen.cashier);
        // loaded() starts from an initial state, so the dishes and the ready catalog are carried
        // over from the running controller; otherwise replacing the state would throw the menu
        // away.
        screen.cashier->replaceState(loaded({ line("s", 1, 500, true) }, false, "submitted").copyWith(
            { .items = screen.cashier->state().items, .catalogStatus = CatalogStatus::ready }));
        screen.cloud.on("POST", QStringLiteral("/v2/pos/orders/102/confirmation-prints"), answer);
        // The cloud reports "accepted" while the ticket says "submitted". That difference is how
        // the last check tells whether the order was read again.
        screen.cloud.on("GET", QStringLiteral("/v2/pos/orders/102"),
            FakeReply::json({ { "id", 102 }, { "display_number_text", "A-102" }, { "status", "accepted" },
                { "payment_status", "unpaid" }, { "order_type", "dine_in" },
                { "items", QJsonArray { QJsonObject { { "id", 900 }, { "name", "s" }, { "quantity", 1 },
                    { "unit_price_minor", 500 }, { "total_minor", 500 } } } } }));
        TicketActionBarState bar;
        bar.setCashier(screen.cashier);
        // A QCoro task starts running when it is called and continues to its first suspension. The
        // busy flag can therefore be checked here, before the task is awaited.
        auto printing = bar.printOrderConfirmation(screen.harness.anchor(), screen.cashier->state());
        QVERIFY(bar.printingOrderConfirmation());
        QVERIFY(!bar.confirmation().value("enabled").toBool());
        await(std::move(printing));
        QVERIFY(!bar.printingOrderConfirmation());
        QCOMPARE(snackText(screen.harness), snack);
        QCOMPARE(screen.cashier->state().loadedOrderStatus,
            refreshed ? QStringLiteral("accepted") : QStringLiteral("submitted"));
        POS_VERIFY_NO_WARNINGS();
    }

    // After an uncertain print the cashier is asked first; declining sends nothing.
    void uncertainConfirmationDeclined()
    {
        SignedInTicket screen;
        QVERIFY(screen.cashier);
        CashierState state = loaded({ line("s", 1, 500, true) }, false, "submitted");
        // Both the state and the code are set to describe an uncertain print; the check that
        // follows makes sure the pair really counts as one before the test builds on it.
        state.loadedOrderConfirmationPrint.state = OrderConfirmationPrintState::attentionRequired;
        state.loadedOrderConfirmationPrint.attentionCode = QStringLiteral("uncertain");
        QVERIFY(state.loadedOrderConfirmationPrint.isUncertain());
        screen.cashier->replaceState(state);
        TicketActionBarState bar;
        bar.setCashier(screen.cashier);
        bool busy = false;
        // Remembers whether the bar was busy at any change. A check at the end alone would miss a
        // flag that went on and off again in between.
        connect(&bar, &CashierViewState::viewChanged, &bar, [&] { busy = busy || bar.printingOrderConfirmation(); });
        // Started without waiting, with parameters instead of captures as in openShiftGuard, since
        // the dialog has to be declined while the task is suspended.
        auto pending = startTask([](TicketActionBarState *on, QPointer<QQuickItem> at, CashierState shown) -> QCoro::Task<bool> {
            auto printing = on->printOrderConfirmation(at, shown);
            co_await std::move(printing);
            co_return true;
        }(&bar, screen.harness.anchor(), state));
        // Accepts either dialog: what matters is that a question is asked first. The corner click
        // then dismisses whichever one is open.
        QTRY_VERIFY(screen.harness.isOpen("order-confirmation-reprint-dialog")
                    || screen.harness.isOpen("pos-confirm-dialog"));
        screen.harness.clickAt(QPointF(4, 4));
        QTRY_VERIFY(pending->done());
        QVERIFY(!busy);
        QVERIFY(screen.cloud.requests("POST", QStringLiteral("/v2/pos/orders/*/confirmation-prints")).isEmpty());
    }

    // The order read again after a print replaces the ticket only while that order is still the
    // one viewed: another order loaded meanwhile, or append mode entered, keeps what is shown.
    void confirmationRereadAppliesOnlyToTheSameViewedOrder_data()
    {
        // The status column shows which state won: "accepted" comes from the fresh read,
        // "submitted" from the ticket kept on screen.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("status");
        QTest::newRow("nothing") << "" << "accepted";
        QTest::newRow("another order loaded") << "other" << "submitted";
        QTest::newRow("append mode entered") << "append" << "submitted";
    }

    void confirmationRereadAppliesOnlyToTheSameViewedOrder()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, status);
        SignedInTicket screen;
        QVERIFY(screen.cashier);
        const CashierState viewed = loaded({ line("s", 1, 500, true) }, false, "submitted");
        screen.cashier->replaceState(viewed);
        screen.cloud.on("POST", QStringLiteral("/v2/pos/orders/102/confirmation-prints"),
            FakeReply::json({ { "jobs_queued", 1 } }));
        // The reply has no items on purpose. Applied to the wrong ticket it would empty the lines,
        // which the comparison at the end would reveal.
        FakeReply reread = FakeReply::json({ { "id", 102 }, { "display_number_text", "A-102" },
            { "status", "accepted" }, { "payment_status", "unpaid" }, { "order_type", "dine_in" },
            { "items", QJsonArray {} } });
        screen.cloud.on("GET", QStringLiteral("/v2/pos/orders/102"), reread);
        // Holds back the answer to the fresh read, so that the ticket can be changed in exactly
        // the gap between request and reply.
        screen.cloud.hold("GET", QStringLiteral("/v2/pos/orders/102"));
        TicketActionBarState bar;
        bar.setCashier(screen.cashier);
        auto pending = startTask([](TicketActionBarState *on, QPointer<QQuickItem> at, CashierState shown) -> QCoro::Task<bool> {
            auto printing = on->printOrderConfirmation(at, shown);
            co_await std::move(printing);
            co_return true;
        }(&bar, screen.harness.anchor(), viewed));
        // One held request means that the print has been answered and the read is under way.
        // Changing the state earlier would test a different moment.
        QTRY_COMPARE(screen.cloud.heldCount("GET", QStringLiteral("/v2/pos/orders/102")), 1);
        CashierState now = viewed;
        // Each case changes only what sets it apart: another order id, or append mode with one
        // pending line. With an empty value the same state is put back and the fresh read must
        // apply.
        if (meanwhile == u"other") {
            now.appendOrderId = 103;
            now.appendOrderLabel = QStringLiteral("A-103");
        } else if (meanwhile == u"append") {
            now.appendModeActive = true;
            now.lines.append(line("p", 1, 300));
        }
        screen.cashier->replaceState(now);
        screen.cloud.releaseAll("GET", QStringLiteral("/v2/pos/orders/102"));
        QTRY_VERIFY(pending->done());
        QCOMPARE(screen.cashier->state().loadedOrderStatus, status);
        // In the undisturbed case the lines are replaced by the reply, so they are compared only
        // when something happened meanwhile.
        if (!meanwhile.isEmpty())
            QCOMPARE(screen.cashier->state().lines, now.lines);
        // The print itself succeeded in each case, so its message is due even if the fresh read is
        // discarded.
        QCOMPARE(snackText(screen.harness), posT("en", "payment_gate.print_queued"));
    }
    // At the demo restaurant: the confirmation of an order awaiting acceptance and the guest
    // check of a table's order are queued, and the restaurant heard both.
    void demoRestaurantPrintsConfirmationAndGuestCheck()
    {
        // Declared first so that the directory is removed last, after the device that keeps its
        // settings and catalog cache there.
        QTemporaryDir settings;
        prepareSessionTests(settings);
        SessionDevice device;
        DemoRestaurant demo(device.cloud, 9);
        // Must come before signing in, since the menu is loaded and cached during sign-in.
        keepCatalogCacheIn(device, settings.filePath("catalogs"));
        CashierController &cashier = signInAtDemo(device);
        QVERIFY(cashier.state().catalogStatus == CatalogStatus::ready);
        QQmlApplicationEngine engine;
        // The scope is attached before any QML is loaded, so that items created by loadData can
        // already find it.
        device.scope->attach(&engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        // A minimal window with one item filling it, which serves as the anchor for whatever the
        // print actions show. If loading fails the list of root objects stays empty, hence the
        // check below.
        engine.loadData("import QtQuick\nimport QtQuick.Controls\nApplicationWindow { width: 800; height: 600; visible: true\n"
                        " Item { objectName: \"anchor\"; anchors.fill: parent } }",
            QUrl(QStringLiteral("qrc:/demo/Window.qml")));
        QVERIFY(!engine.rootObjects().isEmpty());
        auto *anchor = engine.rootObjects().first()->findChild<QQuickItem *>("anchor");
        QVERIFY(anchor);

        const qint64 awaiting = 9009; // A09, submitted
        await(cashier.memberAndBill().loadOrderIntoTicket(awaiting, QStringLiteral("A09")));
        QCOMPARE(cashier.state().loadedOrderStatus, QStringLiteral("submitted"));
        TicketActionBarState bar;
        bar.setCashier(&cashier);
        QVERIFY(bar.confirmation().value("shown").toBool());
        await(bar.printOrderConfirmation(anchor, cashier.state()));
        QCOMPARE(device.cloud.requests("POST", QStringLiteral("/v2/pos/orders/9009/confirmation-prints")).size(), 1);

        // The guest check is printed from the state passed in, so a copy with the table order's id
        // is enough and the controller keeps showing A09.
        CashierState table = cashier.state();
        table.appendOrderId = DemoCheckout::tableOrderId;
        await(bar.printGuestCheck(anchor, table));
        // The wildcard stands for the bill id, which the demo restaurant assigns and the test does
        // not know.
        const auto guestChecks = device.cloud.requests("POST", QStringLiteral("/v2/pos/settlement-bills/*/guest-check-prints"));
        QCOMPARE(guestChecks.size(), 1);
        QVERIFY(!bar.printingGuestCheck());
        QVERIFY(!bar.printingOrderConfirmation());
    }

    // The ids are written as qint64(40) because Qt Test checks that each value has exactly the
    // type of its column; a plain 40 would be an int and stop the test.
    void guestCheckButton_data()
    {
        QTest::addColumn<qint64>("billId");
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("snack");
        QTest::newRow("queued") << qint64(40) << FakeReply::json({ { "jobs_queued", 1 } }) << 1
                                << "The unpaid guest check was sent to the printer.";
        QTest::newRow("0 jobs") << qint64(40) << FakeReply::json({ { "jobs_queued", 0 } }) << 1
                                << "This guest check print is already queued.";
        // Without a bill the press must end before any request, so the count is 0 and no message
        // appears, although the cloud would have answered.
        QTest::newRow("no bill") << qint64(0) << FakeReply::json({ { "jobs_queued", 1 } }) << 0 << "";
        QTest::newRow("refused") << qint64(40) << FakeReply::error(409, "BILL_PAID", "Paid already") << 1
                                 << posApiErrorText("es", "BILL_PAID", "Paid already");
    }

    // A second press while the first runs sends nothing; the texts follow the given language.
    void guestCheckButton()
    {
        QFETCH(qint64, billId);
        QFETCH(FakeReply, answer);
        QFETCH(int, requests);
        QFETCH(QString, snack);
        SignedInTicket screen;
        QVERIFY(screen.cashier);
        const QString path = QStringLiteral("/v2/pos/settlement-bills/40/guest-check-prints");
        screen.cloud.on("POST", path, answer);
        // Holding the reply keeps the first print running, so that the second press surely falls
        // into it. With a quick reply both presses could go through one after the other.
        screen.cloud.hold("POST", path);
        GuestCheckPrintButtonState button;
        button.setBillId(billId);
        // Only the refusal runs in Spanish, matching the Spanish error text in its row. Renaming
        // that row would switch the test back to English.
        button.setLangCode(QTest::currentDataTag() == QByteArray("refused") ? "es" : "en");
        button.press(screen.harness.anchor());
        button.press(screen.harness.anchor());
        // With no bill nothing is sent, so waiting for a held request would time out.
        if (requests > 0) {
            QVERIFY(button.printing());
            QTRY_COMPARE(screen.cloud.heldCount("POST", path), 1);
            screen.cloud.releaseAll("POST", path);
        }
        QTRY_VERIFY(!button.printing());
        // Two presses and one request: the second press was ignored while the first was running.
        QCOMPARE(screen.cloud.requests("POST", path).size(), requests);
        QTRY_COMPARE(snackText(screen.harness), snack);
    }
};

// Provides main() with the application object and runs the slots. Because the class with Q_OBJECT
// is declared in a source file, its moc output has to be included below, after the class is
// complete.
QTEST_MAIN(TestCashierTicketPanel)
#include "tst_cashier_ticket_panel.moc"
