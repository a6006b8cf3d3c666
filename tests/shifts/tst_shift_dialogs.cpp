// Opening and closing a shift: the reconciliation rules, the input card and the Z report on their
// own, then the dialogs over a window against the loopback cloud, driven like a manager would.
#include "features/shell/presentation/shell_actions.h"
#include "features/shifts/domain/shift_payment_reconciliation.h"
#include "features/shifts/presentation/cash_management_dialog.h"
#include "features/shifts/presentation/shift_amount_confirmation.h"
#include "features/shifts/presentation/shift_payment_balance_input_card_state.h"
#include "features/shifts/presentation/shift_reconciliation_dialog.h"
#include "features/shifts/presentation/shift_texts.h"
#include "features/shifts/presentation/x_report_dialog.h"
#include "features/shifts/presentation/z_report_dialog.h"
#include "shifts/backoffice_rig.h"
#include "support/settled.h"

#include <QtQml/QQmlExtensionPlugin>

// Checks the life of a cashier's shift: counting the money at opening and closing, recording cash
// movements, and reading the X and Z reports. The first tests feed JSON straight into the counting
// rules, the card state and the report documents. The later ones build a rig with a window and a
// fake cloud, script the cloud's answers, open a dialog, and then work through its state object
// and its named items. Within those tests the order matters: the shift is loaded and the answers
// are registered before the dialog opens, because the dialog starts loading at once. Afterwards
// the recorded requests show exactly what was sent.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// The fake cloud is scripted by method and path, so these must equal the paths the app asks for.
const QString kPreviewPath = QStringLiteral("/v2/pos/shifts/opening-preview");
const QString kMethodsPath = QStringLiteral("/v2/pos/payment-methods");
const QString kXReportPath = QStringLiteral("/v2/pos/shifts/current/x-report");

// Cash with 80.00 in the drawer from the last close, a card terminal and bank transfers.
const char *const kPreview = R"({"items": [
    {"payment_method_id": 1, "payment_method_code": "cash", "display_name": "Cash",
     "currency": "EUR", "system_amount_minor": 8000},
    {"payment_method_id": 2, "payment_method_code": "external_terminal", "currency": "EUR",
     "system_amount_minor": 0},
    {"payment_method_id": 3, "payment_method_code": "manual_bank_transfer", "currency": "EUR",
     "system_amount_minor": 0}]})";

// The id 41 reappears in the close path the tests script, /v2/pos/shifts/41/close, and 12500 is
// what the cash dialog shows as €125.00.
const char *const kOpenShift = R"({"shift": {"id": 41, "shift_no": "S-0041",
    "expected_cash_minor": 12500}})";

// Listed with cash last on purpose: a test that finds cash first has seen the sorting at work and
// not the service's order.
const char *const kMethods = R"({"items": [
    {"id": 3, "method_code": "manual_bank_transfer", "display_name": "Transfer"},
    {"id": 2, "method_code": "external_terminal", "display_name": "Card"},
    {"id": 1, "method_code": "cash", "display_name": "Cash"}]})";

// Leaves out the bank transfer that kMethods lists, so a closing dialog fed with both gets the
// transfer's row from the method list alone, with nothing expected on it.
const char *const kXReport = R"({"shift": {"shift_no": "S-0041", "currency": "EUR"},
    "methods": [
    {"payment_method_id": 1, "payment_method_code": "cash", "expected_amount_minor": 12500,
     "reconciliation_mode": "counted"},
    {"payment_method_id": 2, "payment_method_code": "external_terminal",
     "expected_amount_minor": 4200, "reconciliation_mode": "external_batch"}]})";

// The answer to a close becomes the Z report. Its shift number is what the report's title shows,
// "Z report · S-0041".
const char *const kCloseAnswer = R"({"shift": {"shift_no": "S-0041", "currency": "EUR",
    "opening_cash_minor": 8000, "expected_cash_minor": 12500, "counted_cash_minor": 12500},
    "payment_summaries": [{"payment_method_code_snapshot": "cash", "transaction_count": 3,
     "opening_counted_amount_minor": 8000, "expected_amount_minor": 12500,
     "counted_amount_minor": 12500, "difference_minor": 0}]})";

// The rows of the counting table name no currency, so the EUR given here stands behind their two
// decimal places: 80.00 typed is 8000 in minor units.
QList<ShiftPaymentMethodBalance> previewRows(const char *items)
{
    return shiftOpeningRows(jsonOf(items), QStringLiteral("EUR"));
}

// QJsonObject keeps its keys sorted, so the compact text is stable and can be compared byte for
// byte. Expected texts must therefore have their keys in alphabetical order, while the order of
// the array's elements is the code's own and is checked too.
QByteArray compactArray(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

// Each private slot is one test, and Qt Test runs them in the order declared here. Tests that need
// a window or the cloud build a rig of their own, so no shift, script or recorded request carries
// over from one to the next, or from one data row to the next.
class TestShiftDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test.
    void initTestCase()
    {
        // Sends the standard locations to separate test folders, so a run neither reads nor
        // overwrites the settings and data of whoever runs it.
        QStandardPaths::setTestModeEnabled(true);
        // Pins number formatting; otherwise texts that depend on the default locale could change
        // with the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // The rules.
    void modeRule_data();
    // Qt Test pairs a test with the slot of the same name ending in _data and runs the test once
    // per row. Renaming one without the other breaks the pair, and QFETCH then finds no data.
    void modeRule();
    void countingRule_data();
    void countingRule();
    void closingRowsMerge();
    void methodLabels_data();
    void methodLabels();

    // The input card and the Z report.
    void balanceCard_data();
    void balanceCard();
    void zReport_data();
    void zReport();

    // The dialogs against the loopback cloud.
    void openingWithADifferenceNeedsAReason();
    void closingEndsInTheZReport();
    void openRefusedForAShiftOpenElsewhereShowsIt();
    void failedLoadShowsThePanel_data();
    void failedLoadShowsThePanel();
    void refusedCloseThenReloadRestoresTheSystemFigures();

    // Cash in and out.
    void cashAmounts_data();
    void cashAmounts();
    void cashRefusedThenSwitchedThenRecorded();
    void cashAfterTheShiftClosedElsewhere();
    void cashAnswerAfterTheDialogClosed_data();
    void cashAnswerAfterTheDialogClosed();
    void drawerReadsTheShiftBeforeRefusing_data();
    void drawerReadsTheShiftBeforeRefusing();

    // The X report.
    void xReportDocument_data();
    void xReportDocument();
    void xReportDialogLoadsAndRefreshes();
    void xReportDialogFailures_data();
    void xReportDialogFailures();
};

// ---- The rules -------------------------------------------------------------------------------

void TestShiftDialogs::modeRule_data()
{
    // Each row is one payment method as the service might send it, and the mode expected for it.
    // The rows fix the order of the rule: a known explicit mode first, then cash and transfer by
    // code, then the provider.
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("mode");
    // A known mode is trimmed, put in small letters and preferred to whatever the code would give.
    QTest::newRow("explicit in capitals with blanks")
        << R"({"reconciliation_mode": " COUNTED ", "payment_method_code": "bizum"})"
        << "counted";
    // "weekly" is not a mode, so it is treated as absent and the transfer's code decides.
    QTest::newRow("unknown mode falls back")
        << R"({"reconciliation_mode": "weekly", "payment_method_code": "manual_bank_transfer"})"
        << "manual_review";
    QTest::newRow("cash in capitals") << R"({"payment_method_code": "CASH "})" << "counted";
    // The method list calls the field method_code where previews and reports say
    // payment_method_code; both have to lead to the same mode.
    QTest::newRow("the method list's code") << R"({"method_code": "cash"})" << "counted";
    // A provider named "manual", in any mix of capitals, counts as no provider. Compare the next
    // row, which has none and gets the same mode.
    QTest::newRow("manual provider") << R"({"payment_method_code": "external_terminal",
        "provider": "MaNuAl"})" << "external_batch";
    QTest::newRow("no provider") << R"({"payment_method_code": "external_terminal"})"
                                 << "external_batch";
    QTest::newRow("a provider") << R"({"payment_method_code": "stripe_online",
        "provider": "stripe"})" << "provider_confirmed";
    // The code is looked at before the provider: "stripe" alone would give provider_confirmed, as
    // in the row above, but cash still has to be counted by hand.
    QTest::newRow("cash wins over a provider") << R"({"payment_method_code": "cash",
        "provider": "stripe"})" << "counted";
    QTest::newRow("transfer wins over a provider")
        << R"({"payment_method_code": "manual_bank_transfer", "provider": "stripe"})"
        << "manual_review";
}

