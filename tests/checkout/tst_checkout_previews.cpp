// The demo phase's settlement and split previews: every amount they compute from the ticket they
// were opened on, and both dialogs driven by objectName until they close with their message.
#include "checkout/checkout_dialog_probe.h"

#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/presentation/dialogs/settlement_preview_dialog.h"
#include "features/cashier/presentation/dialogs/split_checkout_preview_dialog.h"
#include "shared/presentation/pos_qml_harness.h"

#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// The state tests build a ticket in memory, open SettlementPreviewState or
// SplitCheckoutPreviewState on it, press its choices through method calls, and read back amounts,
// texts and the finished signal without any QML. The two dialog tests show the real dialogs in a
// PosQmlHarness window, click items by objectName and read the closing message from the message
// bar. Amounts go in as integer minor units and are checked both in that form and as formatted
// text. The import pulls in the statically linked QML plugin, which the linker could otherwise
// drop.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Leaves the line's discount at its default; a test that needs one sets it on the ticket
// afterwards.
TicketLine line(const QString &id, const QString &name, qint64 unitMinor, int quantity = 1,
                bool gift = false)
{
    TicketLine made;
    made.id = id;
    made.name = name;
    made.unitPriceMinor = unitMinor;
    made.quantity = quantity;
    made.isGift = gift;
    return made;
}

// A ticket at table T3 in `langCode` with lines of the given amounts (in minor units).
CashierState ticket(const QList<qint64> &amounts, const QString &langCode = QStringLiteral("en"),
                    const QString &currency = QStringLiteral("EUR"))
{
    CashierState state = CashierState::initial(langCode, currency);
    state.tableName = QStringLiteral("T3");
    // Ids and names count from zero, so the second amount becomes line l1, "Dish 1". The tests and
    // the objectName split-preview-line-l1 rely on this numbering.
    for (int i = 0; i < amounts.size(); ++i)
        state.lines.append(line(QStringLiteral("l%1").arg(i), QStringLiteral("Dish %1").arg(i),
                                amounts.at(i)));
    return state;
}

// Gives an empty string when the bar is absent, holds no message object or is hidden, so a
// comparison with the expected text fails instead of dereferencing null. A message that is set but
// not visible counts as not shown.
QString snackText(const PosQmlHarness &harness)
{
    QObject *bar = harness.object("checkout-preview-message");
    QObject *message = bar ? bar->property("message").value<QObject *>() : nullptr;
    return message && bar->property("visible").toBool() ? message->property("text").toString()
                                                        : QString();
}

} // namespace

// Qt Test runs a slot ending in _data first and then calls the slot of the same name once for each
// row. QFETCH and QTEST find columns by name, so a renamed column must change in both places.
// Every test builds its own ticket and previews, so none depends on what another left behind.
class TestCheckoutPreviews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Keeps settings and data files written through the standard paths out of the user's real
        // folders.
        QStandardPaths::setTestModeEnabled(true);
        // Qt Quick Controls settles its style when the controls are first loaded, so this has to
        // come before any harness is created.
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    }

    void settlementTotals();
    void settlementCash_data();
    void settlementCash();
    void settlementMethods_data();
    void settlementMethods();
    void settlementTileWidth_data();
    void settlementTileWidth();
    void splitByItem();
    void splitEqual();
    void splitAmount_data();
    void splitAmount();
    void splitMessages_data();
    void splitMessages();
    void settlementDialog();
    void splitDialog();
};

