// The selected order's detail and the actions on it: loading with its retries, the sections of
// lines, which actions are offered, what each one sends and shows, and the demo restaurant
// printing a reprinted receipt.
#include "orders/orders_page_rig.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_cashier.h"
#include "demo/demo_checkout.h"
#include "demo/demo_realtime.h"
#include "demo/demo_restaurant.h"
#include "demo/demo_staff_client.h"
#include "features/cashier/presentation/dialogs/refund_dialog_state.h"
#include "features/checkout/application/settlement_controller.h"
#include "features/checkout/data/checkout_repository.h"
#include "features/orders/data/orders_repository.h"
#include "shared/local_queue/pos_local_database.h"
#include "shared/local_queue/pos_local_queue_providers.h"
#include "shared/printing/dispatch/pos_server_print_dispatcher.h"
#include "shared/printing/profiles/network_escpos_printer_settings.h"
#include "support/fake_printer.h"
#include "support/settled.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_snack_bar.h"
#include "shared/presentation/keyboard/pos_virtual_keyboard_dialog_state.h"

#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Checks the order detail panel at three depths: the pure function that groups lines into
// sections, OrdersPageState over scripted replies, and the page over the demo restaurant, by state
// or by taps on screen. The builders below make the JSON, and `describe`, `actionKinds` and
// `snackText` turn results into text that can be compared. Tests of actions usually hold a
// request, look at the state in between, then release it. To show that nothing happened, they note
// the number of running tasks first and wait until it is back there before they look.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Builds one order line of quantity 1. An empty `batch` marks a line of the first order; otherwise
// the number has to match a `batch_no` for the line to get that round's title and status.
QJsonObject line(qint64 id, const char *name, qint64 total, const char *batch = "",
                 const char *status = "active", QJsonObject extra = {})
{
    QJsonObject item { { "id", id }, { "name", QLatin1String(name) }, { "quantity", 1 },
        { "total_minor", total }, { "add_batch_no", QLatin1String(batch) },
        { "status", QLatin1String(status) } };
    // Extras go in last, so they can replace a default as well as add a key such as
    // `parent_order_item_id`.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        item.insert(it.key(), it.value());
    return item;
}

// The two numbers do different work: `batch_no` ties lines to the round and goes into request
// paths, while the sequence is what the title shows, so B4 with sequence 3 reads "Addition 3".
QJsonObject batch(const char *number, int sequence, const char *status)
{
    return { { "batch_no", QLatin1String(number) }, { "batch_sequence", sequence },
        { "status", QLatin1String(status) } };
}

// Gives the bare order object, for tests that parse it with no server between. `extra` works on
// the order itself, for instance `payment_facts` or `fulfillment_action`.
QJsonObject detailJson(const QList<QJsonObject> &items, const QList<QJsonObject> &batches = {},
                       QJsonObject extra = {})
{
    QJsonArray lines;
    for (const QJsonObject &item : items)
        lines.append(item);
    QJsonArray itemBatches;
    for (const QJsonObject &entry : batches)
        itemBatches.append(entry);
    QJsonObject order { { "items", lines }, { "item_batches", itemBatches } };
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        order.insert(it.key(), it.value());
    return order;
}

// The same order as `detailJson`, wrapped as an answer of the fake cloud.
FakeReply detailReply(const QList<QJsonObject> &items, const QList<QJsonObject> &batches = {},
                      QJsonObject extra = {})
{
    return FakeReply::json(detailJson(items, batches, std::move(extra)));
}

// "Title|status label|line, line" per section; a "*" marks one that can be decided.
QString describe(const QList<BatchSectionView> &sections)
{
    // A waiting round without lines comes out as "Addition 3|Awaiting confirmation*|", with
    // nothing after the last bar. Components are left out; `partsStandUnderTheirDish` looks at
    // those.
    QStringList out;
    for (const BatchSectionView &section : sections) {
        QStringList names;
        for (const DetailLineView &entry : section.lines)
            names.append(entry.name);
        out.append(section.title + QLatin1Char('|') + section.statusLabel
                   + (section.decidable ? QStringLiteral("*") : QString()) + QLatin1Char('|')
                   + names.join(QStringLiteral(", ")));
    }
    return out.join(QStringLiteral("; "));
}

// Keeps the page's order, so comparing with a list also checks the sequence of the buttons.
QStringList actionKinds(const OrdersPageState &page)
{
    QStringList kinds;
    for (const QVariant &action : page.actions())
        kinds.append(action.toMap().value("kind").toString());
    return kinds;
}

// The message on screen now; one that is closing no longer counts.
QString snackText(PosQmlHarness &harness)
{
    // Looks at the direct children of the window's content item and, in each, for a message that
    // is a direct child. Gives the first open one, or an empty string when none is open, which
    // tests also use to check that nothing was said.
    for (QObject *popup : harness.window()->contentItem()->children()) {
        const auto *message
            = popup->findChild<PosSnackBarMessage *>(QString(), Qt::FindDirectChildrenOnly);
        if (message && message->isOpen())
            return message->text();
    }
    return QString();
}

// Counts POSTs whose path fits the pattern; a `*` in it stands for a varying part such as an order
// id or batch number.
qsizetype posts(const OrdersPageRig &rig, const QString &pattern)
{
    return rig.cloud.requests("POST", pattern).size();
}

// The service's pickup action of a takeaway ready at the counter.
const QJsonObject readyForPickup { { "code", "customer_picked_up" }, { "enabled", true } };

} // namespace