void TestShiftDialogs::modeRule()
{
    QFETCH(QString, row);
    QFETCH(QString, mode);
    QCOMPARE(readReconciliationMode(jsonOf(row.toUtf8().constData())), mode);
}

void TestShiftDialogs::countingRule_data()
{
    // Preview rows, what was typed per id ("counted|note"), then the outcome for an opening:
    // blocked, or the opening cash and the summaries sent.
    QTest::addColumn<QString>("items");
    // Entry i belongs to row i of the items. A list shorter than the rows leaves the remaining
    // rows without any input.
    QTest::addColumn<QStringList>("typed");
    // For blocked rows the two columns after this are fillers, since the test returns before
    // comparing them.
    QTest::addColumn<bool>("blocked");
    // The cash entry's amount in minor units, or 0 when the result holds no cash entry.
    QTest::addColumn<qint64>("cash");
    QTest::addColumn<QByteArray>("summaries");

    // The card terminal asks for its opening count explicitly. Without the flag it would not be
    // counted at opening, as the dialog test further down shows, and its row would drop out of the
    // summaries.
    const QString cashAndCard = R"({"items": [
        {"payment_method_id": 1, "payment_method_code": "cash", "system_amount_minor": 8000},
        {"payment_method_id": 2, "payment_method_code": "external_terminal",
         "requires_opening_count": true, "system_amount_minor": 500}]})";
    // 80.00 becomes 8000 and 5 becomes 500, both equal to the system amounts, so no reason is
    // asked and no note is sent.
    QTest::newRow("equal counts")
        << cashAndCard << QStringList { "80.00|", "5|" } << false << qint64(8000)
        << QByteArray(R"([{"counted_amount_minor":8000,"payment_method_id":1},)"
                      R"({"counted_amount_minor":500,"payment_method_id":2}])");
    // 100.00 against 80.00 is a difference of 2000. The note explains it, and the blanks around
    // the note are gone from what is sent.
    QTest::newRow("difference with a reason, note trimmed")
        << cashAndCard << QStringList { "100.00|  float topped up ", "5|" } << false
        << qint64(10000)
        << QByteArray(R"([{"counted_amount_minor":10000,"note":"float topped up",)"
                      R"("payment_method_id":1},{"counted_amount_minor":500,"payment_method_id":2}])");
    QTest::newRow("difference without a reason") << cashAndCard << QStringList { "100|", "5|" }
                                                 << true << qint64(0) << QByteArray();
    QTest::newRow("difference with blanks for a reason")
        << cashAndCard << QStringList { "100|   ", "5|" } << true << qint64(0) << QByteArray();
    // A note is optional when the count agrees, but one that was typed is still sent, trimmed.
    QTest::newRow("equal count keeps an old note")
        << cashAndCard << QStringList { "80|  was short ", "5|" } << false << qint64(8000)
        << QByteArray(R"([{"counted_amount_minor":8000,"note":"was short","payment_method_id":1},)"
                      R"({"counted_amount_minor":500,"payment_method_id":2}])");
    // EUR has two places. The third one makes the amount invalid; it is not rounded to 8000, which
    // would have matched the system figure and gone through.
    QTest::newRow("three decimals") << cashAndCard << QStringList { "80.001|", "5|" } << true
                                    << qint64(0) << QByteArray();
    // An empty field is not a count of zero and blocks. The "no cash method" row shows that a
    // typed 0 is accepted.
    QTest::newRow("empty count") << cashAndCard << QStringList { "|", "5|" } << true << qint64(0)
                                 << QByteArray();
    // One method left without input blocks the whole opening, even though the cash count agrees.
    QTest::newRow("a row without input") << cashAndCard << QStringList { "80|" } << true
                                         << qint64(0) << QByteArray();
    // With the count switched off, the unreadable "oops" is ignored. Cash is carried over at the
    // system figure of 8000 and is left out of the summaries.
    QTest::newRow("cash needs no opening count")
        << R"({"items": [{"payment_method_id": 1, "payment_method_code": "cash",
            "system_amount_minor": 8000, "requires_opening_count": false}]})"
        << QStringList { "oops|" } << false << qint64(8000) << QByteArray("[]");
    // No system amount reads as 0, so a count of 0 agrees and needs no reason. The opening cash of
    // 0 comes from there being no cash entry.
    QTest::newRow("no cash method")
        << R"({"items": [{"payment_method_id": 2, "payment_method_code": "external_terminal",
            "requires_opening_count": true}]})"
        << QStringList { "0|" } << false << qint64(0)
        << QByteArray(R"([{"counted_amount_minor":0,"payment_method_id":2}])");
    // An id has to be a positive number: the text "1" and the number 0 both lose their row. No
    // rows is not an error; it gives an opening with nothing in it.
    QTest::newRow("ids as text are dropped")
        << R"({"items": [{"payment_method_id": "1", "payment_method_code": "cash"},
            {"payment_method_id": 0, "payment_method_code": "cash"}]})"
        << QStringList {} << false << qint64(0) << QByteArray("[]");
}

void TestShiftDialogs::countingRule()
{
    QFETCH(QString, items);
    QFETCH(QStringList, typed);
    QFETCH(bool, blocked);
    QFETCH(qint64, cash);
    QFETCH(QByteArray, summaries);
    const QList<ShiftPaymentMethodBalance> rows = previewRows(items.toUtf8().constData());
    QHash<qint64, ShiftPaymentInput> inputs;
    // Every typed text needs its "|", or parts[1] does not exist. split keeps empty parts, so a
    // lone "|" gives an empty count and an empty note. There must also be at least as many rows as
    // typed texts.
    for (int i = 0; i < typed.size(); ++i) {
        const QStringList parts = typed[i].split(QLatin1Char('|'));
        inputs.insert(rows[i].paymentMethodId, { parts[0], parts[1] });
    }
    // The last argument chooses opening over closing, which decides the count flag that applies.
    // No value in the result means that some row blocks.
    const auto entries = shiftReconciliationEntries(rows, inputs, true);
    QCOMPARE(!entries.has_value(), blocked);
    if (blocked)
        return;
    const auto cashEntry = shiftCashEntry(*entries);
    QCOMPARE(cashEntry ? cashEntry->countedAmountMinor : 0, cash);
    // The summaries hold only the methods that are counted at this end of the shift, in row order.
    QCOMPARE(compactArray(shiftPaymentSummaries(*entries, true)), summaries);
}