void TestCheckoutPreviews::settlementTotals()
{
    // A gift line, a line discount and a bill adjustment: the gift reads "Gift", Discount holds
    // the gifts, the adjustment has its own row, and nothing due disables confirming.
    CashierState state = ticket({1000, 450});
    // Two free waters at 200 still count 400 in Amount, and the same 400 comes off again through
    // Discount.
    state.lines.append(line("g", "Water", 200, 2, true));
    state.lines[0].discountMinor = 100;
    state.billAdjustmentMinor = 50;
    SettlementPreviewState preview(state, nullptr);
    QCOMPARE(preview.subtitle(), QStringLiteral("T3 · New ticket"));
    const QVariantList lines = preview.lines();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(2).toMap().value("name").toString(), QStringLiteral("Water x2"));
    QVERIFY(lines.at(2).toMap().value("gift").toBool());
    QCOMPARE(preview.texts().value("gift").toString(), QStringLiteral("Gift"));
    QStringList rows;
    for (const QVariant &row : preview.totals())
        rows.append(row.toMap().value("label").toString() + u'=' +
                    row.toMap().value("value").toString());
    // Amount is 1000 + 450 + 400 = 1850. Discount is 100 off the first line + 400 of gifts + 50 of
    // bill adjustment = 550, and Due is 1850 - 550 = 1300. The On-site discount row only shows the
    // 50 already inside Discount; taking it off as well would give 12.50.
    QCOMPARE(rows, (QStringList{"Amount=€18.50", "Discount=-€5.50",
                                "On-site discount=-€0.50", "Paid=€0.00", "Due=€13.00"}));
    QVERIFY(preview.canConfirm());

    // The reason, once given, replaces the "On-site discount" label of the adjustment row. A new
    // preview is opened to read it.
    state.billAdjustmentReason = QStringLiteral("Regular guest");
    QCOMPARE(SettlementPreviewState(state, nullptr).totals().at(2).toMap().value("label"),
             QStringLiteral("Regular guest"));

    // With no lines the due is zero, and confirm() itself must refuse: it is called directly here,
    // so a disabled button would not be enough to keep the preview open and silent.
    SettlementPreviewState nothingDue(ticket({}), nullptr);
    QVERIFY(!nothingDue.canConfirm());
    QSignalSpy finished(&nothingDue, &SettlementPreviewState::finished);
    nothingDue.confirm();
    QVERIFY(nothingDue.isOpen());
    QCOMPARE(finished.count(), 0);
}

void TestCheckoutPreviews::settlementCash_data()
{
    QTest::addColumn<QString>("currency");
    QTest::addColumn<int>("quick");
    QTest::addColumn<QString>("label");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("change");

    // The quick column is an index into quickChoices(): 0 is the exact due, 1 adds 500 and 3 adds
    // 2000 minor units.
    QTest::newRow("exact") << "EUR" << 0 << "Exact" << qint64(800) << qint64(0);
    QTest::newRow("+5") << "EUR" << 1 << "+ €5.00" << qint64(1300) << qint64(500);
    QTest::newRow("+20") << "EUR" << 3 << "+ €20.00" << qint64(2800) << qint64(2000);
    // Minor units, whatever the currency's decimals.
    QTest::newRow("yen +2000") << "JPY" << 3 << "+ ¥2,000" << qint64(2800) << qint64(2000);
}

void TestCheckoutPreviews::settlementCash()
{
    QFETCH(QString, currency);
    QFETCH(int, quick);
    SettlementPreviewState preview(ticket({800}, "en", currency), nullptr);
    // Cash is selected from the start, and the received amount opens equal to the due, so there is
    // no change yet.
    QCOMPARE(preview.receivedMinor(), 800);
    QVERIFY(preview.cashSelected());
    QTEST(preview.quickChoices().at(quick), "label");
    // A choice is first pressed and then followed by the row's own, which shows that choices count
    // from the due and don't add up. For "+20" the result is 800 + 2000 = 2800, not 3300; for
    // "+5", pressed twice, it is 1300, not 1800.
    preview.chooseQuick(1);
    preview.chooseQuick(quick);
    QTEST(preview.receivedMinor(), "received");
    QTEST(preview.changeMinor(), "change");

    // Any other method takes the received amount back to the due and has no change.
    preview.selectMethod("card");
    QCOMPARE(preview.changeMinor(), 0);
    // A quick choice pressed while card is selected must leave no trace: back on cash, the
    // received amount is the due of 800, not 2800.
    preview.chooseQuick(3);
    preview.selectMethod("cash");
    QCOMPARE(preview.receivedMinor(), 800);
    QCOMPARE(preview.changeMinor(), 0);
}

