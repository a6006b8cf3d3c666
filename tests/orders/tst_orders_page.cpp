// The order list: its rules and labels, the page state over the loopback cloud, and the page on
// screen.
#include "orders/orders_page_rig.h"
#include "support/settled.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_restaurant.h"
#include "features/cashier/presentation/open_orders_dialog.h"
#include "features/orders/application/order_focus_controller.h"
#include "features/orders/presentation/order_labels.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Checks the order list at three levels: plain rule, label and search functions fed from data
// tables, the page state driven against a loopback HTTP cloud, and the QML page tapped and typed
// into through a harness. State tests mostly go through OrdersPageRig, screen tests through
// OrdersOnScreen. Replies are scripted before the page opens, because opening it starts the first
// load. Answers arrive asynchronously, so a test waits on a visible effect first and then
// compares. The plugin import links the static QML module in, which the "import Quorvale.Pos" of
// the screen tests depends on.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Builds a row from plain literals; fields not named here keep the defaults of OrderSummary. The
// codes are ASCII and go through QLatin1String, but the context goes through fromUtf8, since "T1 ·
// Terrace" holds a character that would come out as two wrong ones if read as Latin-1.
OrderSummary summary(qint64 id, const char *label, const char *type, const char *source,
                     const char *status, const char *payment, const char *context = "")
{
    OrderSummary row;
    row.id = id;
    row.label = QLatin1String(label);
    // The number is derived from the id, so id 3 becomes "20250301-3" and the search "0301-3" can
    // match that one row.
    row.orderNo = QStringLiteral("20250301-%1").arg(id);
    row.orderType = QLatin1String(type);
    row.orderSource = QLatin1String(source);
    row.status = QLatin1String(status);
    row.paymentStatus = QLatin1String(payment);
    row.context = QString::fromUtf8(context);
    return row;
}

// Five orders of every type, with payment codes that hold "paid" and two that do not.
QList<OrderSummary> searchFixture()
{
    // Order 2 has the dine-in type but the platform source, which puts it under both chips. Order
    // 4 has no context, and "t5" occurs in the context of order 5 alone. The expected id lists of
    // filterAndSearch_data depend on these values and on this order.
    return {
        summary(1, "A01", "dine_in", "pos", "submitted", "paid", "T1 · Terrace"),
        summary(2, "A02", "dine_in", "platform", "accepted", "unpaid", "Rider Eats"),
        summary(3, "A03", "takeaway", "pos", "preparing", "partially_paid", "Pickup A03"),
        summary(4, "A04", "delivery", "pos", "completed", "partially_refunded"),
        summary(5, "A05", "dine_in", "qr", "completed", "refunded", "T5 · Window"),
    };
}

// The orders page on screen over the loopback cloud, in a language.
struct OrdersOnScreen {
    // Members are destroyed in reverse order, so the page goes first, then the harness with its
    // engine, then the cloud they talk to. Keep the declarations in this order.
    FakeCloud cloud;
    PosQmlHarness harness;
    std::unique_ptr<QObject> page;
    // Borrowed from the page's "orders" property and not owned here. It is null until open()
    // succeeds and must not be used after the page is gone.
    OrdersPageState *state = nullptr;

    bool mirrored = false;

    // The order matters: the server listens before its address is read, the providers are
    // overridden before anything reads them, and the language is set last and awaited, so that the
    // page is created in it.
    explicit OrdersOnScreen(const QSize &size, const QString &lang = QStringLiteral("en"))
        : harness(size), mirrored(lang == u"ar")
    {
        // Without a server no screen test can mean anything, so the run is aborted here instead of
        // failing later on a timeout.
        if (!cloud.listen())
            qFatal("the fake cloud cannot listen");
        Scope &scope = harness.scope();
        const QString base = cloud.baseUrl();
        // The address is captured by copy, because the factory may run after this constructor's
        // local is gone. The client it builds points at the loopback server with made-up tokens.
        scope.override(posApiClientProvider, [base](Scope &) {
            return std::make_unique<std::shared_ptr<PosApiClient>>(PosApiClient::forBaseUrl(
                base, QStringLiteral("7"), QStringLiteral("terminal-token"),
                QStringLiteral("staff-token")));
        });
        scope.override(posRealtimePlatformProvider,
                       [](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
                           return std::make_unique<RecordingRealtimePlatform>();
                       });
        await(scope.read(cashierControllerProvider).setLanguage(lang));
    }

    // The page, once the answers it loads with are scripted.
    bool open()
    {
        // Creates the page from a QML snippet, so that mirroring can be written in for Arabic, and
        // returns false if creation fails or the page has no usable "orders" property. Call it
        // after the replies are scripted, as loading begins with the page.
        QQmlComponent component(&harness.engine());
        // Right to left the page mirrors, as under the application's window.
        component.setData(QByteArray("import QtQuick\nimport Quorvale.Pos\n"
                                     "OrdersPage { anchors.fill: parent; ")
                              + (mirrored ? "LayoutMirroring.enabled: true; "
                                            "LayoutMirroring.childrenInherit: true "
                                          : "")
                              + "}",
                          QUrl(QStringLiteral("qrc:/harness/Orders.qml")));
        // The parent is handed over as an initial property so that "anchors.fill: parent" has an
        // item to fill from the start; the anchor then gives the page the size of the harness.
        page.reset(component.createWithInitialProperties(
            { { QStringLiteral("parent"), QVariant::fromValue(harness.anchor()) } }));
        // Callers see just a false result, so the QML error is logged here to show why the page
        // could not be made.
        if (!page)
            qWarning().noquote() << component.errorString();
        // value() gives null when the property is missing or holds another type, so both cases end
        // as a failed open.
        state = page ? page->property("orders").value<OrdersPageState *>() : nullptr;
        return state != nullptr;
    }
};