void TestShiftDialogs::closingRowsMerge()
{
    // The X report names cash twice (the later row wins in the first one's place) and a card
    // terminal; the method list adds a transfer and codes in both letter cases.
    const QJsonObject report = jsonOf(R"({"shift": {"currency": " usd "}, "methods": [
        {"payment_method_id": 1, "payment_method_code": "cash", "expected_amount_minor": 100},
        {"payment_method_id": 2, "payment_method_code": "external_terminal",
         "expected_amount_minor": 4200, "currency": "EUR", "requires_closing_count": false},
        {"payment_method_id": 1, "payment_method_code": "cash", "expected_amount_minor": 12500},
        "not an object", {"payment_method_id": "4", "payment_method_code": "aaa"}]})");
    // The id 0 here and the text id "4" in the report must both vanish from the result. Methods 2
    // and 5, 6, 3 test the two cases of the merge: already in the report, and new from the list.
    const QJsonObject methods = jsonOf(R"({"items": [
        {"id": 2, "method_code": "external_terminal"},
        {"id": 5, "method_code": "alpha"}, {"id": 6, "method_code": "Zeta", "provider": "x"},
        {"id": 3, "method_code": "manual_bank_transfer"}, {"id": 0, "method_code": "bad"}]})");
    // EUR is only the last resort. The report's own currency, trimmed to "usd", goes to the rows
    // that name none, while the card terminal keeps the EUR on its own row.
    const QList<ShiftPaymentMethodBalance> rows
        = mergeShiftClosingRows(report, methods, QStringLiteral("EUR"));
    // Packs code, amount, currency, mode and the closing count flag of each row into one text, so
    // a single comparison covers both the contents and the order. The terminal's flag is 0 because
    // its row says so, although external_batch otherwise means counting at close, as "alpha"
    // shows.
    QStringList order;
    for (const ShiftPaymentMethodBalance &row : rows)
        order.append(QStringLiteral("%1:%2:%3:%4:%5")
                         .arg(row.paymentMethodCode)
                         .arg(row.systemAmountMinor)
                         .arg(row.currency)
                         .arg(row.reconciliationMode)
                         .arg(row.requiresClosingCount));
    // Capital letters sort before small ones; the X report's figures win over the list's.
    QCOMPARE(order,
        QStringList({ "cash:12500:usd:counted:1", "Zeta:0:usd:provider_confirmed:0",
            "alpha:0:usd:external_batch:1", "external_terminal:4200:EUR:external_batch:0",
            "manual_bank_transfer:0:usd:manual_review:0" }));

    // Without "methods" the rows are the active methods, each expecting nothing.
    const QList<ShiftPaymentMethodBalance> bare
        = mergeShiftClosingRows(QJsonObject(), jsonOf(kMethods), QStringLiteral("GBP"));
    // With no report there is no shift currency either, so the GBP passed in reaches every row.
    QCOMPARE(bare.size(), 3);
    // Cash is the last item of kMethods, so its place at the front comes from the sorting.
    QCOMPARE(bare.first().paymentMethodCode, QStringLiteral("cash"));
    for (const ShiftPaymentMethodBalance &row : bare) {
        QCOMPARE(row.systemAmountMinor, 0);
        QCOMPARE(row.currency, QStringLiteral("GBP"));
    }
}

void TestShiftDialogs::methodLabels_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    // A display name wins over the code, is trimmed, and is not translated.
    QTest::newRow("own name first") << "zh-CN" << "cash" << " Till " << "Till";
    // The code is trimmed and compared in small letters before the built-in name is looked up.
    QTest::newRow("cash") << "es" << " CASH" << "" << "Efectivo";
    QTest::newRow("card terminal") << "zh-CN" << "external_terminal" << "" << "刷卡终端";
    QTest::newRow("bizum in every language") << "zh-CN" << "bizum" << "" << "Bizum";
    // A code without a built-in name is shown as it is, minus its blanks.
    QTest::newRow("unknown code") << "en" << " voucher " << "" << "voucher";
    // With neither name nor code there is still a general label, so a row never appears blank.
    QTest::newRow("nothing") << "en" << "" << "" << "Payment method";
}

void TestShiftDialogs::methodLabels()
{
    QFETCH(QString, lang);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, label);
    ShiftPaymentMethodBalance row;
    row.paymentMethodCode = code;
    row.displayName = name;
    QCOMPARE(shiftPaymentMethodLabel(lang, row), label);
}

// ---- The input card and the Z report ----------------------------------------------------------

void TestShiftDialogs::balanceCard_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("opening");
    QTest::addColumn<QString>("counted");
    QTest::addColumn<QString>("note");
    // What the card shows: system fact, difference, amber border, reason field, the two errors,
    // and the policy note.
    QTest::addColumn<bool>("systemFact");
    // Counted minus system, as the card words it. Empty stands for a card that shows no difference
    // at all, which is not the same as €0.00.
    QTest::addColumn<QString>("difference");
    QTest::addColumn<bool>("amber");
    QTest::addColumn<bool>("reason");
    QTest::addColumn<bool>("countedError");
    QTest::addColumn<bool>("reasonError");
    QTest::addColumn<bool>("policy");
    // Nothing typed gives an error on the count but no difference: the card does not treat the
    // empty field as zero and report €120.50 missing.
    QTest::newRow("empty count") << "counted" << true << "" << "" << true << "" << false << false
                                 << true << false << false;
    QTest::newRow("equal count") << "counted" << true << "120.50" << "" << true << "€0.00"
                                 << false << false << false << false << false;
    // 10000 minus 12050 is -2050, shown as -€20.50. The note is a single blank, which does not
    // count as a reason.
    QTest::newRow("different, no reason") << "counted" << false << "100" << " " << true
                                          << "-€20.50" << true << true << false << true << false;
    // A comma is read as the decimal sign: 130,5 is 13050, which is 1000 over. Giving a reason
    // clears the error but leaves the amber border, since the difference is still there.
    QTest::newRow("different, with reason") << "counted" << false << "130,5" << "tip jar" << true
                                            << "€10.00" << true << true << false << false << false;
    // A method that is not counted shows its policy text and ignores what is in the field. Its
    // system figure is hidden at opening and shown at closing, which is the only change in the
    // next row.
    QTest::newRow("not counted when opening") << "manual_review" << true << "5" << "" << false
                                              << "" << false << false << false << false << true;
    QTest::newRow("not counted when closing") << "provider_confirmed" << false << "5" << "" << true
                                              << "" << false << false << false << false << true;
}

void TestShiftDialogs::balanceCard()
{
    QFETCH(QString, mode);
    QFETCH(bool, opening);
    QFETCH(QString, counted);
    QFETCH(QString, note);
    ShiftPaymentMethodBalance row;
    row.paymentMethodId = 1;
    row.paymentMethodCode = QStringLiteral("cash");
    row.currency = QStringLiteral("EUR");
    row.systemAmountMinor = 12050;
    row.reconciliationMode = mode;
    // The comparison is made first and its result goes to both flags, so a row behaves the same at
    // opening and closing and only the labels and the system fact depend on the opening argument.
    row.requiresOpeningCount = row.requiresClosingCount = mode == QLatin1String("counted");
    ShiftPaymentBalanceInputCardState card(row, opening, true, QStringLiteral("en"));
    // The field starts on the system figure as plain decimal text.
    QCOMPARE(card.countedField()->text(), QStringLiteral("120.50"));
    // Must be attached before the fields are edited, or the signals would be missed.
    QSignalSpy changes(&card, &ShiftPaymentBalanceInputCardState::changed);
    card.countedField()->setText(counted);
    card.noteField()->setText(note);
    // The field already holds 120.50 and that row's note is empty, so neither setText changes
    // anything and no signal is due. Every other row has to report a change.
    QVERIFY(!changes.isEmpty() || counted == QLatin1String("120.50"));

    // QTEST compares the value with the column of that name in the current row.
    QTEST(card.showsSystemFact(), "systemFact");
    QFETCH(QString, difference);
    // The amount is only asked for when the card shows it; otherwise the empty text takes its
    // place, matching the empty cells of the table.
    QCOMPARE(card.showsDifference() ? card.differenceAmount() : QString(), difference);
    QTEST(card.hasDifference(), "amber");
    QTEST(card.showsReason(), "reason");
    QTEST(!card.countedError().isEmpty(), "countedError");
    QFETCH(bool, reasonError);
    // An error on a reason field that is not shown does not count, so visibility and error are
    // checked together.
    QCOMPARE(card.showsReason() && !card.reasonError().isEmpty(), reasonError);
    QTEST(!card.requiresCount() && !card.policyText().isEmpty(), "policy");
    if (!card.countedError().isEmpty())
        QCOMPARE(card.countedError(), QStringLiteral("Enter a non-negative amount using the EUR precision"));
    if (card.showsSystemFact())
        QCOMPARE(card.systemFactLabel(), opening ? QStringLiteral("System opening")
                                                 : QStringLiteral("Shift net handled"));

    // The parts stand side by side from 520 on.
    QVERIFY(ShiftPaymentBalanceInputCardState::stacksAt(519));
    QVERIFY(!ShiftPaymentBalanceInputCardState::stacksAt(520));
}