void TestCheckoutPreviews::settlementMethods_data()
{
    QTest::addColumn<QString>("langCode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    // Cash, card and external have translated names, while bizum and stripe appear as their bare
    // codes. The zh-TW row expects the simplified Chinese text, the ar row falls back to English,
    // and the unknown code "cheque" settles as cash.
    QTest::newRow("cash") << "en" << "cash" << "Settlement completed: Cash €12.50";
    QTest::newRow("card") << "en" << "card" << "Settlement completed: Card €12.50";
    QTest::newRow("bizum") << "en" << "bizum" << "Settlement completed: bizum €12.50";
    QTest::newRow("stripe es") << "es" << "stripe" << "Cobro completado: stripe €12.50";
    QTest::newRow("external es") << "es" << "external"
                                 << "Cobro completado: Terminal externo €12.50";
    QTest::newRow("card zh-TW") << "zh-TW" << "card" << "结算完成：银行卡 €12.50";
    QTest::newRow("external ar") << "ar" << "external"
                                 << "Settlement completed: External terminal €12.50";
    QTest::newRow("unknown is cash") << "en" << "cheque" << "Settlement completed: Cash €12.50";
}

void TestCheckoutPreviews::settlementMethods()
{
    QFETCH(QString, langCode);
    QFETCH(QString, code);
    SettlementPreviewState preview(ticket({1250}), nullptr);
    // The ticket itself is in English, so a translated message proves that the text follows the
    // language set on the preview.
    preview.setLangCode(langCode);
    preview.selectMethod(code);
    // Compared with the code the preview kept, not the one passed in, because "cheque" is not kept
    // as a method of its own.
    QCOMPARE(preview.cashSelected(), preview.selectedCode() == "cash");
    int selectedTiles = 0;
    for (const QVariant &tile : preview.methods())
        selectedTiles += tile.toMap().value("selected").toBool() ? 1 : 0;
    // Exactly one tile stays marked, also after an unknown code; none or two would leave the
    // cashier unsure what is being confirmed.
    QCOMPARE(selectedTiles, 1);

    QSignalSpy finished(&preview, &SettlementPreviewState::finished);
    preview.confirm();
    QVERIFY(!preview.isOpen());
    QCOMPARE(finished.count(), 1);
    QTEST(finished.at(0).at(0).toString(), "message");
}

void TestCheckoutPreviews::settlementTileWidth_data()
{
    QTest::addColumn<qreal>("panel");
    QTest::addColumn<qreal>("tile");
    // Three tiles lose 20 to spacing, (360 - 20) / 3 = 113.3, and two lose 10, (359 - 10) / 2 =
    // 174.5. The two rows sit on either side of the switch, so 360 itself must still give three.
    QTest::newRow("three a row") << 360.0 << (360.0 - 20) / 3;
    QTest::newRow("two a row") << 359.0 << (359.0 - 10) / 2;
}

void TestCheckoutPreviews::settlementTileWidth()
{
    QFETCH(qreal, panel);
    QTEST(SettlementPreviewState::tileWidth(panel), "tile");
}

void TestCheckoutPreviews::splitByItem()
{
    // Three lines, the second a gift: the first line opens selected.
    CashierState state = ticket({1000, 600, 400});
    state.lines[1].isGift = true;
    SplitCheckoutPreviewState preview(state, nullptr);
    QCOMPARE(preview.selectedLineIds(), QStringList{"l0"});
    QCOMPARE(preview.childBillSubtitle(), QStringLiteral("1 items · Due"));
    QCOMPARE(preview.childBillText(), QStringLiteral("€10.00"));
    // The gift counts as an item but not as money: two lines are left, l1 and l2, yet only the 400
    // of l2 remains.
    QCOMPARE(preview.remainingSubtitle(), QStringLiteral("2 items · Unassigned"));
    QCOMPARE(preview.remainingText(), QStringLiteral("€4.00"));

    // A gift counts nothing; rows follow the ticket's order, not the order of the taps.
    preview.toggleLine("l2");
    preview.toggleLine("l1");
    QCOMPARE(preview.selectedTotalMinor(), 1400);
    QStringList rows;
    for (const QVariant &row : preview.childBillRows())
        rows.append(row.toMap().value("label").toString());
    QCOMPARE(rows, (QStringList{"Dish 0 x1", "Dish 1 x1", "Dish 2 x1"}));
    // Toggling a selected line takes it out again, and an id that is not on the ticket changes
    // nothing.
    preview.toggleLine("l0");
    preview.toggleLine("nope");
    QCOMPARE(preview.selectedLineIds(), (QStringList{"l1", "l2"}));

    // A bill adjustment can leave less due than the chosen lines: shown below zero.
    state.billAdjustmentMinor = 1000;
    SplitCheckoutPreviewState adjusted(state, nullptr);
    QCOMPARE(adjusted.remainingOriginalMinor(), -600);
    QCOMPARE(adjusted.remainingText(), QStringLiteral("-€6.00"));

    // Modes keep the selection.
    preview.setMode("equal");
    preview.setMode("byItem");
    QCOMPARE(preview.selectedLineIds(), (QStringList{"l1", "l2"}));

    // An empty ticket: nothing selected and neither button does anything.
    SplitCheckoutPreviewState empty(ticket({}), nullptr);
    QVERIFY(!empty.hasSelection());
    empty.createChildBill();
    empty.settleNow();
    QVERIFY(empty.isOpen());
}

void TestCheckoutPreviews::splitEqual()
{
    SplitCheckoutPreviewState preview(ticket({600, 400}), nullptr);
    QCOMPARE(preview.guestCount(), 2);
    QVERIFY(!preview.canRemoveGuest());
    // Two guests is the minimum: removeGuest() holds it by itself, even when called past the
    // disabled button.
    preview.removeGuest();
    QCOMPARE(preview.guestCount(), 2);
    preview.addGuest();
    // 1000 / 3 is 333 with 1 left over, and the first share takes the extra unit. The shares must
    // add up to the due exactly: 334 + 333 + 333 = 1000.
    QCOMPARE(preview.equalSharesMinor(), (QList<qint64>{334, 333, 333}));
    const QVariantList cards = preview.equalBills();
    QCOMPARE(cards.at(0).toMap().value("title").toString(), QStringLiteral("Split bill 1"));
    // The item count is that of the whole ticket, since an equal share takes no particular lines;
    // 1/3 is the share's place among the guests.
    QCOMPARE(cards.at(0).toMap().value("subtitle").toString(), QStringLiteral("2 items · 1/3"));
    QCOMPARE(cards.at(0).toMap().value("amount").toString(), QStringLiteral("€3.34"));
    QCOMPARE(cards.at(2).toMap().value("amount").toString(), QStringLiteral("€3.33"));
    QVERIFY(cards.at(0).toMap().value("highlighted").toBool());
    QVERIFY(!cards.at(1).toMap().value("highlighted").toBool());
    QVERIFY(preview.canRemoveGuest());
}

void TestCheckoutPreviews::splitAmount_data()
{
    QTest::addColumn<qint64>("due");
    QTest::addColumn<QList<int>>("choices");
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<QString>("payment");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<bool>("canPay");

    // Half of 1001 is 500.5, rounded up to 501, and the rest is found by subtraction, 1001 - 501 =
    // 500, so no cent is lost or charged twice.
    QTest::newRow("opens on half") << qint64(1001) << QList<int>{} << qint64(501) << "€5.01"
                                   << "€5.00" << true;
    QTest::newRow("full then half") << qint64(1001) << QList<int>{3, 0} << qint64(501) << "€5.01"
                                    << "€5.00" << true;
    QTest::newRow("10.00 choice") << qint64(2500) << QList<int>{1} << qint64(1000) << "€10.00"
                                  << "€15.00" << true;
    // The chosen 2000 is stored as it is, but the payment shown is capped at the due of 800 and
    // the remainder stops at zero.
    QTest::newRow("20.00 above due") << qint64(800) << QList<int>{2} << qint64(2000) << "€8.00"
                                     << "€0.00" << true;
    QTest::newRow("nothing due") << qint64(0) << QList<int>{3} << qint64(0) << "€0.00" << "€0.00"
                                 << false;
}

void TestCheckoutPreviews::splitAmount()
{
    QFETCH(qint64, due);
    QFETCH(QList<int>, choices);
    // Zero due is made with an empty ticket, not with a line priced at zero.
    SplitCheckoutPreviewState preview(ticket(due > 0 ? QList<qint64>{due} : QList<qint64>{}),
                                      nullptr);
    for (const int choice : choices)
        preview.chooseQuick(choice);
    QTEST(preview.amountPayMinor(), "stored");
    QTEST(preview.amountText(), "payment");
    QTEST(preview.remainingDueText(), "remaining");
    QTEST(preview.canPayAmount(), "canPay");
    QCOMPARE(preview.quickChoices(),
             (QStringList{"Half", "€10.00", "€20.00", "Full amount"}));
    // Halves round away from zero on both sides: -500.5 becomes -501, just as 500.5 becomes 501.
    QCOMPARE(SplitCheckoutPreviewState::halfRounded(-1001), -501);
}

void TestCheckoutPreviews::splitMessages_data()
{
    QTest::addColumn<QString>("langCode");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");

    QTest::newRow("child bill") << "en" << "createChildBill" << "Item split created";
    QTest::newRow("settle now es") << "es" << "settleNow" << "Abrir cobro de subcuenta";
    // The count is the two guests the preview opens with, and the €6.00 of the amount rows is the
    // opening half of 800 + 400.
    QTest::newRow("equal") << "en" << "createEqualBills" << "Created 2 equal split bills";
    QTest::newRow("equal zh") << "zh-CN" << "createEqualBills" << "已生成 2 张 AA 均分账单";
    QTest::newRow("amount") << "en" << "payByAmount" << "Amount payment created: €6.00";
    QTest::newRow("amount es") << "es" << "payByAmount" << "Cobro por importe creado: €6.00";
}

void TestCheckoutPreviews::splitMessages()
{
    QFETCH(QString, langCode);
    QFETCH(QString, action);
    SplitCheckoutPreviewState preview(ticket({800, 400}), nullptr);
    preview.setLangCode(langCode);
    QSignalSpy finished(&preview, &SplitCheckoutPreviewState::finished);
    // The action is called by its name in the data row, so it must be known to the meta-object;
    // invokeMethod returns false for a misspelt or renamed one. No mode is set first, so each
    // action works from the state the preview opens in.
    QVERIFY(QMetaObject::invokeMethod(&preview, action.toLatin1().constData()));
    QVERIFY(!preview.isOpen());
    QCOMPARE(finished.count(), 1);
    QTEST(finished.at(0).at(0).toString(), "message");
    // Closed once: a second press tells nothing more.
    QVERIFY(QMetaObject::invokeMethod(&preview, action.toLatin1().constData()));
    QCOMPARE(finished.count(), 1);
}

void TestCheckoutPreviews::settlementDialog()
{
    PosQmlHarness harness(QSize(1280, 800));
    QVERIFY(harness.isReady());
    await(harness.scope().read(cashierControllerProvider).setLanguage("en"));
    const CashierState state = ticket({1250, 300});
    showSettlementDialog(harness.anchor(), state);
    QVERIFY(QTest::qWaitFor([&] { return harness.isOpen("settlement-preview-dialog"); }, 5000));
    // Quick choice 3 adds 2000 to the due, so the change is €20.00 whatever the ticket's total.
    QVERIFY(shownItem(harness, "settlement-preview-quick-3"));
    QVERIFY(clickSettled(harness, "settlement-preview-quick-3"));
    QCOMPARE(harness.item("settlement-preview-change")->property("valueText").toString(),
             QStringLiteral("€20.00"));

    QVERIFY(clickSettled(harness, "settlement-preview-method-card"));
    settleFrames(harness);
    // The cash parts must be gone once card is selected, and the frames are settled first so that
    // the check sees the updated layout.
    QVERIFY(!shownItem(harness, "settlement-preview-quick-0"));
    QVERIFY(!shownItem(harness, "settlement-preview-received"));
    QVERIFY(clickSettled(harness, "settlement-preview-confirm"));
    // Waits until the dialog object no longer exists, not just until it stops being open, before
    // reading the message. The €15.50 is 1250 + 300, without the 2000 chosen earlier under cash.
    QVERIFY(QTest::qWaitFor([&] { return !harness.object("settlement-preview-dialog"); }, 3000));
    QCOMPARE(snackText(harness), QStringLiteral("Settlement completed: Card €15.50"));
    POS_VERIFY_NO_WARNINGS();
}

void TestCheckoutPreviews::splitDialog()
{
    PosQmlHarness harness(QSize(800, 600));
    QVERIFY(harness.isReady());
    await(harness.scope().read(cashierControllerProvider).setLanguage("en"));
    // The empty ticket comes first and is left by the close button, so the second dialog opens
    // only after the first object is gone and the lookups by objectName can't meet the old one.
    showSplitCheckoutDialog(harness.anchor(), ticket({}));
    QVERIFY(QTest::qWaitFor([&] { return harness.isOpen("split-preview-dialog"); }, 5000));
    settleFrames(harness);
    QVERIFY(shownItem(harness, "split-preview-select-hint"));
    QVERIFY(!harness.item("split-preview-create-child")->isEnabled());
    QVERIFY(!harness.item("split-preview-settle-now")->isEnabled());
    QVERIFY(clickSettled(harness, "pos-dialog-close"));
    QVERIFY(QTest::qWaitFor([&] { return !harness.object("split-preview-dialog"); }, 3000));

    showSplitCheckoutDialog(harness.anchor(), ticket({600, 400}));
    QVERIFY(QTest::qWaitFor([&] { return harness.isOpen("split-preview-dialog"); }, 5000));
    // Line l0 is already selected on opening, so adding l1 makes 600 + 400 = €10.00.
    QVERIFY(clickSettled(harness, "split-preview-line-l1"));
    settleFrames(harness);
    QCOMPARE(harness.item("split-preview-child-due")->property("valueText").toString(),
             QStringLiteral("€10.00"));
    QVERIFY(clickSettled(harness, "split-preview-mode-equal"));
    // Goes from two guests to three, which gives the first bill 334 of 1000 and the closing
    // message its count of 3.
    QVERIFY(clickSettled(harness, "split-preview-guests-plus"));
    settleFrames(harness);
    QCOMPARE(harness.item("split-preview-equal-bill-0")->property("amountText").toString(),
             QStringLiteral("€3.34"));
    QVERIFY(clickSettled(harness, "split-preview-create-equal"));
    QVERIFY(QTest::qWaitFor([&] { return !harness.object("split-preview-dialog"); }, 3000));
    QCOMPARE(snackText(harness), QStringLiteral("Created 3 equal split bills"));
    POS_VERIFY_NO_WARNINGS();
}

// The test class is declared in this source, so the moc output has to be included after it for its
// meta-object to be built.
QTEST_MAIN(TestCheckoutPreviews)
#include "tst_checkout_previews.moc"