// Each test builds its own cloud and page, so tests share no orders. What they do share is
// process-wide: the settings folder, application names, style and locale set up in `initTestCase`.
class TestOrderDetail : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        prepareSessionTests(m_settingsDir);
        // Where the printer settings of the demo's reprint are stored.
        QCoreApplication::setOrganizationName(QStringLiteral("quorvale-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_order_detail"));
        // Has to be set before the first QML engine loads Qt Quick Controls, as the style cannot
        // change afterwards.
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        // Fixes the default locale, so that text formatted by it does not depend on the machine
        // that runs the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // ---- Loading the detail ---------------------------------------------------------------

    void attempts_data()
    {
        // `itemCount` is what the list row promises, and it decides whether an empty detail counts
        // as not yet filled. `waits` are the pauses asked of the recording delay, in milliseconds.
        QTest::addColumn<int>("itemCount");
        QTest::addColumn<QList<FakeReply>>("answers");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QList<int>>("waits");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("error");
        const FakeReply empty = detailReply({});
        const FakeReply filled = detailReply({ line(1, "Jasmine tea", 350) });
        // The pause grows by 150 ms a try and follows each empty answer, the last one included:
        // three requests, three waits, 900 ms in all before the message is shown.
        QTest::newRow("never filled: three tries, then the message")
            << 3 << QList<FakeReply> { empty } << 3 << QList<int> { 150, 300, 450 } << "error"
            << "Item details are not synced yet. Try again.";
        QTest::newRow("filled on the second try")
            << 3 << QList<FakeReply> { empty, filled } << 2 << QList<int> { 150 } << "sections" << "";
        // With no items promised an empty answer is final: one request, no pause, and the body is
        // "empty" rather than an error.
        QTest::newRow("nothing expected") << 0 << QList<FakeReply> { empty } << 1 << QList<int> {}
                                          << "empty" << "";
        // An error answer is not tried again, even though three items were promised; retries are
        // for answers that came without lines.
        QTest::newRow("refused: the service's text")
            << 3 << QList<FakeReply> { FakeReply::error(404, "ORDER_NOT_FOUND", "No such order.") }
            << 1 << QList<int> {} << "error" << "No such order.";
    }

    // Opens the page with a single row, so that its detail load starts by itself, then compares
    // the number of requests, the recorded pauses and what the panel shows in the end.
    void attempts()
    {
        QFETCH(int, itemCount);
        QFETCH(QList<FakeReply>, answers);
        QFETCH(int, requests);
        QFETCH(QList<int>, waits);
        QFETCH(QString, body);
        QFETCH(QString, error);
        OrdersPageRig rig;
        rig.answerList({ orderRow(101, "A01", "dine_in", "accepted", "unpaid",
            { { "item_count", itemCount } }) });
        rig.cloud.onSequence("GET", "/v2/pos/orders/101", answers);
        auto page = rig.openLoaded();
        QCOMPARE(rig.detailRequests(101), requests);
        QList<int> waited;
        // The pauses are turned into plain numbers so that a failed comparison can print them.
        for (std::chrono::milliseconds wait : rig.delay().waits)
            waited.append(int(wait.count()));
        QCOMPARE(waited, waits);
        QCOMPARE(page->detailBody(), body);
        QCOMPARE(page->detailError(), error);
    }

    // ---- Sections and lines ---------------------------------------------------------------

    void sections_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected");
        // The first order has no status label. Pudding's round B3 is missing from the batch list,
        // so it gets the general title "Previous addition", counts as accepted and stands last.
        QTest::newRow("English")
            << "en"
            << "Initial order||Soup, Tea; Addition 2|Accepted|Rolls; "
               "Addition 3|Awaiting confirmation*|; Previous addition|Accepted|Pudding";
        QTest::newRow("Chinese")
            << "zh-CN"
            << "首次点餐||Soup, Tea; 第 2 次加菜|已接收|Rolls; 第 3 次加菜|加菜待确认*|; 历史加菜|已接收|Pudding";
    }

    // Lines of the first order, of an accepted addition, of one the order no longer lists, and
    // an addition that waits without a line.
    void sections()
    {
        // Runs the same order through both languages. Tea comes last in the JSON and still joins
        // Soup, since grouping goes by batch number and not by place.
        QFETCH(QString, lang);
        QFETCH(QString, expected);
        const OrderDetailData detail = OrderDetailData::fromMap(
            detailJson({ line(1, "Soup", 1290), line(2, "Rolls", 550, "B2"),
                           line(3, "Pudding", 480, "B3"), line(4, "Tea", 350) },
                { batch("B2", 2, "accepted"), batch("B4", 3, "submitted") }));
        QCOMPARE(describe(orderDetailSections(detail, "EUR", QString(), true, lang)), expected);
        // Without the decisions on offer, and while one runs, nothing is decided from here.
        const QList<BatchSectionView> offered = orderDetailSections(detail, "EUR", "B4", false, lang);
        // Index 2 is B4, the waiting round. Passing `false` takes the decision away, and passing
        // its number as the one being decided marks it busy.
        QVERIFY(!offered.at(2).decidable);
        QVERIFY(offered.at(2).busy);
    }

    // Lines that no longer count come last, struck and marked; a parent shows its components'
    // price in its own, and a component without one reads "Included".
    void linesAndComponents()
    {
        // Five items become three lines, because items 3 and 4 name item 2 as their parent. The
        // voided soup is first in the JSON to prove that it is moved to the end.
        const QJsonObject order { { "items",
            QJsonArray { line(1, "Hot and sour soup", 690, "", "voided"),
                line(2, "Chicken rice set", 800),
                line(3, "Soup of the day", 0, "", "active",
                    { { "parent_order_item_id", 2 }, { "combo_group_name", "Soup" } }),
                line(4, "Lemon iced tea", 150, "", "cancelled", { { "parent_order_item_id", 2 } }),
                line(5, "Jasmine tea", 350, "", "active", { { "options_text", "No sugar" } }) } } };
        const QList<BatchSectionView> sections = orderDetailSections(
            OrderDetailData::fromMap(order), QStringLiteral("EUR"), QString(), true, QStringLiteral("en"));
        QCOMPARE(sections.size(), 1);
        const QList<DetailLineView> &lines = sections.first().lines;
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0).name, QStringLiteral("Chicken rice set"));
        // The set's price is its own 800 plus 0 and 150 of its components, 950 in all. The
        // cancelled tea is struck but still counts in this sum.
        QCOMPARE(lines.at(0).totalText, formatMoneyMinor(950, "EUR"));
        QCOMPARE(lines.at(0).quantityText, QStringLiteral("x1"));
        // The group name stands in front when there is one, as in "Soup: Soup of the day". The tea
        // has none, and having a price of its own it shows "+" and the amount instead of
        // "Included".
        QCOMPARE(lines.at(0).children,
                 (QList<DetailChildView> { { "Soup: Soup of the day × 1", "Included", false },
                     { "Lemon iced tea × 1", "+" + formatMoneyMinor(150, "EUR"), true } }));
        QCOMPARE(lines.at(1).optionsText, QStringLiteral("No sugar"));
        QVERIFY(!lines.at(1).cancelled);
        QCOMPARE(lines.at(2).name, QStringLiteral("Hot and sour soup"));
        QVERIFY(lines.at(2).cancelled);
    }

    // A part stands under its dish whatever round the dish came in, unless the part carries a
    // round of its own: a part without a round number belongs to its dish, not to the first
    // order. "section|dish total|part, part" per section with a dish that has parts.
    void partsStandUnderTheirDish_data()
    {
        // Every row is run with one accepted round, B2 of sequence 2. `sections` lists the top
        // lines, where a part must not turn up unless it has its own round; `dishes` lists the
        // dishes that have parts.
        QTest::addColumn<QList<QJsonObject>>("items");
        QTest::addColumn<QString>("sections");
        QTest::addColumn<QStringList>("dishes");
        const QJsonObject underSet { { "parent_order_item_id", 2 } };
        // The parts carry no round, yet must follow the set into Addition 2 and not fall into the
        // first order. The set shows 8.00 + 0 + 1.50 = 9.50.
        QTest::newRow("a later round's set with parts without a round")
            << QList<QJsonObject> { line(1, "Beef noodle soup", 1290),
                   line(2, "Noodle lunch set", 800, "B2"),
                   line(3, "Spring rolls", 0, "", "active", underSet),
                   line(4, "Lemon iced tea", 150, "", "active", underSet) }
            << "Initial order||Beef noodle soup; Addition 2|Accepted|Noodle lunch set"
            << QStringList { "Addition 2|€9.50|Spring rolls × 1 Included, "
                             "Lemon iced tea × 1 +€1.50" };
        // The candle itself is active; it is struck because its cake is cancelled. The cake's
        // price still includes it: 18.00 + 0.50 = 18.50.
        QTest::newRow("a cancelled cake of a later round and its candle")
            << QList<QJsonObject> { line(1, "Beef noodle soup", 1290),
                   line(2, "Birthday cake", 1800, "B2", "cancelled"),
                   line(3, "Candle", 50, "", "active", underSet) }
            << "Initial order||Beef noodle soup; Addition 2|Accepted|Birthday cake"
            << QStringList { "Addition 2|€18.50|Candle × 1 +€0.50 struck" };
        // The chili oil names dish 1 as its parent but was added in round B2, so it becomes a line
        // of that round and the soup keeps no part. That is why the last list is empty.
        QTest::newRow("a part with a round of its own for a dish of the first order")
            << QList<QJsonObject> { line(1, "Beef noodle soup", 1290),
                   line(2, "Jasmine tea", 350),
                   line(3, "Extra chili oil", 50, "B2", "active",
                       { { "parent_order_item_id", 1 } }) }
            << "Initial order||Beef noodle soup, Jasmine tea; Addition 2|Accepted|Extra chili oil"
            << QStringList {};
    }

    void partsStandUnderTheirDish()
    {
        QFETCH(QList<QJsonObject>, items);
        QFETCH(QString, sections);
        QFETCH(QStringList, dishes);
        const QList<BatchSectionView> shown = orderDetailSections(
            OrderDetailData::fromMap(detailJson(items, { batch("B2", 2, "accepted") })), "EUR",
            QString(), true, "en");
        QCOMPARE(describe(shown), sections);
        QStringList withParts;
        for (const BatchSectionView &section : shown) {
            for (const DetailLineView &dish : section.lines) {
                // Dishes without parts are skipped, so an empty result means that no part was
                // placed under any dish.
                if (dish.children.isEmpty())
                    continue;
                QStringList parts;
                for (const DetailChildView &part : dish.children)
                    parts.append(part.text + ' ' + part.amountText
                                 + (part.struck ? QStringLiteral(" struck") : QString()));
                withParts.append(section.title + '|' + dish.totalText + '|'
                                 + parts.join(QStringLiteral(", ")));
            }
        }
        QCOMPARE(withParts, dishes);
    }

    // A11 at the demo restaurant: each line stands under the round that brought it. The extra
    // chili oil (+0.50) that the waiting round B2 adds to a dish of the first round is B2's line,
    // so the first round's lines charge what the demo charges for them while B2 waits.
    void demoLinesStandUnderTheirRound()
    {
        // Compares two views of one order: the demo's own record, read directly, and the sections
        // built from what the REST client receives.
        FakeCloud cloud;
        QVERIFY(cloud.listen());
        // The second argument is the printer's port. Nothing is dispatched to a printer in this
        // test, so no printer has to listen there.
        DemoRestaurant restaurant(cloud, quint16(9));
        const QJsonObject record = restaurant.findChild<DemoBackoffice *>()->order(
            DemoBackoffice::orderWithAdditionId);
        ApiOrdersRepository repository(demoCashierClient(cloud.baseUrl()));
        auto reading = repository.get(DemoBackoffice::orderWithAdditionId);
        const OrderDetailData detail = OrderDetailData::fromMap(await(std::move(reading)));
        const QList<BatchSectionView> sections
            = orderDetailSections(detail, "EUR", QString(), true, "en");
        QCOMPARE(describe(sections),
                 QStringLiteral("Initial order||Beef noodle soup, Jasmine tea; "
                                "Addition 2|Awaiting confirmation*|Pork dumplings (6), "
                                "Noodle lunch set, Extra chili oil, Mango pudding; "
                                "Addition 3|Awaiting confirmation*|Lemon iced tea"));
        qint64 firstRound = 0;
        // Adds up the lines without a round, leaving out those whose status says they are gone.
        // The result must equal what the demo charges while the additions still wait.
        for (const OrderLine &line : detail.lines) {
            if (line.addBatchNo.isEmpty() && !isGoneLineStatus(line.status))
                firstRound += line.totalMinor;
        }
        QCOMPARE(firstRound, DemoBackoffice::chargedItemsOf(record));
        // The soup heads the first section. It has no parts although an extra was added to it
        // later, since that extra belongs to the waiting round.
        const DetailLineView &soup = sections.first().lines.first();
        QVERIFY(soup.children.isEmpty());
        // The order's id times ten plus one is the id of its first line. The soup's price must
        // match the demo's charge for that line alone, without the extra 0.50.
        QCOMPARE(soup.totalText,
                 formatMoneyMinor(DemoBackoffice::chargedItemsOf(
                                      record, DemoBackoffice::orderWithAdditionId * 10 + 1),
                                  "EUR"));
    }

    // ---- What is offered ------------------------------------------------------------------

    void offers_data()
    {
        // Each row varies status, payment and acceptance mode of the same order. The actions are
        // listed in the order in which the panel offers them.
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<bool>("reprintSwitch");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("amountLabel");
        QTest::newRow("refunded: reprint only")
            << orderRow(201, "A01", "dine_in", "completed", "refunded") << true
            << QStringList { "reprint" } << "Order refunded total";
        QTest::newRow("partial: refund, split and settle")
            << orderRow(201, "A01", "dine_in", "accepted", "partial") << true
            << QStringList { "refund", "split", "settle" } << "Paid";
        // An order that must be paid before it is accepted can be cancelled as unpaid; beside that
        // it can still be split or settled.
        QTest::newRow("auto-paid waiting for payment")
            << orderRow(201, "A01", "dine_in", "submitted", "unpaid",
                   { { "acceptance_mode", "auto_paid" } })
            << true << QStringList { "cancelUnpaid", "split", "settle" } << "Due";
        // Here the decision is up to the staff, so no action is offered at all, but the amount is
        // still labelled as due.
        QTest::newRow("pending, accepted by hand: nothing")
            << orderRow(201, "A01", "dine_in", "pending", "unpaid", { { "acceptance_mode", "manual" } })
            << true << QStringList {} << "Due";
        QTest::newRow("paid") << orderRow(201, "A01", "dine_in", "completed", "paid") << true
                              << QStringList { "reprint", "refund" } << "Paid";
        // The switch removes the reprint and leaves the refund of the same paid order alone.
        QTest::newRow("paid, reprints switched off")
            << orderRow(201, "A01", "dine_in", "completed", "paid") << false
            << QStringList { "refund" } << "Paid";
    }

    void offers()
    {
        QFETCH(QJsonObject, order);
        QFETCH(bool, reprintSwitch);
        QFETCH(QStringList, actions);
        QFETCH(QString, amountLabel);
        OrdersPageRig rig;
        // The preference is stored before the page opens, so that the page finds it from its first
        // load on.
        await(rig.scope().read(posPreferencesStoreProvider)
                  .setBool(QString::fromLatin1(OrdersPageState::reprintEnabledKey), reprintSwitch));
        rig.answerList({ order });
        rig.cloud.on("GET", "/v2/pos/orders/201", detailReply({ line(1, "Soup", 1290) }));
        auto page = rig.openLoaded();
        QCOMPARE(actionKinds(*page), actions);
        QCOMPARE(page->amountLabel(), amountLabel);
        // Each row has the order total 1250 while the detail's only line costs 1290. The expected
        // amount therefore proves that the panel shows the order's total and not a sum of lines.
        QCOMPARE(page->amountText(), formatMoneyMinor(1250, "EUR"));
    }

    // A refunded order tells what was given back, from its own payments once its detail is
    // in; it is never "Due".
    void refundedAmount_data()
    {
        // `facts` are the payments in the detail. Each row pairs them with a list row whose total
        // is 1250, so that an amount taken from the wrong source shows up.
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QJsonArray>("facts");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("amount");
        const auto fact = [](qint64 amount, qint64 refunded) {
            return QJsonObject { { "status", "succeeded" }, { "amount_minor", amount },
                { "refunded_amount_minor", refunded } };
        };
        QTest::newRow("one payment given back")
            << "refunded" << QJsonArray { fact(1250, 1250) } << "Order refunded total"
            << qint64(1250);
        // 8.00 and 6.00 were given back, 14.00 together. This is more than the order's 12.50, so
        // the total cannot stand in for the sum of refunds.
        QTest::newRow("two payments given back, with a tip")
            << "refunded" << QJsonArray { fact(800, 800), fact(600, 600) }
            << "Order refunded total" << qint64(1400);
        // Without payments to add up, the amount falls back to the order's total and the label
        // stays the same.
        QTest::newRow("detail without payments: the total")
            << "refunded" << QJsonArray {} << "Order refunded total" << qint64(1250);
        // A partial refund does not reduce the amount: 5.00 of 12.50 went back and the panel still
        // reads 12.50 paid.
        QTest::newRow("partly refunded: still paid")
            << "partially_refunded" << QJsonArray { fact(1250, 500) } << "Paid" << qint64(1250);
    }

    void refundedAmount()
    {
        QFETCH(QString, payment);
        QFETCH(QJsonArray, facts);
        QFETCH(QString, label);
        QFETCH(qint64, amount);
        OrdersPageRig rig;
        // The text behind `qPrintable` lives until the end of this statement, which is enough
        // because the row keeps its own copy in the JSON.
        rig.answerList({ orderRow(201, "A01", "dine_in", "completed", qPrintable(payment)) });
        rig.cloud.on("GET", "/v2/pos/orders/201",
            detailReply({ line(1, "Soup", 1250) }, {}, { { "payment_facts", facts } }));
        auto page = rig.openLoaded();
        QCOMPARE(page->amountLabel(), label);
        QCOMPARE(page->amountText(), formatMoneyMinor(amount, "EUR"));
    }

    // At the demo restaurant: C01 paid in cash and refunded in full reads as refunded in the
    // panel, not as due.
    void demoRefundedOrder()
    {
        // The whole payment and refund are done through the client before the page opens, so the
        // page's first list already holds the refunded order.
        OrdersPageRig rig;
        DemoRestaurant restaurant(rig.cloud, quint16(9));
        // Must come before the page is opened: it replaces the scope's client, which `open` then
        // reads.
        const std::shared_ptr<PosApiClient> client = rig.useDemoCashier();
        await(client->openShift(20000, {}));
        const QJsonObject bill = await(client->createSettlementBill({ DemoCheckout::tableOrderId }));
        PosApiClient::PaymentRequest payment;
        payment.settlementBillId = bill.value("id").toInteger();
        payment.paymentMethodId = DemoBackoffice::cashMethodId;
        payment.amountMinor = bill.value("total_minor").toInteger();
        // The full bill is paid and later refunded, so one number serves for the payment, the
        // refund and the expected amount.
        payment.receivedAmountMinor = payment.amountMinor;
        const qint64 paymentId = await(client->createPayment(payment)).value("id").toInteger();
        const QJsonObject refund = await(client->createRefund(paymentId, payment.amountMinor, "cold soup"));
        await(client->completeManualRefund(refund.value("id").toInteger()));

        auto page = rig.open();
        // The list has to be in before an order can be selected from it.
        QTRY_VERIFY(!page->state().loading);
        page->selectOrder(DemoCheckout::tableOrderId);
        // Both halves are needed: a detail must be there, and no load may still be running that
        // could replace it.
        QTRY_VERIFY(page->state().selectedDetail() && !page->state().detailLoading);
        QCOMPARE(page->selectedLabel(), QStringLiteral("C01"));
        QCOMPARE(page->state().selectedOrder()->paymentStatus, QStringLiteral("refunded"));
        QCOMPARE(page->amountLabel(), posT("en", "refund.order_refunded_total"));
        QCOMPARE(page->amountText(), formatMoneyMinor(payment.amountMinor, "EUR"));
    }

    // At the demo restaurant the foot of the panel is the order's own record. C01 (23.50) with
    // half its bill paid is due the rest and says what was paid; paid in full with one payment
    // given back, it is paid the whole and says what was refunded. D01's lines cost more than the
    // order: its discount shows.
    void demoAmountsAreTheOrdersRecord()
    {
        OrdersPageRig rig;
        DemoRestaurant restaurant(rig.cloud, quint16(9));
        const std::shared_ptr<PosApiClient> client = rig.useDemoCashier();
        auto *checkout = restaurant.findChild<DemoCheckout *>();
        auto *backoffice = restaurant.findChild<DemoBackoffice *>();
        const qint64 orderId = DemoCheckout::tableOrderId;
        await(client->openShift(20000, {}));
        const QJsonObject bill = await(client->createSettlementBill({ orderId }));
        // The expected numbers come from the demo's record and not from constants, so the test
        // follows when the demo's prices change.
        const qint64 total = backoffice->order(orderId).value("total_minor").toInteger();
        // Pays a part of the one bill in cash and gives the payment's id, which the refund needs
        // later.
        const auto pay = [&](qint64 amount) {
            PosApiClient::PaymentRequest payment;
            payment.settlementBillId = bill.value("id").toInteger();
            payment.paymentMethodId = DemoBackoffice::cashMethodId;
            payment.amountMinor = amount;
            payment.receivedAmountMinor = amount;
            return await(client->createPayment(payment)).value("id").toInteger();
        };
        // Adds up the payments of the order that the demo calls succeeded, at their full amount
        // and without taking refunds off.
        const auto taken = [&] {
            qint64 paid = 0;
            for (const DemoCheckout::SettlementPayment &payment : checkout->paymentsOf(orderId))
                paid += payment.status == "succeeded" ? payment.amountMinor : 0;
            return paid;
        };
        auto page = rig.open();
        QTRY_VERIFY(!page->state().loading);
        // The money moves behind the page's back, so list and detail are both read again. The
        // detail is awaited directly instead of relying on the load that the selection may start.
        const auto show = [&](qint64 id) {
            await(page->loadOrders(true));
            page->selectOrder(id);
            await(page->loadDetail(id));
            QVERIFY(page->state().selectedDetail());
        };
        const auto money = [](qint64 minor) { return formatMoneyMinor(minor, "EUR"); };

        // Half of 23.50 is 11.75, so the panel shows 11.75 as due and notes the 11.75 already
        // paid.
        const qint64 first = pay(total / 2);
        show(orderId);
        QCOMPARE(page->state().selectedOrder()->paymentStatus, QString("partially_paid"));
        QCOMPARE(page->amountLabel(), QString("Due"));
        QCOMPARE(page->amountText(), money(total - taken()));
        QCOMPARE(page->amountNote(), "Paid " + money(taken()));
        QCOMPARE(page->discountText(), QString());

        // Pays whatever is still open, so that an odd total split by whole-number division would
        // also be paid in full.
        pay(total - taken());
        // Gives back the first half only. The amount then stays at the full 23.50 paid, and the
        // 11.75 appears in the note.
        const QJsonObject refund = await(client->createRefund(first, total / 2, "cold soup"));
        await(client->completeManualRefund(refund.value("id").toInteger()));
        show(orderId);
        QCOMPARE(page->state().selectedOrder()->paymentStatus, QString("partially_refunded"));
        QCOMPARE(page->amountLabel(), QString("Paid"));
        QCOMPARE(page->amountText(), money(taken()));
        QCOMPARE(page->amountNote(), "Refunded " + money(total / 2));

        // D01 has neither payments nor refunds, so its note is empty and what remains to check is
        // the total and the discount.
        const QJsonObject discounted = backoffice->order(DemoCashier::unpaidOrderId);
        show(DemoCashier::unpaidOrderId);
        QCOMPARE(page->amountLabel(), QString("Due"));
        QCOMPARE(page->amountText(), money(discounted.value("total_minor").toInteger()));
        QCOMPARE(page->amountNote(), QString());
        // The discount is the first price line of the record and is compared as stored there, sign
        // included.
        const qint64 discount = discounted.value("price_lines")[0]["amount_minor"].toInteger();
        QCOMPARE(page->discountText(), money(discount));
        QCOMPARE(page->discountLabel(), posT("en", "ticket.discount"));
    }

    // D06 (a lemon tea and an Americano, 7.00) is on the list, another order on screen, when
    // staff give its Americano as a gift. Typing its number in the search picks it: its lines and
    // what it owes are read from the service, not taken from the row loaded before the gift.
    void demoOrderPickedBySearchIsRead()
    {
        // The order of the steps matters: create the order, load the list, look elsewhere, give
        // the gift, then search. This leaves an old row for D06 on the page and no detail of it on
        // screen.
        OrdersPageRig rig;
        DemoRestaurant restaurant(rig.cloud, quint16(9));
        const std::shared_ptr<PosApiClient> client = rig.useDemoCashier();
        const QJsonObject order = orderDemoTeaAndCoffee(*client);
        const qint64 orderId = order.value("id").toInteger();
        const QString label = order.value("display_number_text").toString();
        auto page = rig.openLoaded();
        // Staff look at another order first.
        page->selectOrder(DemoCashier::unpaidOrderId);
        OrdersPageRig::waitForDetail(*page);
        const auto *backoffice = restaurant.findChild<DemoBackoffice *>();
        // Confirms the starting point, 3.80 + 3.20 = 7.00, so that the lower amount later can come
        // from the gift alone.
        QCOMPARE(backoffice->order(orderId).value("total_minor").toInteger(), 700);

        QCOMPARE(giveAsGift(*client, order, "Americano").value("total_minor").toInteger(), 380);
        // Forgets the earlier requests, so that the count below covers just what the search
        // causes.
        rig.cloud.clearRequests();
        page->searchController()->setText(label);
        // Compared at once, without waiting: the order is picked while the text is being set, and
        // only its detail comes later.
        QCOMPARE(page->selectedOrderId(), orderId);
        QCOMPARE(page->selectedLabel(), label);
        QTRY_VERIFY(page->state().selectedDetail());
        // Exactly one read: the search must ask the service, and must not ask twice.
        QCOMPARE(rig.detailRequests(orderId), 1);
        QCOMPARE(page->detailBody(), QStringLiteral("sections"));
        QCOMPARE(page->amountLabel(), QStringLiteral("Due"));
        const QJsonObject record = backoffice->order(orderId);
        QCOMPARE(page->amountText(),
            formatMoneyMinor(record.value("total_minor").toInteger(), QStringLiteral("EUR")));
        // The Americano's 3.20 appears as a discount, and 7.00 - 3.20 leaves the 3.80 due.
        QCOMPARE(page->discountText(), QStringLiteral("-") + formatMoneyMinor(320, "EUR"));
    }

    // The pickup card and its button come from the selected order's own detail only: while the
    // next order's detail loads, the takeaway's old one completes nothing.
    void oldDetailNeverCompletesAnotherOrder()
    {
        // Runs with a window, because the confirm dialog that must not appear could not be looked
        // for without one.
        OrdersPageRig rig(true, true);
        rig.answerList({ orderRow(401, "T01", "takeaway", "ready", "paid"),
            orderRow(402, "A02", "dine_in", "accepted", "unpaid") });
        rig.cloud.on("GET", "/v2/pos/orders/401",
            detailReply({ line(1, "Rolls", 550) }, {},
                { { "order_type", "takeaway" },
                    { "fulfillment_action", readyForPickup } }));
        rig.cloud.on("GET", "/v2/pos/orders/402", detailReply({ line(2, "Soup", 1290) }));
        auto page = rig.openLoaded();
        // The first row of the list is selected on loading, so the takeaway's pickup card is there
        // without a tap.
        QCOMPARE(page->selectedOrderId(), 401);
        QCOMPARE(page->pickupCard().value("stage").toString(), QStringLiteral("ready"));
        QVERIFY(page->state().offer().confirmPickup);

        // Held before the selection changes, so that the page stays between two orders: 402
        // selected, its detail not there, 401's detail the last one read.
        rig.cloud.hold("GET", "/v2/pos/orders/402");
        page->selectOrder(402);
        QTRY_COMPARE(rig.cloud.heldCount("GET", "/v2/pos/orders/402"), 1);
        QCOMPARE(page->pickupCard().value("stage").toString(), QString());
        QVERIFY(!page->state().offer().confirmPickup);
        QCOMPARE(page->detailBody(), QStringLiteral("progress"));
        QCOMPARE(page->sections(), QVariantList());
        // The held detail load is already counted here. Waiting for the count to return to this
        // number therefore waits for anything `confirmPickup` starts, and not for the held load.
        const int running = posSpawnedTasksInFlight();
        page->confirmPickup();
        QVERIFY(settled(running));
        QVERIFY(!rig.harness->object("pos-confirm-dialog"));

        rig.cloud.releaseAll("GET", "/v2/pos/orders/402");
        QTRY_COMPARE(page->detailBody(), QStringLiteral("sections"));
        // Checked after the detail has arrived as well, in case the pickup had been kept waiting
        // for it.
        QCOMPARE(posts(rig, "/v2/pos/orders/*/complete"), 0);
    }

    // ---- The actions ----------------------------------------------------------------------

    // A reprint running for one order keeps that order's button away until its own run ends,
    // whatever runs for another order; the message counts the copies, 0 without a count.
    void reprintsPerOrder()
    {
        // Three runs are asked for and two may be sent: the second for the same order is dropped,
        // the one for the other order goes out beside the first.
        OrdersPageRig rig(true, true);
        rig.answerList({ orderRow(501, "P01", "dine_in", "completed", "paid"),
            orderRow(502, "P02", "dine_in", "completed", "paid") });
        rig.cloud.on("GET", "/v2/pos/orders/*", detailReply({ line(1, "Soup", 1290) }));
        // The first answer counts two copies, the second has no count. The message must then read
        // 0 copies and not fail.
        rig.cloud.onSequence("POST", "/v2/pos/orders/*/receipt-reprints",
            { FakeReply::json({ { "jobs_queued", 2 } }), FakeReply::json({}) });
        auto page = rig.openLoaded();
        // Set after loading, so that both reprints stop at the cloud and can be let go one by one.
        rig.cloud.hold("POST", "/v2/pos/orders/*/receipt-reprints");

        page->runAction(QStringLiteral("reprint"));
        page->runAction(QStringLiteral("reprint"));
        QTRY_COMPARE(rig.cloud.heldCount("POST", "/v2/pos/orders/*/receipt-reprints"), 1);
        QVERIFY(!actionKinds(*page).contains("reprint"));
        page->selectOrder(502);
        OrdersPageRig::waitForDetail(*page);
        page->runAction(QStringLiteral("reprint"));
        QTRY_COMPARE(rig.cloud.heldCount("POST", "/v2/pos/orders/*/receipt-reprints"), 2);
        // Coming back to the first order must not bring its button back, since the selection
        // changed but its request is still held.
        page->selectOrder(501);
        OrdersPageRig::waitForDetail(*page);
        QVERIFY(!actionKinds(*page).contains("reprint"));

        // Index 0 is the request that came first, the one for order 501. Its end frees 501's
        // button while 502 stays among the running ones.
        QVERIFY(rig.cloud.releaseOne("POST", "/v2/pos/orders/*/receipt-reprints", 0));
        QTRY_VERIFY(actionKinds(*page).contains("reprint"));
        QTRY_COMPARE(snackText(*rig.harness), QStringLiteral("Receipt reprint queued (2 copies)"));
        QVERIFY(page->state().reprinting.contains(502));
        rig.cloud.releaseAll("POST", "/v2/pos/orders/*/receipt-reprints");
        QTRY_COMPARE(snackText(*rig.harness), QStringLiteral("Receipt reprint queued (0 copies)"));
        QVERIFY(page->state().reprinting.isEmpty());
        const QList<RecordedRequest> sent = rig.cloud.requests("POST", "/v2/pos/orders/*/receipt-reprints");
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).path, QStringLiteral("/v2/pos/orders/501/receipt-reprints"));
        // Only a reprint: the list is not loaded again.
        QCOMPARE(rig.listRequests(), 1);
    }

    void selectionAfterward_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("selected");
        // The fake list goes on listing 602 after the cancellation, so the move to 601 is the
        // page's own choice and not the result of a missing row.
        QTest::newRow("cancelled unpaid order: the first row")
            << "cancelUnpaid" << "/v2/pos/orders/602/cancel-unpaid"
            << posT("en", "payment_gate.cancel_success") << qint64(601);
        QTest::newRow("picked up: the same order")
            << "pickup" << "/v2/pos/orders/602/complete"
            << "Pickup confirmed. The order is complete." << qint64(602);
    }

    // Both ask first, then send, tell and reload the list.
    void selectionAfterward()
    {
        // One body serves both actions, as they share the course: confirm dialog, one POST, a
        // message, a second list load.
        QFETCH(QString, action);
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(qint64, selected);
        OrdersPageRig rig(true, true);
        const QJsonObject waiting = action == QLatin1String("pickup")
            ? orderRow(602, "T02", "takeaway", "ready", "paid")
            : orderRow(602, "Q02", "dine_in", "submitted", "unpaid", { { "acceptance_mode", "auto_paid" } });
        rig.answerList({ orderRow(601, "A01", "dine_in", "completed", "paid"), waiting });
        // Each detail carries the pickup action, which the cancelled order's row simply does not
        // use.
        rig.cloud.on("GET", "/v2/pos/orders/*",
            detailReply({ line(1, "Rolls", 550) }, {},
                { { "fulfillment_action", readyForPickup } }));
        rig.cloud.on("POST", path, FakeReply::json({ { "order", waiting } }));
        auto page = rig.openLoaded();
        page->selectOrder(602);
        OrdersPageRig::waitForDetail(*page);

        if (action == QLatin1String("pickup"))
            page->confirmPickup();
        else
            page->runAction(action);
        QTRY_VERIFY(rig.harness->isOpen("pos-confirm-dialog"));
        QVERIFY(clickSettled(*rig.harness, "pos-confirm-dialog-confirm"));
        QTRY_COMPARE(posts(rig, path), 1);
        QTRY_COMPARE(snackText(*rig.harness), message);
        // One list request came from opening the page, the second from the action's reload.
        QTRY_COMPARE(rig.listRequests(), 2);
        OrdersPageRig::waitForDetail(*page);
        // The selection is compared only when the action has let go of the order, as it could
        // still change before that.
        QTRY_VERIFY(page->state().cancelling.isEmpty() && page->state().confirmingPickup.isEmpty());
        QCOMPARE(page->selectedOrderId(), selected);
        // The staff are not asked for a reason here; the page sends a fixed code with the
        // cancellation.
        if (action == QLatin1String("cancelUnpaid"))
            QCOMPARE(rig.cloud.requests("POST", path).first().json().value("reason").toString(),
                     QStringLiteral("customer_left_without_payment"));
    }

    // A 401 signs the staff member out and says nothing; a refusal is told and the order read
    // again to show where it stands.
    void pickupFailures_data()
    {
        // `unauthorized` is how often the page must call its sign-out handler, which the rig
        // replaces with a counter.
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<int>("unauthorized");
        QTest::addColumn<QString>("message");
        QTest::newRow("signed out") << FakeReply::error(401, "UNAUTHORIZED", "Expired") << 1 << QString();
        QTest::newRow("refused") << FakeReply::error(409, "ORDER_STATUS_INVALID", "Already completed.")
                                 << 0
                                 << posApiErrorText("en", "ORDER_STATUS_INVALID", "Already completed.");
    }

    void pickupFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(int, unauthorized);
        QFETCH(QString, message);
        OrdersPageRig rig(true, true);
        rig.answerList({ orderRow(701, "T01", "takeaway", "ready", "paid") });
        rig.cloud.on("GET", "/v2/pos/orders/701",
            detailReply({ line(1, "Rolls", 550) }, {},
                { { "fulfillment_action", readyForPickup } }));
        rig.cloud.on("POST", "/v2/pos/orders/701/complete", reply);
        auto page = rig.openLoaded();
        // Noted before the pickup begins. Once the count is back here the whole action has ended,
        // follow-up reads included, so the checks below need no waiting of their own.
        const int running = posSpawnedTasksInFlight();
        page->confirmPickup();
        QTRY_VERIFY(rig.harness->isOpen("pos-confirm-dialog"));
        QVERIFY(clickSettled(*rig.harness, "pos-confirm-dialog-confirm"));
        QVERIFY(settled(running));
        QVERIFY(page->state().confirmingPickup.isEmpty());
        QCOMPARE(posts(rig, "/v2/pos/orders/701/complete"), 1);
        QCOMPARE(rig.unauthorized, unauthorized);
        QCOMPARE(snackText(*rig.harness), message);
        // One read came from opening the page. A refusal adds a second; after a 401 no further
        // read is sent.
        QCOMPARE(rig.detailRequests(701), unauthorized > 0 ? 1 : 2);
        // Neither failure reloads the list, unlike a pickup that succeeds.
        QCOMPARE(rig.listRequests(), 1);
    }

    // A reason of blanks sends nothing; while one decision runs, another one is ignored; the
    // accepted addition is told and the list read again.
    void additionDecisions()
    {
        // Goes through the decisions on one page: a rejection with a blank reason, an acceptance
        // with two more decisions tried during it, and a rejection with a real reason.
        OrdersPageRig rig(true, true);
        rig.answerList({ orderRow(801, "A01", "dine_in", "accepted", "unpaid") });
        rig.cloud.on("GET", "/v2/pos/orders/801",
            detailReply({ line(1, "Soup", 1290), line(2, "Rolls", 550, "B8"), line(3, "Tea", 350, "B9") },
                { batch("B8", 2, "submitted"), batch("B9", 3, "submitted") }));
        rig.cloud.on("POST", "/v2/pos/orders/801/item-batches/*/accept", FakeReply::json({}));
        auto page = rig.openLoaded();
        QCOMPARE(describe(page->sectionViews()),
                 QStringLiteral("Initial order||Soup; Addition 2|Awaiting confirmation*|Rolls; "
                                "Addition 3|Awaiting confirmation*|Tea"));

        const int running = posSpawnedTasksInFlight();
        page->rejectBatch(QStringLiteral("B9"));
        QTRY_VERIFY(rig.harness->isOpen("pos-virtual-keyboard-text"));
        // The dialog exposes its state object as a property, so the test can type through it
        // without tapping keys on screen.
        auto *keyboard = rig.harness->object("pos-virtual-keyboard-text")
                             ->property("keyboard")
                             .value<PosVirtualKeyboardDialogState *>();
        QVERIFY(keyboard);
        QCOMPARE(keyboard->title(), QStringLiteral("Reason for rejecting this addition"));
        // Two blanks make a text that is not empty but has nothing left once trimmed, which must
        // count as no reason.
        keyboard->handleKey(Qt::Key_Space, 0, QStringLiteral(" "));
        keyboard->handleKey(Qt::Key_Space, 0, QStringLiteral(" "));
        keyboard->complete();
        QTRY_VERIFY(!rig.harness->object("pos-virtual-keyboard-text"));
        QVERIFY(settled(running));
        QCOMPARE(rig.cloud.requests("POST", "/v2/pos/orders/801/item-batches/*/reject").size(), 0);
        QCOMPARE(snackText(*rig.harness), QString());

        // Held so that the first decision is still running when the next ones are tried.
        rig.cloud.hold("POST", "/v2/pos/orders/801/item-batches/*/accept");
        page->acceptBatch(QStringLiteral("B8"));
        QTRY_COMPARE(rig.cloud.heldCount("POST", "/v2/pos/orders/801/item-batches/*/accept"), 1);
        QVERIFY(page->sectionViews().at(1).busy);
        // Taken while the acceptance is held, so that one is part of the count. The two calls
        // below may not leave anything running beyond it.
        const int deciding = posSpawnedTasksInFlight();
        page->acceptBatch(QStringLiteral("B9"));
        page->rejectBatch(QStringLiteral("B9"));
        QVERIFY(settled(deciding));
        // The rejection was dropped before it asked for a reason: no keyboard opened.
        QVERIFY(!rig.harness->object("pos-virtual-keyboard-text"));
        rig.cloud.releaseAll("POST", "/v2/pos/orders/801/item-batches/*/accept");
        QTRY_COMPARE(snackText(*rig.harness),
                     QStringLiteral("Addition accepted. Only the new items were sent to the kitchen."));
        QTRY_COMPARE(page->state().decidingBatchNo, QString());
        const QList<RecordedRequest> sent = rig.cloud.requests("POST", "/v2/pos/orders/801/item-batches/*/accept");
        // Had the acceptance of B9 been queued instead of ignored, a second request would appear
        // here.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().path, QStringLiteral("/v2/pos/orders/801/item-batches/B8/accept"));
        QCOMPARE(rig.listRequests(), 2);

        // A reason goes with a rejection, trimmed.
        rig.cloud.on("POST", "/v2/pos/orders/801/item-batches/*/reject", FakeReply::json({}));
        // The reloaded list starts a new detail load. The panel has to hold its sections again
        // before the next decision.
        OrdersPageRig::waitForDetail(*page);
        page->rejectBatch(QStringLiteral("B9"));
        QTRY_VERIFY(rig.harness->isOpen("pos-virtual-keyboard-text"));
        keyboard = rig.harness->object("pos-virtual-keyboard-text")
                       ->property("keyboard")
                       .value<PosVirtualKeyboardDialogState *>();
        // The blanks around the words are typed on purpose; the request must carry "Out of stock"
        // without them.
        keyboard->handleKey(0, 0, QStringLiteral(" Out of stock "));
        keyboard->complete();
        QTRY_COMPARE(snackText(*rig.harness), QStringLiteral("Addition rejected."));
        const QList<RecordedRequest> rejected
            = rig.cloud.requests("POST", "/v2/pos/orders/801/item-batches/*/reject");
        QCOMPARE(rejected.size(), 1);
        QCOMPARE(rejected.first().path, QStringLiteral("/v2/pos/orders/801/item-batches/B9/reject"));
        QCOMPARE(rejected.first().json().value("reason").toString(), QStringLiteral("Out of stock"));
    }

    // Settling opens the settlement of the order and reloads nothing; a finished refund reloads
    // the list and keeps the order selected.
    void checkoutDialogs()
    {
        // The number of list loads tells the two dialogs apart: it stays at 1 through the
        // settlement and goes to 2 once the finished refund is closed.
        OrdersPageRig rig(true, true);
        rig.answerList({ orderRow(950, "A01", "dine_in", "completed", "paid"),
            orderRow(951, "A02", "dine_in", "accepted", "partial") });
        // One card payment of 12.50 that can be refunded. It becomes the dialog's first entry,
        // "refund-payment-0".
        const QJsonArray facts { QJsonObject { { "id", 90 }, { "payment_no", "PAY-90" },
            { "provider", "card" }, { "status", "succeeded" }, { "amount_minor", 1250 } } };
        rig.cloud.on("GET", "/v2/pos/orders/*",
            detailReply({ line(1, "Soup", 1250) }, {},
                { { "id", 951 }, { "currency", "EUR" }, { "payment_status", "partial" },
                    { "payment_facts", facts } }));
        // The status comes in capitals here, and the dialog has to recognise it as finished all
        // the same.
        rig.cloud.on("POST", "/v2/pos/payment-refunds",
            FakeReply::json({ { "id", 78 }, { "status", "SUCCEEDED" }, { "amount_minor", 500 } }));
        auto page = rig.openLoaded();
        // The page opens on 950, the first row. Choosing the second one lets the last check tell a
        // kept selection from a fall back to the first row.
        page->selectOrder(951);
        OrdersPageRig::waitForDetail(*page);

        page->runAction(QStringLiteral("settle"));
        QTRY_VERIFY(rig.harness->isOpen("settlement-dialog"));
        // Without an open shift here it says so; either way it is closed without a reload.
        QTRY_VERIFY(rig.harness->shows("settlement-cancel") || rig.harness->shows("settlement-close"));
        QVERIFY(clickSettled(*rig.harness,
            rig.harness->shows("settlement-cancel") ? "settlement-cancel" : "settlement-close"));
        // The dialog must be gone before the next one opens, since a closing dialog still takes
        // taps.
        QTRY_VERIFY(!rig.harness->object("settlement-dialog"));
        QCOMPARE(rig.listRequests(), 1);

        page->runAction(QStringLiteral("refund"));
        QTRY_VERIFY(rig.harness->isOpen("refund-dialog"));
        auto *refund = rig.harness->object("refund-dialog")->property("refund").value<RefundDialogState *>();
        QVERIFY(refund);
        // The refund dialog reads its order first; the payment can be chosen only when the form is
        // there.
        QTRY_COMPARE(refund->view(), QStringLiteral("form"));
        QVERIFY(clickSettled(*rig.harness, "refund-payment-0"));
        refund->reasonField()->setText(QStringLiteral("wrong item"));
        QVERIFY(clickSettled(*rig.harness, "refund-confirm"));
        QTRY_COMPARE(refund->view(), QStringLiteral("done"));
        // A successful refund alone does not reload the list. That happens when the staff close
        // the dialog.
        QCOMPARE(rig.listRequests(), 1);
        QVERIFY(clickSettled(*rig.harness, "refund-done"));
        QTRY_COMPARE(rig.listRequests(), 2);
        OrdersPageRig::waitForDetail(*page);
        QCOMPARE(page->selectedOrderId(), 951);
    }

    // A batch number the REST client will not put in a path is refused before anything is
    // sent, told like a service error, and the order read again.
    void refusedBatchNumber()
    {
        // The number "../B1" would lead to another path if it were put into the address as it is.
        // It can arrive in a detail, so the sections show it, but no decision may be sent with it.
        OrdersPageRig rig(true, true);
        rig.answerList({ orderRow(901, "A01", "dine_in", "accepted", "unpaid") });
        rig.cloud.on("GET", "/v2/pos/orders/901",
            detailReply({ line(1, "Rolls", 550, "../B1") }, { batch("../B1", 2, "submitted") }));
        auto page = rig.openLoaded();
        page->acceptBatch(QStringLiteral("../B1"));
        QTRY_COMPARE(snackText(*rig.harness),
                     posApiErrorText("en", "INVALID_ID", "The id cannot be sent to the server."));
        // The second read of the order shows that the page treats the client's own refusal like
        // one from the service.
        QTRY_COMPARE(rig.detailRequests(901), 2);
        QTRY_COMPARE(page->state().decidingBatchNo, QString());
        // With GET requests alone, the acceptance cannot have left the terminal in any form.
        for (const RecordedRequest &request : rig.cloud.requests())
            QCOMPARE(request.method, QByteArray("GET"));
    }

    // The page closes while one of its actions waits; what the action waited for arrives later
    // and finds nothing of the page to touch. `held` names the wait: a held request, or none
    // for the open reason keyboard.
    void pageGoneMidAction_data()
    {
        // `decision` is the answer to the acceptance, which decides what the page reads next.
        // `method` and `held` name the request that is still out when the page goes away.
        QTest::addColumn<QString>("action");
        QTest::addColumn<FakeReply>("decision");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("held");
        const QString accept = QStringLiteral("/v2/pos/orders/801/item-batches/*/accept");
        QTest::newRow("accepting: its request")
            << "accept" << FakeReply::json({}) << QByteArray("POST") << accept;
        // The POST is answered at once and the list read after it is held, so the page disappears
        // in the second half of the action.
        QTest::newRow("accepted: the list read after it")
            << "accept" << FakeReply::json({}) << QByteArray("GET") << "/v2/pos/orders";
        QTest::newRow("refused: the order read after it")
            << "accept" << FakeReply::error(409, "ORDER_BATCH_ALREADY_DECIDED", "Decided.")
            << QByteArray("GET") << "/v2/pos/orders/801";
        QTest::newRow("reprinting: its request")
            << "reprint" << FakeReply::json({}) << QByteArray("POST")
            << "/v2/pos/orders/801/receipt-reprints";
        // Empty strings mean that no request is held: the action is waiting for a person at the
        // keyboard.
        QTest::newRow("rejecting: the reason keyboard")
            << "reject" << FakeReply::json({}) << QByteArray() << QString();
    }

    void pageGoneMidAction()
    {
        QFETCH(QString, action);
        QFETCH(FakeReply, decision);
        QFETCH(QByteArray, method);
        QFETCH(QString, held);
        OrdersPageRig rig(true, true);
        rig.answerList({ orderRow(801, "A01", "dine_in", "accepted", "paid") });
        rig.cloud.on("GET", "/v2/pos/orders/801",
            detailReply({ line(1, "Soup", 1290), line(2, "Rolls", 550, "B8") },
                { batch("B8", 2, "submitted") }));
        // The last part is a wildcard as well, so accepting and rejecting get the same answer.
        rig.cloud.on("POST", "/v2/pos/orders/801/item-batches/*/*", decision);
        rig.cloud.on("POST", "/v2/pos/orders/801/receipt-reprints",
            FakeReply::json({ { "jobs_queued", 1 } }));
        auto page = rig.openLoaded();
        QVERIFY(page->state().detail);
        const int running = posSpawnedTasksInFlight();
        // The hold comes after the page has loaded. Holding a GET earlier would stop the load that
        // the test needs first.
        if (!held.isEmpty())
            rig.cloud.hold(method, held);

        if (action == QLatin1String("reprint"))
            page->runAction(QStringLiteral("reprint"));
        else if (action == QLatin1String("accept"))
            page->acceptBatch(QStringLiteral("B8"));
        else
            page->rejectBatch(QStringLiteral("B8"));
        PosVirtualKeyboardDialogState *keyboard = nullptr;
        if (held.isEmpty()) {
            QTRY_VERIFY(rig.harness->isOpen("pos-virtual-keyboard-text"));
            keyboard = rig.harness->object("pos-virtual-keyboard-text")
                           ->property("keyboard")
                           .value<PosVirtualKeyboardDialogState *>();
            QVERIFY(keyboard);
            keyboard->handleKey(0, 0, QStringLiteral("Out of stock"));
        } else {
            // Makes sure the action has reached the wait named by the row before the page is taken
            // away.
            QTRY_COMPARE(rig.cloud.heldCount(method, held), 1);
        }

        // Destroys the page. The keyboard dialog belongs to the window and is still there, so its
        // state can be completed afterwards.
        page.reset();
        if (keyboard)
            keyboard->complete();
        else
            QCOMPARE(rig.cloud.releaseAll(method, held), 1);
        // All tasks of the action have to end by themselves; one left hanging would keep the count
        // above its starting value.
        QVERIFY(settled(running));
        // A reason typed for a page that is gone goes nowhere.
        QCOMPARE(posts(rig, "/v2/pos/orders/801/item-batches/*/reject"), 0);
    }

    // ---- At the demo restaurant, on screen --------------------------------------------------

    // Every order the demo lists answers its own detail: the demo's areas never serve one
    // order id twice.
    void demoDetailsAreTheirRows()
    {
        FakeCloud cloud;
        QVERIFY(cloud.listen());
        DemoRestaurant restaurant(cloud, quint16(9));
        ApiOrdersRepository repository(demoCashierClient(cloud.baseUrl()));
        auto listing = repository.list(1, OrdersPageState::pageSize, QString(), QString(), 0);
        const QList<OrderSummary> rows
            = OrderSummary::listFromAnswer(await(std::move(listing)), QStringLiteral("EUR"));
        // An empty list would let the loop below pass without checking anything.
        QVERIFY(!rows.isEmpty());
        for (const OrderSummary &row : rows) {
            auto reading = repository.get(row.id);
            const QJsonObject detail = await(std::move(reading));
            // Comparing labels shows that the detail belongs to the same order as the row. If two
            // orders shared an id, one of them would answer with the other's label.
            QCOMPARE(OrderSummary::fromMap(detail, QStringLiteral("EUR")).label, row.label);
            QVERIFY2(!OrderDetailData::fromMap(detail).lines.isEmpty(), qPrintable(row.label));
        }
    }

    // Pay-first D05 (23.60) at the demo restaurant: its QR code was shown and the dialog closed
    // before the guest paid. Cancelling it as unpaid is refused with the service's reason, and
    // the guest's payment counts once. An order cancelled while nothing was sent takes no later
    // payment.
    void demoCancelWhileAPaymentIsInProgress_data()
    {
        QTest::addColumn<bool>("qrShown");
        QTest::newRow("QR code shown") << true;
        QTest::newRow("bill open, nothing sent") << false;
    }

    // Plays two terminals' work at once: a settlement controller stands for the payment dialog,
    // while the page cancels the same order. The demo's record then tells which of the two won.
    void demoCancelWhileAPaymentIsInProgress()
    {
        QFETCH(bool, qrShown);
        OrdersPageRig rig(true, true);
        DemoRestaurant restaurant(rig.cloud, quint16(9));
        auto *checkout = restaurant.findChild<DemoCheckout *>();
        auto *backoffice = restaurant.findChild<DemoBackoffice *>();
        // With -1 the guest does not pay after a delay; the payment stays open until
        // `confirmPendingPayments` is called below.
        checkout->setQrGuestDelayMs(-1);
        const std::shared_ptr<PosApiClient> client = rig.useDemoCashier();
        await(client->openShift(20000, {}));
        SettlementServices services;
        auto repository = std::make_shared<ApiCheckoutRepository>(client, "EUR");
        services.repository = [repository]() -> std::shared_ptr<CheckoutRepository> {
            return repository;
        };
        // The controller just needs a shift to be there, so a bare object with an id is enough.
        // The service's own shift was opened through the client above.
        services.shift = [] {
            ShiftState shift;
            shift.shift = QJsonObject { { "id", 1 } };
            return shift;
        };
        services.client = [client] { return client; };
        const qint64 orderId = DemoCashier::payFirstOrderId;
        SettlementController settle(services);
        await(settle.prepare(orderId));
        QCOMPARE(int(settle.state().phase), int(SettlementPhase::ready));
        // Picks the QR method by its id from those the service offers. Its payment waits for the
        // guest, which the test needs.
        for (const CheckoutPaymentMethod &method : settle.state().methods) {
            if (method.id == DemoBackoffice::qrMethodId)
                settle.selectMethod(method);
        }
        if (qrShown) {
            await(settle.pay(std::nullopt));
            QCOMPARE(int(settle.state().phase), int(SettlementPhase::awaitingPayment));
            // Stands for closing the dialog. The payment sent to the service is not withdrawn by
            // it and can still be confirmed later.
            settle.dispose();
        }

        auto page = rig.openLoaded();
        page->selectOrder(orderId);
        OrdersPageRig::waitForDetail(*page);
        // The page offers the cancellation in both cases; it is the service that refuses it while
        // a payment is open.
        QVERIFY(actionKinds(*page).contains("cancelUnpaid"));
        page->runAction(QStringLiteral("cancelUnpaid"));
        QTRY_VERIFY(rig.harness->isOpen("pos-confirm-dialog"));
        QVERIFY(clickSettled(*rig.harness, "pos-confirm-dialog-confirm"));
        QTRY_COMPARE(posts(rig, QStringLiteral("/v2/pos/orders/%1/cancel-unpaid").arg(orderId)), 1);
        QTRY_VERIFY(page->state().cancelling.isEmpty());
        const bool cancelled
            = backoffice->order(orderId).value("status").toString() == QLatin1String("cancelled");
        // Cancelled exactly when no QR code had been shown.
        QCOMPARE(cancelled, !qrShown);
        QTRY_COMPARE(snackText(*rig.harness),
            qrShown ? posApiErrorText("en", "ORDER_CANCELLATION_PAYMENT_IN_PROGRESS", QString())
                    : posT("en", "payment_gate.cancel_success"));
        // The dialog left open tries to take the payment after the order was cancelled.
        if (!qrShown)
            await(settle.pay(std::nullopt));

        // The guest pays now. For the cancelled order there must be nothing left to confirm, even
        // after the attempt to pay above.
        checkout->confirmPendingPayments();
        qint64 paid = 0;
        for (const DemoCheckout::SettlementPayment &payment : checkout->paymentsOf(orderId))
            paid += payment.status == QLatin1String("succeeded") ? payment.amountMinor : 0;
        const QJsonObject record = backoffice->order(orderId);
        // 23.60 once, or nothing. A payment counted twice would show 4720 here.
        QCOMPARE(paid, qrShown ? qint64(2360) : qint64(0));
        QCOMPARE(record.value("status").toString() == QLatin1String("cancelled"), !qrShown);
        QCOMPARE(record.value("payment_status").toString(),
            QString::fromLatin1(qrShown ? "paid" : "unpaid"));
    }

    // A person accepts and rejects additions, confirms a pickup and reprints a receipt by
    // tapping the panel; the reprinted receipt is queued for the terminal and printed once.
    void demoActionsOnScreen()
    {
        // One long walk through a single page, so each part has to clear away its dialogs and
        // messages before the next one taps. The checks go to the demo's record, not just to the
        // screen.
        FakeCloud cloud;
        QVERIFY(cloud.listen());
        // A printer that listens on a port of its own, given to the demo, so that the receipt can
        // be checked in the bytes received.
        FakePrinter printer;
        QVERIFY(printer.listen());
        DemoRestaurant restaurant(cloud, printer.port());
        auto *backoffice = restaurant.findChild<DemoBackoffice *>();
        const std::shared_ptr<PosApiClient> client = demoCashierClient(cloud.baseUrl());
        PosQmlHarness harness(QSize(1280, 800));
        Scope &scope = harness.scope();
        // A queue database of this run only: the demo's job ids repeat from run to run.
        QTemporaryDir queueDir;
        scope.override(posLocalDatabaseProvider, [&queueDir](Scope &) {
            return std::make_unique<POSLocalDatabase>(openPOSLocalDatabase(queueDir.path()));
        });
        // Page and demo must share this client: the test uses it again at the end to read the
        // printers and to dispatch the print job.
        scope.override(posApiClientProvider, [client](Scope &) {
            return std::make_unique<std::shared_ptr<PosApiClient>>(client);
        });
        scope.override(posRealtimePlatformProvider, [](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
            return std::make_unique<RecordingRealtimePlatform>();
        });
        await(scope.read(cashierControllerProvider).setLanguage(QStringLiteral("en")));
        QQmlComponent component(&harness.engine());
        component.setData("import Quorvale.Pos\nOrdersPage { anchors.fill: parent }",
                          QUrl(QStringLiteral("qrc:/harness/Orders.qml")));
        std::unique_ptr<QObject> view(component.createWithInitialProperties(
            { { QStringLiteral("parent"), QVariant::fromValue(harness.anchor()) } }));
        QVERIFY2(view, qPrintable(component.errorString()));
        auto *page = view->property("orders").value<OrdersPageState *>();
        // Waits for the row, taps it and waits until that very order is selected with its detail
        // loaded, so that the next tap meets a finished panel.
        auto tapRow = [&](qint64 id) {
            const QString row = QStringLiteral("orders-row-%1").arg(id);
            QTRY_VERIFY(harness.shows(row));
            QVERIFY(clickSettled(harness, row));
            QTRY_VERIFY(page->selectedOrderId() == id && !page->state().detailLoading);
        };

        // The waiting addition of A11.
        page->searchController()->setText(QStringLiteral("A11"));
        tapRow(DemoBackoffice::orderWithAdditionId);
        QTRY_VERIFY(harness.shows("orders-section-accept-B2"));
        QVERIFY(clickSettled(harness, "orders-section-accept-B2"));
        QTRY_COMPARE(snackText(harness),
                     QStringLiteral("Addition accepted. Only the new items were sent to the kitchen."));
        // The button goes away once the accepted round has been read back from the service.
        QTRY_VERIFY(!harness.shows("orders-section-accept-B2"));
        // The later one is rejected with a reason.
        QTRY_VERIFY(harness.shows("orders-section-reject-B3"));
        // The message about the first decision would cover part of the panel, so it is hidden and
        // its object waited out before the next tap.
        hidePosSnackBar(harness.anchor());
        QTRY_VERIFY(!harness.object("orders-message"));
        // The first addition's lines push the later one below the fold.
        QQuickItem *detail = harness.item("orders-detail-scroller");
        QVERIFY(detail);
        // Scrolls to the end of the panel. With 900 of content in a height of 600 that is 300;
        // content shorter than the panel would give a negative number, which the maximum turns
        // into 0.
        detail->setProperty("contentY", std::max(0.0, detail->property("contentHeight").toReal()
                                                          - detail->height()));
        QVERIFY(clickSettled(harness, "orders-section-reject-B3"));
        QTRY_VERIFY(harness.isOpen("pos-virtual-keyboard-text"));
        auto *keyboard = harness.object("pos-virtual-keyboard-text")
                             ->property("keyboard")
                             .value<PosVirtualKeyboardDialogState *>();
        QVERIFY(keyboard);
        keyboard->handleKey(0, 0, QStringLiteral("Kitchen closed"));
        keyboard->complete();
        QTRY_COMPARE(snackText(harness), QStringLiteral("Addition rejected."));
        QTRY_VERIFY(!harness.shows("orders-section-reject-B3"));
        const QJsonArray batches = backoffice->order(DemoBackoffice::orderWithAdditionId)
                                       .value("item_batches")
                                       .toArray();
        // B2 is the first round in the record and B3 the second, so each decision must have
        // reached its own round.
        QCOMPARE(batches.at(0).toObject().value("status").toString(), QStringLiteral("accepted"));
        QCOMPARE(batches.at(1).toObject().value("status").toString(), QStringLiteral("rejected"));
        QTRY_VERIFY(!harness.object("pos-virtual-keyboard-text"));

        // The takeaway ready at the counter.
        page->searchController()->setText(QStringLiteral("A06"));
        tapRow(DemoBackoffice::takeawayReadyId);
        QTRY_VERIFY(harness.shows("orders-pickup-confirm"));
        QVERIFY(clickSettled(harness, "orders-pickup-confirm"));
        QTRY_VERIFY(harness.isOpen("pos-confirm-dialog"));
        QVERIFY(clickSettled(harness, "pos-confirm-dialog-confirm"));
        // Read from the demo's record: the pickup has to arrive at the service, not merely change
        // the card.
        QTRY_COMPARE(backoffice->order(DemoBackoffice::takeawayReadyId).value("status").toString(),
                     QStringLiteral("completed"));
        QTRY_VERIFY(!harness.shows("orders-pickup-card"));
        // A closing dialog still covers the window, and takes the taps, until it has faded out.
        QTRY_VERIFY(!harness.object("pos-confirm-dialog"));

        // A paid order's receipt, once.
        const int jobsBefore = int(restaurant.printJobs().size());
        page->searchController()->setText(QStringLiteral("A20"));
        QTRY_VERIFY(harness.shows("orders-row-9020"));
        tapRow(9020);
        QTRY_VERIFY(harness.shows("orders-action-reprint"));
        // The last message covers the foot of the window, the panel's buttons among it.
        hidePosSnackBar(harness.anchor());
        QTRY_VERIFY(!harness.object("orders-message"));
        QVERIFY(clickSettled(harness, "orders-action-reprint"));
        QTRY_COMPARE(snackText(harness), QStringLiteral("Receipt reprint queued (1 copies)"));
        QCOMPARE(restaurant.printJobs().size(), jobsBefore + 1);
        // A copy of the job as it was queued. Its status here does not change later, so
        // `reprinted` looks the job up again by its id.
        const DemoRestaurant::PrintJob job = restaurant.printJobs().last();
        QCOMPARE(job.jobType, QStringLiteral("receipt"));
        QCOMPARE(job.payload.value("display_number_text").toString(), QStringLiteral("A20"));
        // The terminal hears of it as of every queued job, and its dispatcher prints it.
        const QJsonObject told = restaurant.findChild<DemoRealtime *>()
                                     ->service()
                                     .events(DemoRealtime::terminalOf(DemoRestaurant::harbourRestaurantId))
                                     .last();
        QCOMPARE(told.value("event_type").toString(), QStringLiteral("print.task.created"));
        // The notice carries the id of the very job that the reprint queued, which ties the event
        // to the tap.
        QCOMPARE(told.value("payload").toObject().value("print_job_id").toInteger(), job.id);
        // The terminal knows the restaurant's printers, as the notice makes it read them.
        auto reading = client->getPrinters(DemoRestaurant::harbourRestaurantId);
        auto storing = NetworkESCPOSPrinterSettings::syncCloudPrinterConfiguration(await(std::move(reading)));
        await(std::move(storing));
        // Two dispatcher runs: the reprinted receipt is claimed and printed once.
        auto &dispatcher = scope.read(posServerPrintDispatcherProvider);
        for (int run = 0; run < 2; ++run) {
            auto dispatching = dispatcher.dispatchQueuedJobs(client);
            await(std::move(dispatching));
        }
        // Finds the job's present state. If it were missing, a default job comes back, and the
        // comparison on its status or claims would have to fail.
        const auto reprinted = [&restaurant, &job] {
            for (const DemoRestaurant::PrintJob &each : restaurant.printJobs()) {
                if (each.id == job.id)
                    return each;
            }
            return DemoRestaurant::PrintJob {};
        };
        QTRY_VERIFY(reprinted().status == DemoRestaurant::JobStatus::completed);
        // The second run must not take the job again: one claim after two runs.
        QCOMPARE(reprinted().claims, 1);
        // The label may stand on the receipt more than once, so this asks for at least one; that
        // it was printed a single time follows from the claims.
        QTRY_VERIFY(printer.allReceived().count("A20") >= 1);
        POS_VERIFY_NO_WARNINGS();
    }

private:
    // Lives as long as the test object, so the settings stay there for all tests and the folder is
    // removed at the end.
    QTemporaryDir m_settingsDir;
};

QTEST_MAIN(TestOrderDetail)
#include "tst_order_detail.moc"