void TestShiftDialogs::zReport_data()
{
    QTest::addColumn<QString>("answer");
    // The currency to use when the shift in the answer has no usable one.
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("title");
    // Opening, expected and counted cash, in that order, taken from the shift and not from the
    // summaries.
    QTest::addColumn<QStringList>("cashValues");
    QTest::addColumn<QStringList>("rows");
    // An answer without a shift still gives three cash rows, all zero. The fallback "gbp" is
    // accepted in small letters.
    QTest::newRow("no shift")
        << R"({"payment_summaries": []})" << "gbp" << "Z report · "
        << QStringList { "£0.00", "£0.00", "£0.00" } << QStringList {};
    // A difference of -50 adds "diff -$0.50", while a difference of 0 leaves that part out. The
    // second summary has no code and no opening amount, so it reads "Method" and $0.00, and the
    // bare 7 is skipped.
    QTest::newRow("currency in small letters, a zero and a negative difference")
        << R"({"shift": {"shift_no": "S-9", "currency": "usd", "opening_cash_minor": 5000,
            "expected_cash_minor": 9000, "counted_cash_minor": 8950},
            "payment_summaries": [
            {"payment_method_code_snapshot": "cash", "transaction_count": 4,
             "opening_counted_amount_minor": 5000, "expected_amount_minor": 9000,
             "counted_amount_minor": 8950, "difference_minor": -50},
            {"transaction_count": 1, "expected_amount_minor": 1200,
             "counted_amount_minor": 1200, "difference_minor": 0}, 7]})"
        << "EUR" << "Z report · S-9" << QStringList { "$50.00", "$90.00", "$89.50" }
        << QStringList {
               "cash · 4 tx|Opening $50.00 · System $90.00 · Counted $89.50 · diff -$0.50",
               "Method · 1 tx|Opening $0.00 · System $12.00 · Counted $12.00" };
    // EURO has four letters and is passed over for the fallback. Yen has no decimal places, hence
    // ¥0 and not ¥0.00.
    QTest::newRow("not a currency, fallback is") << R"({"shift": {"currency": "EURO"}})" << "jpy"
                                                 << "Z report · "
                                                 << QStringList { "¥0", "¥0", "¥0" }
                                                 << QStringList {};
    // When both the shift's currency and the fallback are unusable, the report ends up in euros.
    QTest::newRow("neither is a currency") << R"({"shift": {"currency": 5}})" << "x"
                                           << "Z report · "
                                           << QStringList { "€0.00", "€0.00", "€0.00" }
                                           << QStringList {};
}

void TestShiftDialogs::zReport()
{
    QFETCH(QString, answer);
    QFETCH(QString, fallback);
    QFETCH(QStringList, cashValues);
    QFETCH(QStringList, rows);
    // Built straight from the answer, so these checks need neither window nor cloud.
    const ZReportDialog report(jsonOf(answer.toUtf8().constData()), fallback);
    QTEST(report.title(QStringLiteral("en")), "title");
    QStringList values;
    for (const ShiftReportRow &row : report.cashRows(QStringLiteral("en")))
        values.append(row.value);
    QCOMPARE(values, cashValues);
    QStringList shown;
    for (const ShiftReportRow &row : report.summaryRows(QStringLiteral("en")))
        shown.append(row.label + QLatin1Char('|') + row.value);
    QCOMPARE(shown, rows);
    // The expected texts are English, so for Chinese only this much is checked: the language must
    // not decide whether there are rows.
    QCOMPARE(report.summaryRows(QStringLiteral("zh-CN")).isEmpty(), rows.isEmpty());
}

// ---- The dialogs ------------------------------------------------------------------------------

void TestShiftDialogs::openingWithADifferenceNeedsAReason()
{
    // The system expects 80.00 in cash and the manager counts 100.00. The test walks through all
    // the gates in turn: a missing reason, a cancelled confirmation, then one that is accepted.
    BackofficeRig rig;
    QVERIFY(rig.isReady());
    // The terminal has to know that no shift is open before it can open one.
    QVERIFY(rig.loadShift(jsonOf(R"({"shift": null})")));
    rig.cloud.on("GET", kPreviewPath, FakeReply::json(jsonOf(kPreview)));
    rig.cloud.on("POST", QStringLiteral("/v2/pos/shifts"), FakeReply::json(jsonOf(kOpenShift), 201));

    // The dialog is started but not waited for. follow keeps hold of it, so the test can work the
    // dialog while it is open and ask done() when it should have ended.
    auto dialog = BackofficeRig::follow(showOpenShiftDialog(rig.anchor()));
    // The QTRY checks keep the event loop running while they wait. The window and the cloud's
    // answers need it, so a plain QVERIFY here would look too early.
    QTRY_VERIFY(rig.isOpen("shift-reconciliation-dialog"));
    auto *state = rig.stateOf<ShiftReconciliationDialogState>("shift-reconciliation-dialog");
    QVERIFY(state);
    QTRY_VERIFY(state->showsCards());
    QCOMPARE(state->balanceCards().size(), 3);
    // The state changes first and the items on screen follow. Settling in between keeps the test
    // from looking for or clicking something that is not in place yet.
    rig.settle();
    // Cash is counted; the card terminal and transfers show their policy instead of a field.
    QVERIFY(rig.shows("shift-payment-counted-1"));
    QVERIFY(!rig.shows("shift-payment-counted-2"));
    QVERIFY(!rig.shows("shift-payment-note-1"));

    // Cash is the first card. The pointer is used again after the confirmation is cancelled, so
    // cancelling must keep the same cards alive.
    ShiftPaymentBalanceInputCardState *cash = state->balanceCards().first();
    // 20.00 over the system figure, which is what brings up the reason field checked below.
    cash->countedField()->setText(QStringLiteral("100.00"));
    rig.settle();
    QVERIFY(rig.shows("shift-payment-note-1"));
    QVERIFY(rig.click("review-shift-reconciliation"));
    // Without a reason the review stops at the dialog's own message and the confirmation never
    // opens.
    QTRY_VERIFY(rig.object("shift-reconciliation-invalid"));
    QVERIFY(!rig.object("shift-amount-confirmation-dialog"));

    cash->noteField()->setText(QStringLiteral("  float topped up  "));
    rig.settle();
    QVERIFY(rig.click("review-shift-reconciliation"));
    QTRY_VERIFY(rig.isOpen("shift-amount-confirmation-dialog"));
    auto *confirmation
        = rig.stateOf<ShiftAmountConfirmationDialogState>("shift-amount-confirmation-dialog");
    const QVariantMap cashEntry = confirmation->entries().first().toMap();
    QCOMPARE(cashEntry.value("label").toString(), QStringLiteral("Cash"));
    // The last fact of an entry is its difference: 100.00 counted minus 80.00 from the system.
    QCOMPARE(cashEntry.value("facts").toList().last().toMap().value("value").toString(),
        QStringLiteral("€20.00"));
    QCOMPARE(cashEntry.value("note").toString(), QStringLiteral("float topped up"));

    // A tap outside and cancel send nothing and keep the counts.
    rig.settle();
    rig.clickAt(QPointF(5, 5));
    rig.settle();
    QVERIFY(rig.isOpen("shift-amount-confirmation-dialog"));
    QVERIFY(rig.click("shift-confirmation-cancel"));
    QTRY_VERIFY(!rig.object("shift-amount-confirmation-dialog"));
    QVERIFY(rig.writes().isEmpty());
    QCOMPARE(cash->countedField()->text(), QStringLiteral("100.00"));
    // After the cancel the dialog has to be ready for another review before the button is clicked
    // again.
    QTRY_VERIFY(state->canSubmit());

    rig.settle();
    QVERIFY(rig.click("review-shift-reconciliation"));
    QTRY_VERIFY(rig.isOpen("shift-amount-confirmation-dialog"));
    rig.settle();
    QVERIFY(rig.click("confirm-shift-reconciliation"));
    QTRY_VERIFY(dialog->done());
    const QList<RecordedRequest> writes = rig.writes();
    // One request in all, so the cancelled round sent nothing, not even late.
    QCOMPARE(writes.size(), 1);
    // Only cash appears in the summaries. The other two methods are not counted at opening and so
    // are not reported.
    QCOMPARE(compactJson(writes.first().json()),
        QByteArray(R"({"opening_cash_minor":10000,"opening_payment_summaries":)"
                   R"([{"counted_amount_minor":10000,"note":"float topped up",)"
                   R"("payment_method_id":1}]})"));
    // The id can only come from the answer to the opening, since the terminal started without a
    // shift.
    QCOMPARE(rig.shift().shiftId(), 41);
    POS_VERIFY_NO_WARNINGS();
}