// Whether a button's label reads whole: none of its texts is cut short.
bool labelWhole(const QQuickItem *button)
{
    // The search goes down through the button's whole object tree. Text items are recognised by
    // class name, which also takes in derived types such as a Controls Label. Hidden texts are
    // skipped, since a cut there is not visible to the cashier.
    const QList<QQuickItem *> texts = button->findChildren<QQuickItem *>();
    return std::none_of(texts.cbegin(), texts.cend(), [](const QQuickItem *text) {
        return text->inherits("QQuickText") && text->isVisible()
            && text->property("truncated").toBool();
    });
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot once per row of
// the slot with the same name plus "_data". Apart from the settings directory the class keeps no
// state, so each test builds its own rig, device or screen.
class TestOrdersPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        prepareSessionTests(m_settingsDir);
        // Qt Quick Controls picks its style when it is first loaded, so this must be set before
        // the first engine imports it. Another style would change the sizes that the screen tests
        // measure.
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        // Pins the default locale, so that text formatted through it does not vary with the
        // machine's settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // ---- Rules and labels ---------------------------------------------------------------

    void orderRules_data()
    {
        // An empty mode stands for an order without an acceptance mode. Reading neighbouring rows
        // against each other shows which input flips which letter.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("status");
        // settle, needsAccept, paymentGated, refund, reprint as five letters (1/0).
        QTest::addColumn<QString>("expected");
        QTest::newRow("accepted, unpaid, no mode") << "" << "unpaid" << "accepted" << "10000";
        // " Submitted " with blanks and a capital can still be settled, and "partial" gives the
        // same settle and refund answers as "partially_paid" does in the ready row below.
        QTest::newRow("written loosely, auto-paid, partial")
            << "auto_paid" << "partial" << " Submitted " << "10010";
        // The row's own checks compare the status as written: "pending" with the same mode and
        // payment gives 11100, while "Submitted" loses both needsAccept and paymentGated and
        // leaves 10000.
        QTest::newRow("capital status is not awaiting to the row")
            << "auto_paid" << "unpaid" << "Submitted" << "10000";
        // These three rows show the gate. A manual order waits for acceptance and cannot be
        // settled yet; an auto-paid one can be settled and is held back by its payment; once paid,
        // it still needs accepting but is no longer gated.
        QTest::newRow("pending, manual") << "manual" << "unpaid" << "pending" << "01000";
        QTest::newRow("pending, auto-paid, unpaid") << "auto_paid" << "unpaid" << "pending" << "11100";
        QTest::newRow("submitted, auto-paid, already paid")
            << "auto_paid" << "paid" << "submitted" << "01011";
        QTest::newRow("voided, unpaid") << "" << "unpaid" << "voided" << "00000";
        // A cancelled order takes no more money, yet what was already paid in part can still be
        // given back, so refund stays 1 while settle is 0.
        QTest::newRow("cancelled, partially paid") << "" << "partially_paid" << "cancelled" << "00010";
        QTest::newRow("accepted, paid") << "" << "paid" << "accepted" << "00011";
        QTest::newRow("ready, partially paid") << "" << "partially_paid" << "ready" << "10010";
        QTest::newRow("completed, refunded") << "" << "refunded" << "completed" << "00001";
        // Refunding part of the money leaves the rest refundable; after the full refund in the row
        // above, reprint is all that remains.
        QTest::newRow("served, partially refunded")
            << "" << "partially_refunded" << "served" << "00011";
    }

    // Packs the five answers into one string, so that a failed compare shows them all at once. A
    // pending, auto-paid, unpaid order gives 1, 1, 1, 0, 0 and so "11100".
    void orderRules()
    {
        QFETCH(QString, mode);
        QFETCH(QString, payment);
        QFETCH(QString, status);
        QFETCH(QString, expected);
        OrderSummary row;
        row.acceptanceMode = mode;
        row.paymentStatus = payment;
        row.status = status;
        auto bit = [](bool value) { return value ? QLatin1Char('1') : QLatin1Char('0'); };
        const QString got = QString(bit(posOrderCanSettle(mode, payment, status)))
            + bit(row.needsAccept()) + bit(row.paymentGated()) + bit(row.canRefund())
            + bit(row.canReprint());
        QCOMPARE(got, expected);
        // The row's method and the free function must agree, as the string above holds just the
        // free function's answer for settling.
        QCOMPARE(row.canSettle(), posOrderCanSettle(mode, payment, status));
    }

    // The first column picks the label function under test. For "type" the input packs source and
    // type as "source/type"; for the others it is the code itself.
    void labels_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chip dine-in") << "filter" << "en" << "dine_in" << "Dine-in";
        QTest::newRow("chip pickup, Spanish") << "filter" << "es" << "takeaway" << "Recogida";
        QTest::newRow("chip delivery, Chinese") << "filter" << "zh-CN" << "delivery" << "自营外卖";
        QTest::newRow("chip platform") << "filter" << "en" << "platform" << "Third-party";
        // The expected text is looked up in the same catalogue, so this row pins which key the
        // chip uses and not the German wording.
        QTest::newRow("chip all, German key")
            << "filter" << "de" << "all" << posT(QStringLiteral("de"), QStringLiteral("cashier.all"));
        // The platform source outranks the order type: the same "dine_in" from the till would read
        // "Dine-in".
        QTest::newRow("type of a platform dine-in") << "type" << "en" << "platform/dine_in" << "Third-party";
        QTest::newRow("type pickup") << "type" << "es" << "pos/takeaway" << "Recogida";
        // An unknown code is shown unchanged, so a type the terminal does not know stays readable;
        // an empty one becomes "-". The status rows further down follow the same rule.
        QTest::newRow("unknown type as sent") << "type" << "en" << "pos/catering" << "catering";
        QTest::newRow("empty type") << "type" << "en" << "pos/" << "-";
        QTest::newRow("addition waiting, Chinese") << "batch" << "zh-CN" << "submitted" << "加菜待确认";
        QTest::newRow("addition accepted, Spanish") << "batch" << "es" << "accepted" << "Aceptada";
        QTest::newRow("addition unknown") << "batch" << "en" << "merged" << "merged";
        QTest::newRow("status submitted") << "status" << "en" << "submitted" << "Pending";
        QTest::newRow("status pending, Chinese") << "status" << "zh-CN" << "pending" << "待接单";
        QTest::newRow("status rejected, Spanish") << "status" << "es" << "rejected" << "Rechazado";
        // French has no status wording of its own here and falls back to the English text.
        QTest::newRow("status served, French reads English") << "status" << "fr" << "served" << "Served";
        QTest::newRow("status unknown") << "status" << "en" << "on_hold" << "on_hold";
        QTest::newRow("status empty") << "status" << "en" << "" << "-";
    }

    void labels()
    {
        QFETCH(QString, routine);
        QFETCH(QString, lang);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString got;
        if (routine == QLatin1String("filter")) {
            got = filterLabel(lang, input);
        } else if (routine == QLatin1String("type")) {
            OrderSummary row;
            // "platform/dine_in" splits into source "platform" and type "dine_in". For "pos/" the
            // second part is empty, which is how the empty type reaches typeLabel.
            row.orderSource = input.section(QLatin1Char('/'), 0, 0);
            row.orderType = input.section(QLatin1Char('/'), 1);
            got = typeLabel(lang, row);
        } else if (routine == QLatin1String("batch")) {
            got = batchStatusLabel(lang, input);
        } else {
            got = orderStatusLabel(lang, input);
        }
        QCOMPARE(got, expected);
    }

    // The expected ids are those of searchFixture(), in its order, so a filter that reordered the
    // rows would fail as well.
    void filterAndSearch_data()
    {
        QTest::addColumn<QString>("typeFilter");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("all") << "all" << "" << QList<qint64> { 1, 2, 3, 4, 5 };
        QTest::newRow("dine-in takes its platform order") << "dine_in" << "" << QList<qint64> { 1, 2, 5 };
        QTest::newRow("platform only") << "platform" << "" << QList<qint64> { 2 };
        QTest::newRow("pickup") << "takeaway" << "" << QList<qint64> { 3 };
        QTest::newRow("delivery") << "delivery" << "" << QList<qint64> { 4 };
        // "partially_refunded" does not hold the word, whatever a cashier might expect.
        QTest::newRow("paid inside payment codes") << "all" << "paid" << QList<qint64> { 1, 2, 3 };
        QTest::newRow("trimmed and case-blind context") << "all" << "  t5 " << QList<qint64> { 5 };
        QTest::newRow("order number") << "all" << "0301-3" << QList<qint64> { 3 };
        // The cashier reads "Pending" on a submitted order, but the search looks at the code and
        // not at the label, and no fixture row holds that word.
        QTest::newRow("status code, not its label") << "all" << "Pending" << QList<qint64> {};
        QTest::newRow("status code") << "all" << "SUBMITTED" << QList<qint64> { 1 };
        // Chip and search are combined: the chip leaves orders 1, 2 and 5, and of these just order
        // 2 is unpaid.
        QTest::newRow("search inside the chip") << "dine_in" << "unpaid" << QList<qint64> { 2 };
    }

    void filterAndSearch()
    {
        QFETCH(QString, typeFilter);
        QFETCH(QString, search);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(idsOf(filterOrders(searchFixture(), typeFilter, search)), expected);
    }

    void focusRequestIsConsumedOnlyForItsOrder()
    {
        // Zero means that no request is open. Consuming 5 must leave a request for 7 standing, so
        // that a page finishing with one order cannot wipe out a request made for another.
        OrderFocusController focus;
        focus.setState(7);
        focus.consume(5);
        QCOMPARE(focus.state(), 7);
        focus.consume(7);
        QCOMPARE(focus.state(), 0);
    }

    // ---- The page state -------------------------------------------------------------------

    // Only the first page of 100 is asked for; the counters count every row whatever the chip,
    // and the rows show their labels, total and restaurant clock.
    void firstLoadCountersAndRows()
    {
        OrdersPageRig rig;
        // The last argument of orderRow replaces single fields: order 14 gets a null creation time
        // for the empty clock text checked at the end, and order 15 an auto-paid mode for the
        // unpaid counter.
        rig.answerList({ orderRow(11, "A11", "dine_in", "submitted", "unpaid"),
            orderRow(12, "A12", "takeaway", "preparing", "paid"),
            orderRow(13, "A13", "dine_in", "accepted", "partial"),
            orderRow(14, "A14", "delivery", "completed", "paid", { { "created_at", QJsonValue() } }),
            orderRow(15, "A15", "dine_in", "pending", "unpaid", { { "acceptance_mode", "auto_paid" } }) });
        auto page = rig.openLoaded();
        // The tester stays attached to the model until the test ends, so it also checks the row
        // changes that the chip switches below cause.
        QAbstractItemModelTester tester(page->rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);

        const QList<RecordedRequest> lists = rig.cloud.requests("GET", "/v2/pos/orders");
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists.first().query.toString(), QStringLiteral("page=1&page_size=100"));
        // Nothing was tapped: the load itself selects the first row.
        QCOMPARE(page->selectedOrderId(), 11);
        QCOMPARE(page->listView(), QStringLiteral("rows"));

        // The chip hides the selected order 11, so the selection moves to the first row still
        // shown, order 14. The counters read next must ignore the chip.
        page->setTypeFilter(QStringLiteral("delivery"));
        QCOMPARE(page->selectedOrderId(), 14);
        QCOMPARE(page->rows()->rowCount(), 1);
        // Reads the metrics anew at each call; the index is the counter's place: pending,
        // preparing, unpaid, total.
        auto value = [&](int i) { return page->metrics().at(i).toMap().value("value").toString(); };
        QCOMPARE(value(0), QStringLiteral("2")); // pending: submitted and pending
        QCOMPARE(value(1), QStringLiteral("2")); // preparing: accepted and preparing
        // Orders 13 and 15 make the two. Order 11 is unpaid as well, but it still waits to be
        // accepted without being auto-paid, so it cannot be settled yet.
        QCOMPARE(value(2), QStringLiteral("2")); // unpaid: can still be settled
        QCOMPARE(value(3), QStringLiteral("5"));
        QCOMPARE(page->metrics().at(2).toMap().value("label").toString(), QStringLiteral("Unpaid"));

        page->setTypeFilter(QStringLiteral("all"));
        const OrderRowView first = page->rows()->rows().first();
        QCOMPARE(first.label, QStringLiteral("A11"));
        QCOMPARE(first.typeLabel, QStringLiteral("Dine-in"));
        QCOMPARE(first.statusLabel, QStringLiteral("Pending"));
        // The expected text comes from the same formatter, so this checks that amount and currency
        // reach the row, not how money is written.
        QCOMPARE(first.totalText, formatMoneyMinor(1250, QStringLiteral("EUR")));
        QCOMPARE(first.timeText, QStringLiteral("13:05")); // 12:05 UTC in Madrid
        QCOMPARE(page->rows()->rows().at(3).timeText, QString());
    }

    void keepSelection_data()
    {
        // "selected" and "shown" are separate because an order can stay selected while the search
        // hides its row. A detailLoaded of 0 means that the reload must read no detail at all.
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<QJsonObject>>("reloaded");
        QTest::addColumn<qint64>("selected");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<qint64>("detailLoaded");
        const QJsonObject a = orderRow(21, "A21", "dine_in", "accepted", "unpaid");
        const QJsonObject b = orderRow(22, "A22", "dine_in", "accepted", "unpaid");
        const QJsonObject c = orderRow(23, "A23", "takeaway", "accepted", "paid");
        // A copy of order 22 that differs in its payment alone, so nothing but the search can be
        // the reason it disappears from view.
        QJsonObject bPaid = b;
        bPaid.insert("payment_status", "paid");
        QTest::newRow("kept, detail read again") << "" << QList<QJsonObject> { a, b, c } << qint64(22) << true << qint64(22);
        QTest::newRow("gone, first row instead") << "" << QList<QJsonObject> { a, c } << qint64(21) << true << qint64(21);
        QTest::newRow("gone with nothing left") << "" << QList<QJsonObject> {} << qint64(0) << false << qint64(0);
        // Selected under the search "unpaid", then paid: still loaded, so still selected,
        // but the search hides it.
        QTest::newRow("hidden by the search") << "unpaid" << QList<QJsonObject> { a, bPaid, c } << qint64(22) << false << qint64(22);
    }

    void keepSelection()
    {
        QFETCH(QString, search);
        QFETCH(QList<QJsonObject>, reloaded);
        QFETCH(qint64, selected);
        QFETCH(bool, shown);
        QFETCH(qint64, detailLoaded);
        OrdersPageRig rig;
        rig.cloud.on("GET", "/v2/pos/orders/*", FakeReply::json({ { "items", QJsonArray() } }));
        rig.cloud.onSequence("GET", "/v2/pos/orders",
            { listReply({ orderRow(21, "A21", "dine_in", "accepted", "unpaid"),
                  orderRow(22, "A22", "dine_in", "accepted", "unpaid"),
                  orderRow(23, "A23", "takeaway", "accepted", "paid") }),
                listReply(reloaded) });
        auto page = rig.openLoaded();
        page->searchController()->setText(search);
        // The search reads the row it picks; that read is over before the tap.
        OrdersPageRig::waitForDetail(*page);
        // Order 22 is not the first row. That is what tells a kept selection from a fall back to
        // the first row, order 21.
        page->selectOrder(22);
        OrdersPageRig::waitForDetail(*page);
        // Forgets the reads made so far, so that the counts below belong to the reload alone.
        rig.cloud.clearRequests();

        page->reload();
        // Waiting for the request first keeps the loading check on the next line from passing on
        // the idle state before the reload.
        QTRY_COMPARE(rig.listRequests(), 1);
        QTRY_VERIFY(!page->state().loading);
        OrdersPageRig::waitForDetail(*page);
        QCOMPARE(page->selectedOrderId(), selected);
        // In the search case the selected id is still 22, yet hasSelection() is false because no
        // visible row carries it.
        QCOMPARE(page->hasSelection(), shown);
        if (detailLoaded > 0)
            QTRY_COMPARE(rig.detailRequests(detailLoaded), 1);
        // Counts the detail reads of any order, so an extra read of some other row on the way to
        // the final selection would show up here.
        QCOMPARE(rig.cloud.requests("GET", "/v2/pos/orders/*").size(), detailLoaded > 0 ? 1 : 0);
    }

    // With the platform chip chosen, a reload without platform orders goes back to all and
    // takes the chip away.
    void platformChipGoesWithTheLastPlatformOrder()
    {
        OrdersPageRig rig;
        rig.cloud.onSequence("GET", "/v2/pos/orders",
            { listReply({ orderRow(31, "A31", "dine_in", "accepted", "paid"),
                  orderRow(32, "A32", "delivery", "accepted", "paid", { { "order_source", "platform" } }) }),
                listReply({ orderRow(31, "A31", "dine_in", "accepted", "paid") }) });
        auto page = rig.openLoaded();
        // All, dine-in, pickup, delivery and platform. The last one is there because order 32 came
        // from a platform; the reload below brings the count down to four.
        QCOMPARE(page->filters().size(), 5);
        QCOMPARE(page->subtitle(), QStringLiteral("Dine-in / delivery / pickup / third-party"));
        page->setTypeFilter(QStringLiteral("platform"));
        QCOMPARE(page->selectedOrderId(), 32);

        page->reload();
        // The revision was 1 after the first load and reaches 2 with the reload's answer. The
        // loading flag alone could be read before the reload has had its effect.
        QTRY_VERIFY(page->listRevision() == 2 && !page->state().loading);
        QCOMPARE(page->typeFilter(), QStringLiteral("all"));
        QCOMPARE(page->filters().size(), 4);
        QCOMPARE(page->selectedOrderId(), 31);
        QCOMPARE(page->subtitle(), QStringLiteral("Dine-in / delivery / pickup"));
    }

    // The demo phase: no REST client, so the not-connected text with its retry, not "No
    // matching orders", and nothing is asked.
    void withoutClientTheErrorWins()
    {
        OrdersPageRig rig(false);
        // Plain open(), not openLoaded(), because without a client no list will ever arrive to
        // wait for.
        auto page = rig.open();
        QTRY_VERIFY(!page->state().loading);
        QCOMPARE(page->listView(), QStringLiteral("error"));
        QCOMPARE(page->listError(), QStringLiteral("This terminal is not connected. Log in first."));
        QCOMPARE(rig.cloud.requests().size(), 0);
    }

    void failures_data()
    {
        // An unauthorized count of 1 also switches what the test waits for and whether the page
        // must still be loading at the end.
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("unauthorized");
        QTest::newRow("service refusal, its own text")
            << FakeReply::error(503, "ORDERS_UNAVAILABLE", "Orders are being archived.")
            << "Orders are being archived." << 0;
        // The status is fine but "items" is a string where a list belongs, so the page shows its
        // general network text; a refusal, in the row above, shows the message the service sent.
        QTest::newRow("answer that does not read")
            << FakeReply::json({ { "items", "none" } }) << posT("en", "error.network") << 0;
        QTest::newRow("signed out elsewhere")
            << FakeReply::error(401, "UNAUTHORIZED", "Session expired") << QString() << 1;
    }

    // A failed reload leaves the previous rows on screen; only a 401 goes to the session, and
    // then the page keeps loading while the shell leaves it.
    void failures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        QFETCH(int, unauthorized);
        OrdersPageRig rig;
        rig.cloud.onSequence("GET", "/v2/pos/orders",
            { listReply({ orderRow(41, "A41", "dine_in", "accepted", "unpaid") }), reply });
        auto page = rig.openLoaded();
        page->reload();
        QTRY_COMPARE(rig.listRequests(), 2);
        // After a 401 the loading flag stays up, so waiting for it to drop would time out; the
        // session's counter is the sign that the answer has arrived.
        if (unauthorized > 0)
            QTRY_COMPARE(rig.unauthorized, unauthorized);
        else
            QTRY_VERIFY(!page->state().loading);
        // Leaves room for late effects before the checks below, which also state what must not
        // have happened, such as a second report to the session.
        QVERIFY(settled());
        QCOMPARE(page->listError(), error);
        QCOMPARE(page->state().loading, unauthorized > 0);
        QCOMPARE(idsOf(page->state().orders), QList<qint64> { 41 });
        // With rows at hand the list stays on screen even though an error is set. Without any
        // rows, as in withoutClientTheErrorWins(), the error takes the view.
        QCOMPARE(page->listView(), QStringLiteral("rows"));
        QCOMPARE(rig.unauthorized, unauthorized);
    }

    // Two reloads whose answers arrive the other way round: only the second one shows.
    void latestReloadWins()
    {
        OrdersPageRig rig;
        int served = 0;
        // A counter gives each answer its own id: 51 for the first load, then 52 and 53 for the
        // two reloads. The id on screen therefore tells which answer was used.
        rig.cloud.on("GET", "/v2/pos/orders", [&served](const RecordedRequest &) {
            ++served;
            return listReply({ orderRow(50 + served, "X", "dine_in", "accepted", "paid") });
        });
        auto page = rig.openLoaded();
        // Holding starts after the first load, so just the two reloads are caught and can be
        // released in a chosen order.
        rig.cloud.hold("GET", "/v2/pos/orders");
        page->reload();
        page->reload();
        QTRY_COMPARE(rig.cloud.heldCount("GET", "/v2/pos/orders"), 2);
        // Index 1 is the later request, so the newer answer, order 53, arrives first.
        QVERIFY(rig.cloud.releaseOne("GET", "/v2/pos/orders", 1));
        QTRY_VERIFY(!page->state().loading);
        QCOMPARE(idsOf(page->state().orders), QList<qint64> { 53 });
        // Now the older answer with order 52 comes in. It must be dropped, and the pause after it
        // gives a wrong overwrite time to show.
        QVERIFY(rig.cloud.releaseOne("GET", "/v2/pos/orders", 0));
        QVERIFY(settled());
        QCOMPARE(idsOf(page->state().orders), QList<qint64> { 53 });
    }

    // Only a moved refresh counter reloads, and not once the page is being left.
    void refreshCounterReloads()
    {
        OrdersPageRig rig;
        rig.answerList({ orderRow(61, "A61", "dine_in", "accepted", "paid") });
        auto page = rig.openLoaded();
        PosRealtimeController &realtime = rig.realtime();

        // Changes the realtime state without moving the refresh counter. A page that reloaded on
        // every state change would ask for a second list here.
        await(realtime.setPopupEnabled(false));
        QVERIFY(settled());
        QCOMPARE(rig.listRequests(), 1);
        realtime.notifyOperationalRefresh(false);
        QTRY_COMPARE(rig.listRequests(), 2);

        // From here on the page must ignore the counter. Proving that nothing is sent needs the
        // settled() wait; a check made at once would pass even if a request were on its way.
        page->leave();
        realtime.notifyOperationalRefresh(false);
        QVERIFY(settled());
        QCOMPARE(rig.listRequests(), 2);
    }

    // A focus request for a loaded order clears the search and chip, selects it, loads it and
    // is consumed; one for an order that is not loaded waits.
    void focusRequestSelectsItsOrder()
    {
        OrdersPageRig rig;
        rig.answerList({ orderRow(71, "A71", "dine_in", "accepted", "paid"),
            orderRow(72, "A72", "takeaway", "accepted", "paid") });
        rig.cloud.on("GET", "/v2/pos/orders/*", FakeReply::json({ { "items", QJsonArray() } }));
        OrderFocusController &focus = rig.scope().read(orderFocusControllerProvider);
        // Set before the page exists and for an order that is not in the list, so after loading it
        // must still stand and the page falls back to its first row.
        focus.setState(99);
        auto page = rig.openLoaded();
        QCOMPARE(focus.state(), 99);
        QCOMPARE(page->selectedOrderId(), 71);

        // Both the chip and the search hide order 72, a pickup order labelled A72, so it can be
        // selected only if both are cleared.
        page->setTypeFilter(QStringLiteral("dine_in"));
        page->searchController()->setText(QStringLiteral("A71"));
        focus.setState(72);
        page->reload();
        // The request going back to 0 marks the end of the work, so the checks below need no waits
        // of their own.
        QTRY_COMPARE(focus.state(), 0);
        QCOMPARE(page->selectedOrderId(), 72);
        QCOMPARE(page->typeFilter(), QStringLiteral("all"));
        QCOMPARE(page->searchController()->text(), QString());
        QCOMPARE(page->state().searchText, QString());
        // Clearing the chip and the search must not add reads: order 72 is read exactly once.
        QCOMPARE(rig.detailRequests(72), 1);
    }

    // At the demo restaurant, signed in as the application does: a guest's new order reaches
    // the list through the realtime channel alone.
    void newDemoOrderArrivesByRealtime()
    {
        SessionDevice device;
        device.overrides = [](Scope &scope) {
            scope.override(posRealtimePlatformProvider,
                [](Scope &) -> std::unique_ptr<POSRealtimePlatform> {
                    return std::make_unique<RecordingRealtimePlatform>();
                });
        };
        // The printer port is never answered: the demo's queued tickets fail to print.
        DemoRestaurant restaurant(device.cloud, quint16(9));
        PosSessionController &session = device.start();
        await(session.pair(QStringLiteral("en"), QLatin1String(DemoRestaurant::pairingCode)));
        await(session.login(QStringLiteral("en"), QLatin1String(DemoRestaurant::cashierStaffNo),
            PosLoginMethod::pin, QLatin1String(DemoRestaurant::cashierPin)));
        QCOMPARE(session.state().phase, PosSessionPhase::authenticated);

        // The state object works without any QML. It is declared after the device and so is
        // destroyed before the scope it is attached to.
        OrdersPageState page;
        page.attach(*device.scope);
        auto *backoffice = restaurant.findChild<DemoBackoffice *>();
        // The number of seeded orders is asked for and not written down, so the demo data can
        // change without breaking this test.
        const int seeded = backoffice->orderCount(DemoRestaurant::harbourRestaurantId);
        QTRY_COMPARE(page.state().orders.size(), seeded);
        PosRealtimeController &realtime = device.scope->read(posRealtimeControllerProvider);
        // The order is added once the channel is connected. Added earlier, it might reach the list
        // by another way than the one tested here.
        QTRY_VERIFY_WITH_TIMEOUT(realtime.state().connected, 10000);

        const qint64 id = backoffice->addGuestOrder(DemoRestaurant::harbourRestaurantId)
                              .value("id")
                              .toInteger();
        // No reload is called in this test, so the extra row can come just from the realtime
        // message. It must also be at the top of the list.
        QTRY_COMPARE_WITH_TIMEOUT(page.state().orders.size(), seeded + 1, 10000);
        QCOMPARE(page.state().orders.first().id, id);
        QCOMPARE(page.state().orders.first().status, QStringLiteral("submitted"));
    }

    // ---- On screen ------------------------------------------------------------------------

    // Taps a chip, types a search through the search field and taps a row.
    void chipSearchAndRowOnScreen()
    {
        OrdersOnScreen screen(QSize(1280, 800));
        QVERIFY(screen.harness.isReady());
        FakeCloud &cloud = screen.cloud;
        PosQmlHarness &harness = screen.harness;
        cloud.on("GET", "/v2/pos/orders", listReply({ orderRow(81, "A81", "dine_in", "accepted", "paid"),
            orderRow(82, "A82", "takeaway", "ready", "paid"),
            orderRow(83, "A83", "takeaway", "preparing", "unpaid", { { "pickup_code", "P83" } }),
            orderRow(84, "A84", "delivery", "accepted", "paid") }));
        cloud.on("GET", "/v2/pos/orders/*", FakeReply::json({ { "items", QJsonArray() } }));
        QVERIFY(screen.open());
        OrdersPageState *pageState = screen.state;
        // The last row is awaited, so the list is filled before the first tap.
        QTRY_VERIFY(harness.shows("orders-row-84"));
        QCOMPARE(harness.item("management-page-title")->property("text").toString(),
                 posT("en", "nav.orders"));

        QVERIFY(clickSettled(harness, "orders-filter-takeaway-chip"));
        // A row filtered out no longer exists in the scene, so the lookup gives null. Order 82 is
        // then the first pickup order and takes the selection.
        QTRY_VERIFY(!harness.item("orders-row-81"));
        QCOMPARE(pageState->selectedOrderId(), 82);

        QVERIFY(clickSettled(harness, "orders-search"));
        QTRY_VERIFY(harness.isOpen("pos-system-text-input-dialog"));
        // Keys typed before the field has the focus would go elsewhere, so the dialog being open
        // is not enough.
        QTRY_VERIFY(harness.item("pos-system-text-input-field")->hasActiveFocus());
        harness.type("p83");
        harness.key(Qt::Key_Return);
        // "p83" matches the pickup code "P83" of order 83 regardless of case, while its label is
        // A83. Return applies the text and closes the dialog.
        QTRY_COMPARE(pageState->state().searchText, QStringLiteral("p83"));
        QTRY_VERIFY(!harness.object("pos-system-text-input-dialog"));
        QTRY_VERIFY(!harness.item("orders-row-82"));
        QCOMPARE(pageState->selectedOrderId(), 83);

        // The search read the order it picked.
        QVERIFY(!cloud.requests("GET", "/v2/pos/orders/83").isEmpty());
        // Set on the controller directly; typing through the dialog has already been covered
        // above.
        pageState->searchController()->setText(QString());
        QTRY_VERIFY(harness.shows("orders-row-82"));
        // The emptied search picks the first row and reads it; a tap reads it once more.
        OrdersPageRig::waitForDetail(*pageState);
        // Order 82 was read when the chip selected it and again when the emptied search did, hence
        // at least two. The count is taken once that read is over, so the tap adds exactly one.
        const qsizetype reads = cloud.requests("GET", "/v2/pos/orders/82").size();
        QVERIFY(reads >= 2);
        QVERIFY(clickSettled(harness, "orders-row-82"));
        QTRY_COMPARE(pageState->selectedOrderId(), 82);
        QCOMPARE(harness.item("orders-detail-label")->property("text").toString(),
                 QStringLiteral("A82"));
        QTRY_COMPARE(cloud.requests("GET", "/v2/pos/orders/82").size(), reads + 1);

        // The open bills: the order search over the unpaid orders.
        QVERIFY(clickSettled(harness, "orders-open-bills"));
        QTRY_VERIFY(harness.isOpen("open-orders-dialog"));
        QTRY_VERIFY(!cloud.requests("GET", "/v2/pos/orders").isEmpty());
        QVERIFY(clickSettled(harness, "pos-dialog-close"));
        QTRY_VERIFY(!harness.object("open-orders-dialog"));
        // Comes last so that it covers the QML warnings of the whole run through the page.
        POS_VERIFY_NO_WARNINGS();
    }

    // At 800x600 the detail's actions (a part-paid order: refund, split, settle) keep their
    // labels whole inside the panel, in every language's length.
    void actionLabelsWholeOnAShortScreen_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("English") << "en";
        QTest::newRow("German") << "de";
        QTest::newRow("Arabic") << "ar";
        QTest::newRow("Chinese") << "zh-CN";
    }

    void actionLabelsWholeOnAShortScreen()
    {
        QFETCH(QString, lang);
        OrdersOnScreen screen(QSize(800, 600), lang);
        QVERIFY(screen.harness.isReady());
        // Accepted and part-paid is the state that offers refund, split and settle together, the
        // fullest row of buttons this test needs.
        screen.cloud.on("GET", "/v2/pos/orders",
                        listReply({ orderRow(85, "C01", "dine_in", "accepted", "partial") }));
        screen.cloud.on("GET", "/v2/pos/orders/85",
                        FakeReply::json({ { "items", QJsonArray { QJsonObject {
                            { "id", 1 }, { "name", "Soup" }, { "quantity", 1 },
                            { "total_minor", 1250 } } } } }));
        QVERIFY(screen.open());
        QTRY_VERIFY(screen.harness.shows("orders-action-settle"));
        // Geometry is read once the button has come to rest; measured during an animation, it
        // could fall outside the panel by chance.
        QTRY_VERIFY(screen.harness.isSettled(screen.harness.item("orders-action-settle")));
        const QQuickItem *row = screen.harness.item("orders-detail-actions");
        // Panel and buttons are both mapped to scene coordinates, so they can be compared with
        // each other and with the 800 by 600 window, mirrored or not.
        const QRectF panel = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        for (const char *kind : { "refund", "split", "settle" }) {
            const QQuickItem *button = screen.harness.item(QStringLiteral("orders-action-") + kind);
            // The button's kind is passed as the message, since the line number alone would not
            // tell which of the three failed.
            QVERIFY2(button && button->isVisible(), kind);
            QVERIFY2(labelWhole(button), kind);
            const QRectF shown
                = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            QVERIFY2(panel.contains(shown) && QRectF(0, 0, 800, 600).contains(shown), kind);
        }
        POS_VERIFY_NO_WARNINGS();
    }

    void headerActionsReachable_data()
    {
        // The narrow size is run in three languages, since label lengths and direction decide what
        // fits; the wide one is the plain case.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("lang");
        QTest::newRow("800x600") << QSize(800, 600) << "en";
        QTest::newRow("right to left, 800x600") << QSize(800, 600) << "ar";
        QTest::newRow("German, 800x600") << QSize(800, 600) << "de";
        QTest::newRow("1280x800") << QSize(1280, 800) << "en";
    }

    // Where the header's chips and search do not fit, they scroll; refresh and the open bills
    // stay in the window, each with its label whole, and work at a tap.
    void headerActionsReachable()
    {
        QFETCH(QSize, size);
        QFETCH(QString, lang);
        OrdersOnScreen screen(size, lang);
        QVERIFY(screen.harness.isReady());
        PosQmlHarness &harness = screen.harness;
        screen.cloud.on("GET", "/v2/pos/orders",
                        listReply({ orderRow(86, "C02", "takeaway", "accepted", "unpaid") }));
        screen.cloud.on("GET", "/v2/pos/orders/86", FakeReply::json({ { "items", QJsonArray() } }));
        QVERIFY(screen.open());
        QTRY_VERIFY(harness.shows("orders-row-86"));
        const QRectF window(QPointF(0, 0), size);
        for (const char *name : { "orders-refresh", "orders-open-bills" }) {
            const QQuickItem *button = harness.item(QLatin1String(name));
            QTRY_VERIFY2(harness.isSettled(button), name);
            QVERIFY2(window.contains(button->mapRectToScene(
                         QRectF(0, 0, button->width(), button->height()))), name);
            QVERIFY2(labelWhole(button), name);
        }
        // Counted just before the tap. The first load already sent a request, so only a growing
        // number proves that the refresh button works.
        const int lists = int(screen.cloud.requests("GET", "/v2/pos/orders").size());
        QVERIFY(clickSettled(harness, "orders-refresh"));
        QTRY_VERIFY(screen.cloud.requests("GET", "/v2/pos/orders").size() > lists);
        QVERIFY(clickSettled(harness, "orders-open-bills"));
        QTRY_VERIFY(harness.isOpen("open-orders-dialog"));
        QVERIFY(clickSettled(harness, "pos-dialog-close"));
        QTRY_VERIFY(!harness.object("open-orders-dialog"));
        POS_VERIFY_NO_WARNINGS();
    }

private:
    // A member, so the directory outlives the single tests and is removed with the test object at
    // the end.
    QTemporaryDir m_settingsDir;
};

// The class with Q_OBJECT is defined in this .cpp, so the moc file has to be included below for
// its meta-object, and with it the slots Qt Test looks up, to be built.
QTEST_MAIN(TestOrdersPage)
#include "tst_orders_page.moc"
