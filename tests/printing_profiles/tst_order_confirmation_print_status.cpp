/*
 * Checks how the order_confirmation_print field of an order becomes a print state and the texts
 * and colours shown for it. JSON is read into a summary, and the status text, the action text and
 * the view all work from that summary. A field that is missing or cannot be read counts as not
 * requested, so it still offers a first print. The tests share no state except the time zone,
 * which has to be set before a printing time is formatted.
 */
#include "shared/printing/status/order_confirmation_print_status.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quorvale;
using State = OrderConfirmationPrintState;

class TestOrderConfirmationPrintStatus : public QObject
{
    Q_OBJECT
private slots:
    // Fixes the local zone, since the printed time is shown in it. Madrid is two hours ahead of
    // UTC in July, so 10:05Z in the data below becomes 12:05 on whatever machine runs the test.
    void initTestCase() { qputenv("TZ", "Europe/Madrid"); }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("uncertain");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("action");

        QTest::newRow("missing") << QByteArray(R"({})") << int(State::notRequested) << false
                                 << "Not printed" << "Print order confirmation";
        QTest::newRow("null") << QByteArray(R"({"order_confirmation_print":null})")
                              << int(State::notRequested) << false << "Not printed"
                              << "Print order confirmation";
        // The state is compared case-sensitively, although blanks around it are dropped in the
        // next row.
        QTest::newRow("capitalised state is not read")
            << QByteArray(R"({"order_confirmation_print":{"state":"Printed"}})")
            << int(State::notRequested) << false << "Not printed" << "Print order confirmation";
        QTest::newRow("blanks around the state")
            << QByteArray(R"({"order_confirmation_print":{"state":" printed "}})")
            << int(State::printed) << false << "Printed" << "Reprint order confirmation";
        QTest::newRow("printed at a UTC time shows local time")
            << QByteArray(R"({"order_confirmation_print":{"state":"printed","last_printed_at":"2026-07-01T10:05:00Z"}})")
            << int(State::printed) << false << "Printed 12:05" << "Reprint order confirmation";
        // A time that cannot be parsed costs just the clock part of the text; the state stays
        // printed.
        QTest::newRow("unparseable time")
            << QByteArray(R"({"order_confirmation_print":{"state":"printed","last_printed_at":"yesterday"}})")
            << int(State::printed) << false << "Printed" << "Reprint order confirmation";
        QTest::newRow("pending") << QByteArray(R"({"order_confirmation_print":{"state":"pending"}})")
                                 << int(State::pending) << false << "Printing" << "Printing…";
        // Of the attention codes tested here, this one alone makes the summary uncertain. It means
        // checking the printer before a reprint, where the rows below offer a plain retry. The
        // blanks around the code are ignored.
        QTest::newRow("uncertain")
            << QByteArray(R"({"order_confirmation_print":{"state":"attention_required","attention_code":" uncertain "}})")
            << int(State::attentionRequired) << true << "Check printer" << "Check and reprint";
        // A code that is a number and not text must neither break the reading nor count as
        // uncertain.
        QTest::newRow("other attention code")
            << QByteArray(R"({"order_confirmation_print":{"state":"attention_required","attention_code":503}})")
            << int(State::attentionRequired) << false << "Print failed"
            << "Retry order confirmation";
        QTest::newRow("attention without a code")
            << QByteArray(R"({"order_confirmation_print":{"state":"attention_required"}})")
            << int(State::attentionRequired) << false << "Print failed"
            << "Retry order confirmation";
    }

    void reading()
    {
        QFETCH(QByteArray, order);
        QFETCH(int, state);
        QFETCH(bool, uncertain);
        QFETCH(QString, status);
        QFETCH(QString, action);
        const auto summary = OrderConfirmationPrintSummary::fromJson(
            QJsonDocument::fromJson(order).object().value("order_confirmation_print"));
        QCOMPARE(int(summary.state), state);
        QCOMPARE(summary.isUncertain(), uncertain);
        // Pending is the one state that refuses a new request; after a failure, an uncertain
        // result or a finished print another one may be asked for.
        QCOMPARE(summary.canRequestPrint(), summary.state != State::pending);
        QCOMPARE(orderConfirmationPrintStatusText(QStringLiteral("en"), summary), status);
        QCOMPARE(orderConfirmationPrintActionText(QStringLiteral("en"), summary), action);
    }

    void textsFollowTheLanguage()
    {
        OrderConfirmationPrintSummary uncertain;
        uncertain.state = State::attentionRequired;
        uncertain.attentionCode = QStringLiteral("uncertain");
        QCOMPARE(orderConfirmationPrintStatusText(QStringLiteral("zh-TW"), uncertain),
                 QStringLiteral("列印結果待確認"));
        QCOMPARE(orderConfirmationPrintActionText(QStringLiteral("es"), uncertain),
                 QStringLiteral("Revisar y reimprimir"));
        QCOMPARE(orderConfirmationReprintQuestion(QStringLiteral("zh-CN")).confirm,
                 QStringLiteral("确认未出纸，重新打印"));
        // German has no texts of its own here and falls back to English.
        QCOMPARE(orderConfirmationReprintQuestion(QStringLiteral("de")).cancel,
                 QStringLiteral("Cancel"));
    }

    void viewFollowsItsInputs()
    {
        OrderConfirmationPrintStatusView view;
        view.setLangCode(QStringLiteral("en"));
        view.setOrderConfirmationPrint(
            QJsonObject{{"state", "attention_required"}, {"attention_code", "uncertain"}});
        QVERIFY(view.uncertain());
        QCOMPARE(view.background(), QStringLiteral("#FFF1E8"));
        QCOMPARE(view.statusText(), QStringLiteral("Check printer"));
        // The second value replaces the first completely: no attention code is given, and the
        // state, text and colour must no longer come from the uncertain print.
        view.setOrderConfirmationPrint(QJsonObject{{"state", "pending"}});
        QVERIFY(!view.canRequestPrint());
        QCOMPARE(view.foreground(), QStringLiteral("#245CB5"));
    }
};

QTEST_GUILESS_MAIN(TestOrderConfirmationPrintStatus)
#include "tst_order_confirmation_print_status.moc"