// Closes a shift whose counts all agree, then stays with the dialog while it turns into the Z
// report. The dialog must not end with the close itself, only when the report is dismissed.
void TestShiftDialogs::closingEndsInTheZReport()
{
    BackofficeRig rig;
    QVERIFY(rig.isReady());
    QVERIFY(rig.loadShift(jsonOf(kOpenShift)));
    rig.cloud.on("GET", kMethodsPath, FakeReply::json(jsonOf(kMethods)));
    // A closing needs both the method list and the X report: the list names the active methods,
    // and the report brings what each should hold.
    rig.cloud.on("GET", kXReportPath, FakeReply::json(jsonOf(kXReport)));
    rig.cloud.on("POST", QStringLiteral("/v2/pos/shifts/41/close"),
        FakeReply::json(jsonOf(kCloseAnswer)));

    auto dialog = BackofficeRig::follow(showCloseShiftDialog(rig.anchor()));
    QTRY_VERIFY(rig.isOpen("shift-reconciliation-dialog"));
    auto *state = rig.stateOf<ShiftReconciliationDialogState>("shift-reconciliation-dialog");
    QTRY_VERIFY(state->showsCards());
    QCOMPARE(state->title(), QStringLiteral("Close shift S-0041"));
    // Cash first, then by code; the card terminal is counted at close, transfers are not.
    QStringList codes;
    // Marks each code with "+" when it is to be counted and "-" when it is not, so order and
    // counting are compared together.
    for (const ShiftPaymentBalanceInputCardState *card : state->balanceCards())
        codes.append(card->row().paymentMethodCode + (card->requiresCount() ? "+" : "-"));
    QCOMPARE(codes, QStringList({ "cash+", "external_terminal+", "manual_bank_transfer-" }));

    // No field is touched. The cards start on the system figures, 125.00 and 42.00, so nothing
    // differs and the review goes straight to the confirmation.
    rig.settle();
    QVERIFY(rig.click("review-shift-reconciliation"));
    QTRY_VERIFY(rig.isOpen("shift-amount-confirmation-dialog"));
    rig.settle();
    QVERIFY(rig.click("confirm-shift-reconciliation"));
    // The Z report takes the place of the cards inside the same dialog, and the confirmation on
    // top has to go away by itself.
    QTRY_VERIFY(state->showsZReport());
    QTRY_VERIFY(!rig.object("shift-amount-confirmation-dialog"));
    // The badge offers to open a shift again while the Z report is still shown.
    QVERIFY(!rig.shift().hasShift());
    // The transfer is absent because it is not counted at close. The cash figure appears twice, on
    // its own and in the summaries, and both have to agree.
    QCOMPARE(compactJson(rig.writes().first().json()),
        QByteArray(R"({"counted_cash_minor":12500,"payment_summaries":)"
                   R"([{"counted_amount_minor":12500,"payment_method_id":1},)"
                   R"({"counted_amount_minor":4200,"payment_method_id":2}]})"));
    rig.settle();
    QVERIFY(rig.shows("z-report"));
    QVERIFY(!rig.shows("review-shift-reconciliation"));
    QCOMPARE(state->zReportTitle(), QStringLiteral("Z report · S-0041"));
    QVERIFY(rig.click("z-report-done"));
    QTRY_VERIFY(dialog->done());
    POS_VERIFY_NO_WARNINGS();
}

// A shift opened at another terminal since this one read it: the open is refused, the refusal
// reads that shift, and the dialog closes with the service's reason; nothing is left to send.
void TestShiftDialogs::openRefusedForAShiftOpenElsewhereShowsIt()
{
    BackofficeRig rig;
    QVERIFY(rig.isReady());
    QVERIFY(rig.loadShift(jsonOf(R"({"shift": null})")));
    rig.cloud.on("GET", kPreviewPath, FakeReply::json(jsonOf(kPreview)));
    // What the terminal finds when it reads the shift again after the refusal. Without this answer
    // it would have no way to learn about shift 41.
    rig.cloud.on("GET", QStringLiteral("/v2/pos/shifts/current"),
        FakeReply::json(jsonOf(kOpenShift)));
    rig.cloud.on("POST", QStringLiteral("/v2/pos/shifts"),
        FakeReply::error(409, "SHIFT_ALREADY_OPEN", "A shift is already open."));

    auto dialog = BackofficeRig::follow(showOpenShiftDialog(rig.anchor()));
    QTRY_VERIFY(rig.isOpen("shift-reconciliation-dialog"));
    auto *state = rig.stateOf<ShiftReconciliationDialogState>("shift-reconciliation-dialog");
    QVERIFY(state);
    QTRY_VERIFY(state->showsCards());
    // The counts are left on the system figures, so the review passes and the only refusal is the
    // service's.
    QVERIFY(rig.reviewAndConfirm());

    QTRY_VERIFY(dialog->done());
    QCOMPARE(rig.shift().shiftId(), 41);
    // Looks the item up again on each call, because the message bar may not exist at the first
    // tries. Until it does the text is empty and the waiting comparison goes on.
    const auto message = [&rig] {
        QQuickItem *text = rig.item("pos-snack-bar-text");
        return text ? text->property("text").toString() : QString();
    };
    QTRY_COMPARE(message(), QStringLiteral("A shift is already open."));
    // A refused opening is not sent a second time.
    QCOMPARE(rig.writes().size(), 1);
    POS_VERIFY_NO_WARNINGS();
}

void TestShiftDialogs::failedLoadShowsThePanel_data()
{
    QTest::addColumn<FakeReply>("methods");
    QTest::addColumn<QString>("panel");
    QTest::newRow("refused with a message")
        << FakeReply::error(503, "UNAVAILABLE", "Payment methods are resting")
        << "Payment methods are resting";
    // For a 401 the service's own "Sign in" is not repeated in the panel; the general text stands
    // there instead.
    QTest::newRow("without a message (signed out)")
        << FakeReply::error(401, "UNAUTHORIZED", "Sign in")
        << "Payment methods or system amounts failed to load. You cannot continue.";
}

void TestShiftDialogs::failedLoadShowsThePanel()
{
    QFETCH(FakeReply, methods);
    BackofficeRig rig;
    QVERIFY(rig.isReady());
    QVERIFY(rig.loadShift(jsonOf(kOpenShift)));
    rig.cloud.on("GET", kMethodsPath, methods);
    // This answer would succeed. It is here to show that it is never asked for: once the method
    // list fails, the load stops.
    rig.cloud.on("GET", kXReportPath, FakeReply::json(jsonOf(kXReport)));

    auto dialog = BackofficeRig::follow(showCloseShiftDialog(rig.anchor()));
    QTRY_VERIFY(rig.isOpen("shift-reconciliation-dialog"));
    auto *state = rig.stateOf<ShiftReconciliationDialogState>("shift-reconciliation-dialog");
    QTRY_VERIFY(state->showsLoadError());
    QTEST(state->loadErrorText(), "panel");
    QVERIFY(!state->canSubmit());
    // A failed load and a refused submit are separate states, and a load that fails must not look
    // like a refused close.
    QVERIFY(!state->showsSubmitError());
    QVERIFY(rig.cloud.requests("GET", kXReportPath).isEmpty());
    rig.settle();
    QVERIFY(rig.shows("shift-load-error"));
    QVERIFY(rig.click("shift-reconciliation-cancel"));
    QTRY_VERIFY(dialog->done());
    QVERIFY(rig.writes().isEmpty());
}

// A refused close leaves the dialog open with the shift still running. What was typed survives the
// refusal and is only given up when the manager asks for the amounts again.
void TestShiftDialogs::refusedCloseThenReloadRestoresTheSystemFigures()
{
    BackofficeRig rig;
    QVERIFY(rig.isReady());
    QVERIFY(rig.loadShift(jsonOf(kOpenShift)));
    rig.cloud.on("GET", kMethodsPath, FakeReply::json(jsonOf(kMethods)));
    rig.cloud.on("GET", kXReportPath, FakeReply::json(jsonOf(kXReport)));
    rig.cloud.on("POST", QStringLiteral("/v2/pos/shifts/41/close"),
        FakeReply::error(409, "SHIFT_BUSY", "Another terminal is closing this shift"));

    auto dialog = BackofficeRig::follow(showCloseShiftDialog(rig.anchor()));
    QTRY_VERIFY(rig.isOpen("shift-reconciliation-dialog"));
    auto *state = rig.stateOf<ShiftReconciliationDialogState>("shift-reconciliation-dialog");
    QTRY_VERIFY(state->showsCards());
    ShiftPaymentBalanceInputCardState *cash = state->balanceCards().first();
    // 120 against the expected 125.00 is 5.00 short, so a note is needed to get as far as the
    // confirmation.
    cash->countedField()->setText(QStringLiteral("120"));
    cash->noteField()->setText(QStringLiteral("short"));
    rig.settle();
    QVERIFY(rig.click("review-shift-reconciliation"));
    QTRY_VERIFY(rig.isOpen("shift-amount-confirmation-dialog"));
    rig.settle();
    QVERIFY(rig.click("confirm-shift-reconciliation"));
    QTRY_VERIFY(state->showsSubmitError());
    QTRY_VERIFY(!rig.object("shift-amount-confirmation-dialog"));
    QCOMPARE(state->submitError(), QStringLiteral("Another terminal is closing this shift"));
    QVERIFY(rig.shift().hasShift());
    // The counts stay as typed until the amounts are reloaded.
    QCOMPARE(state->balanceCards().first()->countedField()->text(), QStringLiteral("120"));
    rig.settle();
    QVERIFY(rig.click("shift-reload-amounts"));
    // The card is fetched from the list again and not through the pointer above, so the check also
    // holds when reloading builds new cards.
    QTRY_COMPARE(state->balanceCards().first()->countedField()->text(), QStringLiteral("125.00"));
    QVERIFY(state->showsCards());
    QCOMPARE(state->balanceCards().first()->noteField()->text(), QString());
    // Once when the dialog opened and once for the reload; the refused close did not read the
    // report by itself.
    QCOMPARE(rig.cloud.requests("GET", kXReportPath).size(), 2);
    rig.settle();
    QVERIFY(rig.click("shift-reconciliation-cancel"));
    QTRY_VERIFY(dialog->done());
    POS_VERIFY_NO_WARNINGS();
}

// ---- Cash in and out -------------------------------------------------------------------------

namespace {

const QString kDrawerPath = QStringLiteral("/v2/pos/cash-drawer-events");
const QString kAmountMessage = QStringLiteral("Amount must be greater than 0.");

// Filters on the path alone, whatever the method, and keeps the order of recording. Counting with
// it also catches requests that are not writes.
QList<RecordedRequest> requestsTo(const FakeCloud &cloud, const QString &path)
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &request : cloud.requests()) {
        if (request.path == path)
            out.append(request);
    }
    return out;
}

} // namespace

void TestShiftDialogs::cashAmounts_data()
{
    // What was typed, the cloud's answer, then what was sent (empty: nothing), the message and
    // the confirmation.
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("cashIn");
    QTest::addColumn<FakeReply>("answer");
    // Empty means that no request may leave the terminal, not that an empty body is sent.
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("success");

    // The rows that must send nothing get this answer too, so if one of them did send, the
    // recorded request would give it away and not some failure for lack of an answer.
    const FakeReply ok = FakeReply::json({}, 201);
    QTest::newRow("zero") << "0" << "" << true << ok << QByteArray() << kAmountMessage << "";
    QTest::newRow("negative") << "-5" << "" << true << ok << QByteArray() << kAmountMessage << "";
    QTest::newRow("letters") << "ten" << "" << true << ok << QByteArray() << kAmountMessage << "";
    QTest::newRow("empty") << "" << "" << false << ok << QByteArray() << kAmountMessage << "";
    // Refused with the same message as zero; it is not rounded to 12.35 and recorded.
    QTest::newRow("three decimals in a two-place currency")
        << "12.345" << "" << true << ok << QByteArray() << kAmountMessage << "";
    // 12,5 is read as 12.50 and sent as 1250, and the success text repeats the amount in the
    // currency's own format.
    QTest::newRow("a comma decimal, the reason trimmed")
        << "12,5" << "  float top-up " << true << ok
        << QByteArray(R"({"amount_minor":1250,"event_type":"cash_in","reason":"float top-up"})")
        << "" << "Cash in €12.50 recorded for audit";
    // A reason of blanks leaves the key out of the body altogether, as opposed to sending an empty
    // text.
    QTest::newRow("a blank reason is sent as none")
        << "7" << "   " << false << ok
        << QByteArray(R"({"amount_minor":700,"event_type":"cash_out"})") << ""
        << "Cash out €7.00 recorded for audit";
    // The request does go out, so its body is checked as well, and the service's reason becomes
    // the message.
    QTest::newRow("refused")
        << "7" << "" << false << FakeReply::error(409, "SHIFT_CLOSED", "The shift is closed")
        << QByteArray(R"({"amount_minor":700,"event_type":"cash_out"})")
        << "The shift is closed" << "";
    // The controller hands a 401 to the session and reports nothing itself.
    QTest::newRow("signed out: no message")
        << "7" << "" << true << FakeReply::error(401, "UNAUTHORIZED", "Sign in")
        << QByteArray(R"({"amount_minor":700,"event_type":"cash_in"})") << "" << "";
}

void TestShiftDialogs::cashAmounts()
{
    QFETCH(QString, amount);
    QFETCH(QString, reason);
    QFETCH(bool, cashIn);
    QFETCH(FakeReply, answer);
    QFETCH(QByteArray, sent);
    QFETCH(QString, message);
    QFETCH(QString, success);

    BackofficeRig rig;
    QVERIFY(rig.loadShift(jsonOf(kOpenShift)));
    rig.cloud.on("POST", kDrawerPath, answer);
    // The state is used on its own, without opening the dialog, so no window is involved.
    CashManagementDialogState cash(rig.scope());
    cash.setCashIn(cashIn);
    cash.amountField()->setText(amount);
    cash.reasonField()->setText(reason);
    // Waits for the submission to finish, so the checks below can be plain ones.
    await(cash.submitMovement());

    const QList<RecordedRequest> writes = rig.writes();
    // Compares only whether anything was sent; the number, path and body are checked below when
    // something was expected.
    QCOMPARE(writes.isEmpty(), sent.isEmpty());
    if (!sent.isEmpty()) {
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes.first().path, kDrawerPath);
        QCOMPARE(compactJson(writes.first().json()), sent);
    }
    QCOMPARE(cash.errorText(), message);
    QCOMPARE(cash.successText(), success);
    // Has to be down after every outcome, the 401 without a message included, or the form would
    // stay locked.
    QVERIFY(!cash.submitting());
}

void TestShiftDialogs::cashRefusedThenSwitchedThenRecorded()
{
    BackofficeRig rig;
    QVERIFY(rig.isReady());
    QVERIFY(rig.loadShift(jsonOf(kOpenShift)));
    // Answers in order: the first attempt is refused, the second recorded.
    rig.cloud.onSequence("POST", kDrawerPath,
        { FakeReply::error(409, "DRAWER_LOCKED", "The drawer is locked"),
            FakeReply::json({}, 201) });

    auto dialog = BackofficeRig::follow(showCashManagementDialog(rig.anchor()));
    QTRY_VERIFY(rig.isOpen("cash-management-dialog"));
    auto *cash = rig.stateOf<CashManagementDialogState>("cash-management-dialog");
    QVERIFY(cash);
    // Both texts come from the loaded shift: its number, and its expected cash of 12500 as
    // €125.00.
    QCOMPARE(cash->subtitle(), QStringLiteral("Current shift S-0041 · saved to audit log"));
    QCOMPARE(cash->expectedCash(), QStringLiteral("€125.00"));
    cash->amountField()->setText(QStringLiteral("12.50"));
    cash->reasonField()->setText(QStringLiteral("cash drop"));
    rig.settle();
    QVERIFY(rig.shows("cash-expected"));
    QVERIFY(rig.click("cash-submit"));
    QTRY_COMPARE(cash->errorText(), QStringLiteral("The drawer is locked"));
    // The refusal must free the form, since the same dialog is submitted again below.
    QVERIFY(!cash->submitting());
    rig.settle();
    QVERIFY(rig.shows("cash-error"));

    // The other mode clears the message and keeps what was typed.
    QVERIFY(rig.click("cash-mode-out"));
    QTRY_VERIFY(!cash->cashIn());
    QCOMPARE(cash->errorText(), QString());
    QCOMPARE(cash->amountField()->text(), QStringLiteral("12.50"));
    QCOMPARE(cash->reasonField()->text(), QStringLiteral("cash drop"));
    QCOMPARE(cash->submitLabel(), QStringLiteral("Confirm cash out"));
    rig.settle();
    QVERIFY(!rig.shows("cash-error"));

    QVERIFY(rig.click("cash-submit"));
    QTRY_VERIFY(cash->recorded());
    QCOMPARE(cash->successText(), QStringLiteral("Cash out €12.50 recorded for audit"));
    const QList<RecordedRequest> writes = rig.writes();
    QCOMPARE(writes.size(), 2);
    // The first attempt went out as cash in, which is the dialog's starting mode, and only the
    // second carries the mode chosen in between.
    QCOMPARE(writes.at(0).json().value("event_type").toString(), QStringLiteral("cash_in"));
    QCOMPARE(writes.at(1).json().value("event_type").toString(), QStringLiteral("cash_out"));
    // Each attempt is a request of its own.
    QVERIFY(!writes.at(0).header("Idempotency-Key").isEmpty());
    // With a repeated key the service could take the second movement for a repeat of the first and
    // not record it.
    QVERIFY(writes.at(0).header("Idempotency-Key") != writes.at(1).header("Idempotency-Key"));
    rig.settle();
    QVERIFY(rig.shows("cash-success"));
    // After a success the form is gone, so the same movement cannot be sent again by another tap.
    QVERIFY(!rig.shows("cash-amount"));
    QVERIFY(rig.click("cash-done"));
    QTRY_VERIFY(dialog->done());
    POS_VERIFY_NO_WARNINGS();
}

void TestShiftDialogs::cashAfterTheShiftClosedElsewhere()
{
    BackofficeRig rig;
    QVERIFY(rig.isReady());
    QVERIFY(rig.loadShift(jsonOf(kOpenShift)));
    auto dialog = BackofficeRig::follow(showCashManagementDialog(rig.anchor()));
    QTRY_VERIFY(rig.isOpen("cash-management-dialog"));
    auto *cash = rig.stateOf<CashManagementDialogState>("cash-management-dialog");
    QVERIFY(cash);
    rig.settle();
    QVERIFY(rig.shows("cash-expected"));

    // Changes the shared shift while the dialog is open. The dialog has to follow it and not keep
    // what it read when it opened.
    QVERIFY(rig.loadShift(jsonOf(R"({"shift": null})")));
    QTRY_COMPARE(cash->subtitle(), QStringLiteral("Open a shift before cash movements"));
    rig.settle();
    QVERIFY(!rig.shows("cash-expected"));
    // A valid amount, so that the missing shift is the only ground for refusing.
    cash->amountField()->setText(QStringLiteral("5"));
    QVERIFY(rig.click("cash-submit"));
    QTRY_COMPARE(cash->errorText(), QStringLiteral("Open a shift before cash in/out."));
    QVERIFY(rig.writes().isEmpty());
    QVERIFY(rig.click("cash-cancel"));
    QTRY_VERIFY(dialog->done());
    POS_VERIFY_NO_WARNINGS();
}

void TestShiftDialogs::cashAnswerAfterTheDialogClosed_data()
{
    QTest::addColumn<FakeReply>("answer");
    QTest::newRow("recorded") << FakeReply::json({}, 201);
    QTest::newRow("refused") << FakeReply::error(409, "SHIFT_CLOSED", "The shift is closed");
}

// Closes the dialog while its request is still on the way. The answer then arrives with no one
// looking, and neither a success nor a refusal may write to the closed dialog or raise a warning.
void TestShiftDialogs::cashAnswerAfterTheDialogClosed()
{
    QFETCH(FakeReply, answer);
    BackofficeRig rig;
    QVERIFY(rig.isReady());
    QVERIFY(rig.loadShift(jsonOf(kOpenShift)));
    rig.cloud.on("POST", kDrawerPath, answer);
    // Keeps the answer back until releaseAll. It has to be in place before the click, or the reply
    // could arrive before the dialog is closed.
    rig.cloud.hold("POST", kDrawerPath);

    auto dialog = BackofficeRig::follow(showCashManagementDialog(rig.anchor()));
    QTRY_VERIFY(rig.isOpen("cash-management-dialog"));
    // Closing the dialog may destroy its state. QPointer then turns null, where a plain pointer
    // would dangle in the checks at the end.
    QPointer<CashManagementDialogState> cash
        = rig.stateOf<CashManagementDialogState>("cash-management-dialog");
    QVERIFY(cash);
    cash->amountField()->setText(QStringLiteral("3"));
    rig.settle();
    QVERIFY(rig.click("cash-submit"));
    // The request has to reach the cloud before the dialog is dismissed; otherwise the test would
    // close a dialog that has sent nothing.
    QTRY_COMPARE(requestsTo(rig.cloud, kDrawerPath).size(), 1);
    QVERIFY(cash->submitting());
    // The header's close control: the request already sent is not withdrawn.
    cash->dismiss();
    QTRY_VERIFY(dialog->done());
    // Exactly one answer was waiting, so the dismissal left the request alone.
    QCOMPARE(rig.cloud.releaseAll("POST", kDrawerPath), 1);
    // Gives the released answer time to be handled. Checking straight away would pass without the
    // late answer having been tried.
    QVERIFY(settled());
    // Whether the state outlives the dialog is left open; if it does, it must show no outcome.
    if (cash) {
        QVERIFY(cash->successText().isEmpty());
        QVERIFY(cash->errorText().isEmpty());
    }
    QTRY_VERIFY(!rig.object("cash-management-dialog"));
    POS_VERIFY_NO_WARNINGS();
}

void TestShiftDialogs::drawerReadsTheShiftBeforeRefusing_data()
{
    QTest::addColumn<QByteArray>("current"); // the service's current shift by the time of the tap
    QTest::addColumn<bool>("asksApproval");
    QTest::newRow("opened at another terminal") << QByteArray(kOpenShift) << true;
    QTest::newRow("still none") << QByteArray(R"({"shift": null})") << false;
}

// The terminal read no shift; at the drawer button it reads the shift once more before refusing.
void TestShiftDialogs::drawerReadsTheShiftBeforeRefusing()
{
    QFETCH(QByteArray, current);
    QFETCH(bool, asksApproval);
    BackofficeRig rig;
    QVERIFY(rig.isReady());
    QVERIFY(rig.loadShift(jsonOf(R"({"shift": null})")));
    // Drops what was recorded so far, so that the count at the end covers only what the drawer
    // button caused.
    rig.cloud.clearRequests();
    rig.cloud.on("GET", "/v2/pos/shifts/current", FakeReply::json(jsonOf(current.constData())));

    auto drawer = BackofficeRig::follow(openShellCashDrawer(rig.anchor()));
    // A shift found on the second look lets the drawer go on to the manager's approval. Cancelling
    // there ends it, which is why no drawer event may be recorded in either row.
    if (asksApproval) {
        QTRY_VERIFY_WITH_TIMEOUT(rig.isOpen("manager-approval-dialog"), patientTimeoutMs);
        QCOMPARE(rig.shift().shiftNo(), QStringLiteral("S-0041"));
        QVERIFY(rig.click("manager-approval-cancel"));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(rig.object("shell-drawer-message"), patientTimeoutMs);
        QVERIFY(!rig.object("manager-approval-dialog"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(drawer->done(), patientTimeoutMs);
    // One read, not a loop of them: if the service still has no shift, the refusal stands.
    QCOMPARE(requestsTo(rig.cloud, "/v2/pos/shifts/current").size(), 1);
    QVERIFY(requestsTo(rig.cloud, kDrawerPath).isEmpty());
}

// ---- The X report ----------------------------------------------------------------------------

void TestShiftDialogs::xReportDocument_data()
{
    // The document, the screen language, then the title's suffix and the rows as "label=value".
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("lang");
    // What the dialog puts after its title: blank, or a separator and the end of the shift number.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("cashRows");
    QTest::addColumn<QStringList>("methodRows");

    // USD here comes from the test, which passes it as the currency to use when the report names
    // none.
    QTest::newRow("no shift: no cash rows, no suffix, the restaurant's currency")
        << R"({"methods": [{"payment_method_code": "card", "transaction_count": 2,
              "net_amount_minor": 500}]})"
        << "en" << "" << QStringList()
        << QStringList { "card · 2 tx=Opening $0.00 · Net $5.00 · Expected $0.00" };
    // The last six characters of 2026-00041 are -00041. Expected cash is the cash row's 12500,
    // found although its code is in capitals, and not the shift's 9000.
    QTest::newRow("a long number ends in six; the cash row in capitals gives expected cash")
        << R"({"shift": {"shift_no": "2026-00041", "currency": "EUR",
              "opening_cash_minor": 8000, "expected_cash_minor": 9000},
              "methods": [{"payment_method_code": "CASH", "payment_method_display_name": "Cash",
              "transaction_count": 3, "refund_count": 1, "opening_counted_amount_minor": 8000,
              "net_amount_minor": 4500, "expected_amount_minor": 12500}]})"
        << "en" << " · -00041" << QStringList { "Opening cash=€80.00", "Expected cash=€125.00" }
        << QStringList { "Cash · 3 tx · refunds 1=Opening €80.00 · Net €45.00 · Expected €125.00" };
    // Without a cash row the shift's own 9000 is used. A null display name falls back to the code,
    // a missing code to "Method", and a refund count of 0 is left out.
    QTest::newRow("six characters whole; no cash row; no name; no refunds")
        << R"({"shift": {"shift_no": "S-0041", "currency": "EUR",
              "opening_cash_minor": 8000, "expected_cash_minor": 9000},
              "methods": [{"transaction_count": 1, "refund_count": 0, "net_amount_minor": 250},
              {"payment_method_code": "card", "payment_method_display_name": null}]})"
        << "en" << " · S-0041" << QStringList { "Opening cash=€80.00", "Expected cash=€90.00" }
        << QStringList { "Method · 1 tx=Opening €0.00 · Net €2.50 · Expected €0.00",
               "card · 0 tx=Opening €0.00 · Net €0.00 · Expected €0.00" };
    // The shift exists, so its cash rows are shown even though they are zero, but an empty number
    // gives no suffix. None of the three entries is an object, so no method row comes out.
    QTest::newRow("methods that hold no objects")
        << R"({"shift": {"shift_no": ""}, "methods": [1, "cash", null]})"
        << "en" << "" << QStringList { "Opening cash=$0.00", "Expected cash=$0.00" }
        << QStringList();
    // An object where a list belongs is read as no methods.
    QTest::newRow("methods that are not a list") << R"({"methods": {"cash": 1}})"
                                                 << "en" << "" << QStringList() << QStringList();
    QTest::newRow("a nameless method in Chinese")
        << R"({"methods": [{"transaction_count": 1, "refund_count": 2}]})"
        << "zh" << "" << QStringList()
        << QStringList { "方式 · 1 笔 · 退2=期初 $0.00 · 净收款 $0.00 · 系统应有 $0.00" };
}

void TestShiftDialogs::xReportDocument()
{
    QFETCH(QString, report);
    QFETCH(QString, lang);
    QFETCH(QString, suffix);
    QFETCH(QStringList, cashRows);
    QFETCH(QStringList, methodRows);

    const XReportDocument document(jsonOf(report.toUtf8().constData()), QStringLiteral("USD"));
    QCOMPARE(document.shiftSuffix(), suffix);
    auto texts = [](const QList<ShiftReportRow> &rows) {
        QStringList out;
        for (const ShiftReportRow &row : rows)
            out.append(row.label + QLatin1Char('=') + row.value);
        return out;
    };
    QCOMPARE(texts(document.cashRows(lang)), cashRows);
    QCOMPARE(texts(document.methodRows(lang)), methodRows);
    // Expected cash is the figure that matters.
    const QList<ShiftReportRow> rows = document.cashRows(lang);
    // A report without a shift has no cash rows, and first() and last() may not be called on an
    // empty list.
    if (!rows.isEmpty())
        QVERIFY(rows.last().heavy && !rows.first().heavy);
}

void TestShiftDialogs::xReportDialogLoadsAndRefreshes()
{
    BackofficeRig rig;
    QVERIFY(rig.isReady());
    QVERIFY(rig.loadShift(jsonOf(kOpenShift)));
    // The second report has no methods left, so the refresh is visible on screen and not only in
    // the request count.
    rig.cloud.onSequence("GET", kXReportPath,
        { FakeReply::json(jsonOf(kXReport)),
            FakeReply::json(jsonOf(R"({"shift": {"shift_no": "S-0041", "currency": "EUR"},
                "methods": []})")) });

    auto dialog = BackofficeRig::follow(showXReportDialog(rig.anchor()));
    QTRY_VERIFY(rig.isOpen("x-report-dialog"));
    auto *report = rig.stateOf<XReportDialogState>("x-report-dialog");
    QVERIFY(report);
    QTRY_VERIFY(!report->loading());
    QCOMPARE(report->title(), QStringLiteral("X report preview · S-0041"));
    QCOMPARE(report->methodRows().size(), 2);
    rig.settle();
    QVERIFY(rig.shows("x-report-body"));
    QVERIFY(!rig.shows("x-report-empty"));
    QVERIFY(rig.click("x-report-refresh"));
    // Wait for the second request before looking at loading(): right after the click it may still
    // be false from the first load, and the next check would pass too early.
    QTRY_COMPARE(requestsTo(rig.cloud, kXReportPath).size(), 2);
    QTRY_VERIFY(!report->loading());
    QVERIFY(report->methodRows().isEmpty());
    rig.settle();
    QVERIFY(rig.shows("x-report-empty"));
    // Reading the report changes nothing.
    QVERIFY(rig.writes().isEmpty());
    QVERIFY(rig.click("x-report-done"));
    QTRY_VERIFY(dialog->done());
    POS_VERIFY_NO_WARNINGS();
}

void TestShiftDialogs::xReportDialogFailures_data()
{
    QTest::addColumn<QString>("shift");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("requests");
    // Without an open shift the dialog goes straight to its error state. The answer scripted below
    // is never used, which the request count of 0 confirms.
    QTest::newRow("no open shift: nothing asked")
        << R"({"shift": null})" << "Login expired. Please log in again." << 0;
    QTest::newRow("the service refuses") << kOpenShift << "X report is resting" << 1;
}

void TestShiftDialogs::xReportDialogFailures()
{
    QFETCH(QString, shift);
    QFETCH(QString, message);
    QFETCH(int, requests);
    BackofficeRig rig;
    QVERIFY(rig.isReady());
    QVERIFY(rig.loadShift(jsonOf(shift.toUtf8().constData())));
    rig.cloud.on("GET", kXReportPath, FakeReply::error(503, "UNAVAILABLE", "X report is resting"));

    auto dialog = BackofficeRig::follow(showXReportDialog(rig.anchor()));
    QTRY_VERIFY(rig.isOpen("x-report-dialog"));
    auto *report = rig.stateOf<XReportDialogState>("x-report-dialog");
    QVERIFY(report);
    // Loading has to end on failure too, also in the row where nothing is asked.
    QTRY_VERIFY(!report->loading());
    QCOMPARE(report->errorText(), message);
    QCOMPARE(requestsTo(rig.cloud, kXReportPath).size(), requests);
    rig.settle();
    QVERIFY(rig.shows("x-report-error"));
    // A failed report can only be closed.
    QVERIFY(!rig.shows("x-report-refresh"));
    // No report was read, so the title has no shift number, even in the row where a shift is open.
    QCOMPARE(report->title(), QStringLiteral("X report preview"));
    QVERIFY(rig.click("x-report-done"));
    QTRY_VERIFY(dialog->done());
    POS_VERIFY_NO_WARNINGS();
}

// Supplies main() with the application object the tests need. The class with Q_OBJECT lives in
// this .cpp, so moc's output has to be included at the end, after the class is complete.
QTEST_MAIN(TestShiftDialogs)
#include "tst_shift_dialogs.moc"
