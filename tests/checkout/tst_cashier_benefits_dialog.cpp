// The benefits dialog: what the staff member may change, the three tabs' values and actions on a
// draft ticket of the demo restaurant, a loaded demo order changed with and without the
// manager, and the dialog on screen.
#include "auth/session_test_fixture.h"
#include "cashier/cashier_demo_device.h"
#include "cashier/cashier_order_rig.h"
#include "checkout/checkout_dialog_probe.h"
#include "demo/demo_backoffice.h"
#include "demo/demo_cashier.h"
#include "demo/demo_restaurant.h"
#include "features/cashier/application/cashier_loaded_order_benefits_state.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/data/loaded_order_benefit_facts.h"
#include "features/cashier/presentation/dialogs/benefits/cashier_benefits_dialog.h"
#include "features/cashier/presentation/dialogs/benefits/cashier_benefits_item_panel.h"
#include "features/cashier/presentation/dialogs/benefits/cashier_benefits_order_panel.h"
#include "features/cashier/presentation/dialogs/benefits/cashier_benefits_promotion_panel.h"
#include "core/pos_async.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_qml_harness.h"

#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML plugin must be named once in the executable, or the linker may drop it
// and its module would not be found when dialogOnScreen loads the QML. The macro has to stand at
// global scope, outside any namespace.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Each line made here has the same name and menu item, so tests tell lines apart by id. With the
// default quantity of 1 the unit price is also the line's amount: line("a", 1380) comes to €13.80.
TicketLine line(const QString &id, qint64 unitMinor, int quantity = 1)
{
    TicketLine out;
    out.id = id;
    out.name = QStringLiteral("Seafood paella");
    out.unitPriceMinor = unitMinor;
    out.quantity = quantity;
    out.menuItemId = 1;
    return out;
}

// The cashier C100 signed in at the demo restaurant, its limits known, and the benefits dialog's
// state over it with a manager step that, once `managerPresent`, is M200 approving by her PIN
// at the demo, and is cancelled otherwise.
struct DialogRig {
    // Members are built in the order they are declared, and the order matters: the demo needs the
    // device's cloud, the sign-in needs the demo, and the dialog takes pointers to the cashier and
    // the policy. They are destroyed in reverse, so the dialog goes before what it points to.
    SessionDevice device;
    DemoRestaurant demo { device.cloud, 9 };
    CashierController &cashier = signInAtDemo(device);
    CashierDiscountPolicyController &policy
        = device.scope->read(cashierDiscountPolicyControllerProvider);
    bool managerPresent = false;
    // Requests that reached the manager step, in order, including those then cancelled. An empty
    // list therefore shows that a change went through, or was stopped, without anyone being asked.
    QList<CashierBenefitApprovalRequest> asked;
    // The manager step captures this rig by its address, so a rig must stay where it was built. An
    // empty optional stands for a cancelled step, and a token for an approval. managerPresent is
    // read when the step runs, so a test can switch it between two attempts on the same panel.
    CashierBenefitsDialogState dialog { &cashier, &policy,
        [this](QPointer<QQuickItem>, CashierBenefitApprovalRequest request,
            QString) -> QCoro::Task<std::optional<QString>> {
            asked.append(request);
            if (!managerPresent)
                co_return std::nullopt;
            QCoro::Task<std::optional<QString>> approving = approveAsDemoManager(
                device.scope->read(managerApprovalServiceProvider), request);
            const std::optional<QString> token = co_await std::move(approving);
            co_return token;
        },
        nullptr };

    DialogRig()
    {
        // The language comes first because the tests compare whole English sentences and labels.
        await(cashier.setLanguage("en"));
        // The refresh only starts here. The wait after it runs the event loop until the policy is
        // in the state, since the limit texts and the decision to ask a manager depend on it.
        policy.requestRefresh();
        (void)QTest::qWaitFor([this] { return policy.state().policy.has_value(); });
    }

    // A draft ticket of the given lines, the first selected.
    void draft(const QList<TicketLine> &lines, const QString &currency = QStringLiteral("EUR"))
    {
        // Starts from the current state, so everything but the lines, the selection and the
        // currency is kept, a language or a promotion included. It can be called again under a
        // panel that is already attached, which then sees the new ticket. An empty list leaves
        // nothing selected.
        CashierState state = cashier.state();
        state.lines = lines;
        state.selectedLineId = lines.isEmpty() ? std::nullopt : std::optional(lines.first().id);
        state.currency = currency;
        cashier.replaceState(state);
    }
};

} // namespace

// The tests go from the inside out: first the pure rule for what may be changed, then each tab's
// state object driven without QML, then the real dialog with clicks. A tab's state takes its
// ticket from the dialog given to setDialog, and awaiting its run method finishes the change
// before the cashier's state is compared. Tests that use a rig build their own, so no ticket or
// manager request carries over to the next test or data row.
class TestCashierBenefitsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void capabilities_data();
    void capabilities();

    void itemStartsFromTheLine_data();
    void itemStartsFromTheLine();
    void itemDiscountOnADraftLine();
    void itemGiftReasons();

    void orderPreview_data();
    void orderPreview();
    void orderBenefitOnTheDraft();

    void promotionTab();

    void loadedOrderDiscountNeedsTheManager();

    void dialogOnScreen();
};

// Runs once before the other tests. The controls style is read when Qt Quick Controls first loads,
// so it has to be set before a harness exists. Test mode keeps stored files away from the user's
// own folders, and the fixed locale keeps number formats the same on each machine.
void TestCashierBenefitsDialog::initTestCase()
{
    qputenv("TZ", "UTC");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// order.discount alone turns on just the second of the three flags. The demo phase turns on the
// first two with no permission at all, but not the third.
void TestCashierBenefitsDialog::capabilities_data()
{
    QTest::addColumn<PosSessionPhase>("phase");
    QTest::addColumn<QStringList>("permissions");
    QTest::addColumn<QString>("ticket");
    QTest::addColumn<CashierBenefitsCapabilities>("expected");

    const QStringList all { "order.gift", "order.discount", "promotion.redeem" };
    QTest::newRow("demo phase, no permissions")
        << PosSessionPhase::demo << QStringList() << "draft"
        << CashierBenefitsCapabilities { true, true, false };
    QTest::newRow("discount without gift")
        << PosSessionPhase::authenticated << QStringList { "order.discount" } << "draft"
        << CashierBenefitsCapabilities { false, true, false };
    QTest::newRow("all, draft") << PosSessionPhase::authenticated << all << "draft"
                                << CashierBenefitsCapabilities { true, true, true };
    QTest::newRow("all, loaded order") << PosSessionPhase::authenticated << all << "loaded"
                                       << CashierBenefitsCapabilities { true, true, true };
    QTest::newRow("price locked") << PosSessionPhase::authenticated << all << "paid"
                                  << CashierBenefitsCapabilities {};
    QTest::newRow("append mode") << PosSessionPhase::authenticated << all << "append"
                                 << CashierBenefitsCapabilities {};
    QTest::newRow("a change in flight") << PosSessionPhase::authenticated << all << "submitting"
                                        << CashierBenefitsCapabilities {};
}

void TestCashierBenefitsDialog::capabilities()
{
    QFETCH(PosSessionPhase, phase);
    QFETCH(QStringList, permissions);
    QFETCH(QString, ticket);
    QFETCH(CashierBenefitsCapabilities, expected);

    PosSessionState session;
    session.phase = phase;
    session.permissions = permissions;
    CashierState state;
    // A draft keeps the default state. "loaded" is the base case for an existing order, and
    // "paid", "append" and "submitting" each change one field from it. As the loaded order allows
    // all three changes and the others none, that one field is enough to lock the dialog.
    if (ticket != u"draft") {
        state.appendOrderId = 7001;
        state.loadedOrderPaymentStatus = ticket == u"paid" ? "partially_paid" : "unpaid";
        state.appendModeActive = ticket == u"append";
        state.submitting = ticket == u"submitting";
    }
    QCOMPARE(cashierBenefitsCapabilities(session, state), expected);
}

// The reason is both what the line carries and what the field must show. Without a discount the
// tab opens on the gift and proposes one whole unit of the currency: 1.00 in euros, but 1 in yen,
// which has no decimals.
void TestCashierBenefitsDialog::itemStartsFromTheLine_data()
{
    QTest::addColumn<qint64>("discount");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a 2.00 discount") << qint64(200) << "EUR" << "discount" << "2.00" << "Regular";
    QTest::newRow("none") << qint64(0) << "EUR" << "gift" << "1.00" << "";
    QTest::newRow("none, in yen") << qint64(0) << "JPY" << "gift" << "1" << "";
}

void TestCashierBenefitsDialog::itemStartsFromTheLine()
{
    QFETCH(qint64, discount);
    QFETCH(QString, currency);
    QFETCH(QString, mode);
    QFETCH(QString, amount);
    QFETCH(QString, reason);

    DialogRig rig;
    TicketLine paella = line("a", 1380);
    paella.discountMinor = discount;
    paella.discountReason = reason;
    rig.draft({ paella }, currency);
    // The draft is put in place before the panel is attached, because the test is about the values
    // setDialog takes from the line. The gift reason has its starting code even when the tab opens
    // on the discount.
    CashierBenefitsItemPanelState panel;
    panel.setDialog(&rig.dialog);
    QCOMPARE(panel.mode(), mode);
    QCOMPARE(panel.form(), mode);
    QCOMPARE(panel.amountField()->text(), amount);
    QCOMPARE(panel.discountReasonField()->text(), reason);
    QCOMPARE(panel.giftReasonCode(), QStringLiteral("customer_recovery"));
    QCOMPARE(panel.summaryName(), QStringLiteral("Seafood paella × 1"));
}

void TestCashierBenefitsDialog::itemDiscountOnADraftLine()
{
    DialogRig rig;
    rig.draft({ line("a", 1380) });
    CashierBenefitsItemPanelState panel;
    panel.setDialog(&rig.dialog);
    panel.chooseMode("discount");
    QCOMPARE(panel.form(), QStringLiteral("discount"));
    QVERIFY(!panel.draftNote().isEmpty());

    // The cashier's own limit is 5.00 EUR: 6.00 asks for a manager, 5.00 does not.
    panel.amountField()->setText("6.00");
    QCOMPARE(panel.limitText(),
        posT("en", "discount_policy.approval_amount",
            { { "requested", "€6.00" }, { "amount", "€5.00" } }));
    // A comma works as the decimal separator. The amount equals the limit exactly, and the limit
    // itself still counts as allowed.
    panel.amountField()->setText("5,00");
    QCOMPARE(panel.limitText(), QString());
    // Typed beyond the line: nothing is due, and the line's amount is what is stored.
    panel.amountField()->setText("99");
    // 99 reads as 9900 against a line of 1380. The discount is capped at 1380, so the amount due
    // stops at zero instead of going negative, and the apply button stays usable.
    QCOMPARE(panel.dueAfterText(), QStringLiteral("€0.00"));
    QVERIFY(panel.canApplyDiscount());
    await(panel.runApplyDiscount());
    const TicketLine stored = rig.cashier.state().lines.first();
    QCOMPARE(stored.discountMinor, 1380);
    // No reason was typed, so a default is stored with the discount.
    QCOMPARE(stored.discountReason, QStringLiteral("POS item discount"));
    QCOMPARE(panel.feedbackText(),
        posT("en", "benefits.item_discount_draft_saved", { { "amount", "€13.80" } }));
    QVERIFY(!panel.busy());

    // A policy in another currency says nothing.
    rig.draft({ line("b", 2000) }, "USD");
    // As bare minor units 900 would be over the limit of 500, but dollars cannot be measured
    // against a limit in euros, so no approval text appears.
    panel.amountField()->setText("9.00");
    QCOMPARE(panel.limitText(), QString());
    // Nothing that reads as an amount.
    panel.amountField()->setText("abc");
    QVERIFY(!panel.canApplyDiscount());
}

void TestCashierBenefitsDialog::itemGiftReasons()
{
    DialogRig rig;
    rig.draft({ line("a", 1380) });
    CashierBenefitsItemPanelState panel;
    panel.setDialog(&rig.dialog);

    // "Other" without text sends nothing.
    panel.chooseGiftReason("other");
    QVERIFY(panel.showsCustomReason());
    // The run ends without touching the line: the custom reason is required, and a gift is never
    // stored with an empty one here.
    await(panel.runApplyGift());
    QVERIFY(!rig.cashier.state().lines.first().isGift);

    // The label in the cashier's language is the reason.
    await(rig.cashier.setLanguage("es"));
    // The code stays the same in every language while the stored reason is the label as the
    // cashier reads it, so the same gift made in English would carry another text.
    panel.chooseGiftReason("customer_recovery");
    await(panel.runApplyGift());
    const TicketLine gifted = rig.cashier.state().lines.first();
    QVERIFY(gifted.isGift);
    QCOMPARE(gifted.giftReason, QStringLiteral("Compensación"));
    QCOMPARE(gifted.giftReasonCode, QStringLiteral("customer_recovery"));
    // This code is none of those chosen above, yet the lookup answers with a readable label
    // instead of the raw code.
    QCOMPARE(cashierGiftReasonLabel("en", "from_the_service"), QStringLiteral("Customer recovery"));
}

void TestCashierBenefitsDialog::orderPreview_data()
{
    QTest::addColumn<qint64>("base");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("typed"); // the amount, the percentage or the rounding unit
    QTest::addColumn<qint64>("benefit");
    QTest::addColumn<qint64>("rate"); // percentage mode only

    // Rounding takes off what is left over after whole units, so it only goes down: 1234 modulo
    // 100 is 34, and modulo 500 it is 234, leaving 10.00. An amount that is already round gives no
    // benefit.
    QTest::newRow("12.34 to 1.00") << qint64(1234) << "rounding" << "100" << qint64(34) << qint64(0);
    QTest::newRow("12.34 to 5.00") << qint64(1234) << "rounding" << "500" << qint64(234) << qint64(0);
    QTest::newRow("12.34 to 10.00") << qint64(1234) << "rounding" << "1000" << qint64(234) << qint64(0);
    QTest::newRow("12.00 to 1.00") << qint64(1200) << "rounding" << "100" << qint64(0) << qint64(0);
    // Rates are in basis points, 1000 being 10 %. The benefit is rounded to the nearest minor
    // unit: 995 at 1000 gives 99.5, which becomes 100, and at 1250 it gives 124.375, which becomes
    // 124.
    QTest::newRow("9.95 at 10 %") << qint64(995) << "percentage" << "10" << qint64(100) << qint64(1000);
    QTest::newRow("12.5 %") << qint64(995) << "percentage" << "12.5" << qint64(124) << qint64(1250);
    QTest::newRow("10, is 10 %") << qint64(995) << "percentage" << "10," << qint64(100) << qint64(1000);
    // Zero, more than 100 and a third decimal all come out as rate 0 and benefit 0. Input that
    // cannot be used is not cut to the nearest allowed rate.
    QTest::newRow("0 %") << qint64(995) << "percentage" << "0" << qint64(0) << qint64(0);
    QTest::newRow("100.5 %") << qint64(995) << "percentage" << "100.5" << qint64(0) << qint64(0);
    QTest::newRow("12.345 %") << qint64(995) << "percentage" << "12.345" << qint64(0) << qint64(0);
    // A fixed amount above the base is capped at it, so 20.00 off 9.95 gives 995. A third decimal
    // is not an amount in euros and counts as nothing.
    QTest::newRow("fixed beyond the base") << qint64(995) << "fixed" << "20" << qint64(995) << qint64(0);
    QTest::newRow("fixed, not money") << qint64(995) << "fixed" << "1.234" << qint64(0) << qint64(0);
}

void TestCashierBenefitsDialog::orderPreview()
{
    QFETCH(qint64, base);
    QFETCH(QString, mode);
    QFETCH(QString, typed);
    QFETCH(qint64, benefit);
    QFETCH(qint64, rate);

    DialogRig rig;
    rig.draft({ line("a", base) });
    CashierBenefitsOrderPanelState panel;
    panel.setDialog(&rig.dialog);
    panel.chooseMode(mode);
    // The rounding unit is in minor units, so "100" rounds to 1.00, while the other two modes take
    // the text as a cashier would type it.
    if (mode == u"rounding")
        panel.chooseRoundingUnit(typed.toLongLong());
    else if (mode == u"percentage")
        panel.percentageField()->setText(typed);
    else
        panel.amountField()->setText(typed);
    QCOMPARE(panel.baseMinor(), base);
    QCOMPARE(panel.previewMinor(), benefit);
    if (mode == u"percentage")
        QCOMPARE(panel.rateBasisPoints(), rate);
    // Applying needs a benefit of at least one minor unit. This covers refused input as well as
    // valid input with no effect, such as rounding 12.00 to 1.00.
    QCOMPARE(panel.canApply(), benefit >= 1);
}

void TestCashierBenefitsDialog::orderBenefitOnTheDraft()
{
    DialogRig rig;
    rig.draft({ line("a", 2034) });
    // A valid promotion of 2.00 comes off first.
    rig.cashier.replaceState(rig.cashier.state().copyWith({
        .promotionPreviewStatus = CashierPromotionPreviewStatus::valid,
        .promotionPreviewDiscountMinor = 200,
    }));
    {
        CashierBenefitsOrderPanelState panel;
        panel.setDialog(&rig.dialog);
        QCOMPARE(panel.mode(), QStringLiteral("fixed"));
        QCOMPARE(panel.amountField()->text(), QStringLiteral("1.00"));
        QCOMPARE(panel.percentageField()->text(), QStringLiteral("10"));
        // 2034 less the promotion's 200 leaves 1834, and the order benefit is worked out on that:
        // 15 % of 1834 is 275.1, stored as 275.
        QCOMPARE(panel.baseMinor(), 1834);
        panel.chooseMode("percentage");
        panel.choosePercentage("15");
        await(panel.runApply());
    }
    QCOMPARE(rig.cashier.state().billAdjustmentType, QStringLiteral("percentage"));
    QCOMPARE(rig.cashier.state().billAdjustmentRateBasisPoints, 1500);
    QCOMPARE(rig.cashier.state().billAdjustmentMinor, 275);
    QCOMPARE(rig.cashier.state().billAdjustmentReason, QStringLiteral("Order percentage discount"));

    // Shown again, the tab opens on the stored percentage; a rounding sends rate 0 and its
    // own reason.
    CashierBenefitsOrderPanelState again;
    again.setDialog(&rig.dialog);
    QCOMPARE(again.mode(), QStringLiteral("percentage"));
    QCOMPARE(again.percentageField()->text(), QStringLiteral("15"));
    QVERIFY(again.canClear());
    again.chooseMode("rounding");
    again.reasonField()->setText(QString());
    await(again.runApply());
    QCOMPARE(rig.cashier.state().billAdjustmentType, QStringLiteral("rounding"));
    // The base is still 1834, since the stored percentage is replaced and not rounded on top of:
    // 1834 modulo 100 is 34. Had the earlier 275 been taken off first, 1559 would have given 59.
    QCOMPARE(rig.cashier.state().billAdjustmentMinor, 34);
    QCOMPARE(rig.cashier.state().billAdjustmentRateBasisPoints, 0);
    QCOMPARE(rig.cashier.state().billAdjustmentReason, QStringLiteral("Checkout rounding"));
    // Whole percentages are shown without decimals, as the 15 above, and others with two.
    QCOMPARE(cashierPercentageText(1250), QStringLiteral("12.50"));
}

void TestCashierBenefitsDialog::promotionTab()
{
    DialogRig rig;
    rig.draft({});
    CashierBenefitsPromotionPanelState panel;
    panel.setDialog(&rig.dialog);
    panel.codeField()->setText("save3");
    // Nothing on the ticket: the button waits for items and says so.
    QVERIFY(!panel.canValidate());
    QCOMPARE(panel.statusKind(), QStringLiteral("info"));
    QCOMPARE(panel.statusText(), QStringLiteral("Add items before validating a promotion code."));

    // A code stored upper case leaves the lower-case text as typed; the outcome lists code,
    // label and amount.
    rig.draft({ line("a", 2000) });
    QVERIFY(panel.canValidate());
    rig.cashier.replaceState(rig.cashier.state().copyWith({ .promotionCode = "SAVE3",
        .promotionPreviewStatus = CashierPromotionPreviewStatus::valid,
        .promotionPreviewDiscountMinor = 300,
        .promotionPreviewLabel = "3 off" }));
    // Field and state are compared without regard to case, so the code coming back in capitals
    // does not overwrite what the cashier typed. The different code NEW further down does replace
    // OTHER.
    QCOMPARE(panel.codeField()->text(), QStringLiteral("save3"));
    QCOMPARE(panel.statusKind(), QStringLiteral("valid"));
    QCOMPARE(panel.statusText(), QStringLiteral("SAVE3 · 3 off · €3.00"));

    // Remove empties the field at once; a code the state drops empties it too.
    QVERIFY(panel.canRemove());
    panel.remove();
    QCOMPARE(panel.codeField()->text(), QString());
    panel.codeField()->setText("OTHER");
    rig.cashier.replaceState(rig.cashier.state().copyWith({ .promotionCode = "NEW" }));
    QCOMPARE(panel.codeField()->text(), QStringLiteral("NEW"));
    // A field left out of copyWith keeps its value, so dropping the code needs a flag of its own.
    rig.cashier.replaceState(rig.cashier.state().copyWith({ .clearPromotionCode = true }));
    QCOMPARE(panel.codeField()->text(), QString());

    // An automatic promotion without a code shows its label and amount only.
    rig.cashier.replaceState(rig.cashier.state().copyWith({
        .promotionPreviewStatus = CashierPromotionPreviewStatus::valid,
        .promotionPreviewDiscountMinor = 150,
        .promotionPreviewLabel = "Lunch" }));
    QCOMPARE(panel.statusText(), QStringLiteral("Lunch · €1.50"));

    // The reasons: the order tab's include rounding, the line's do not.
    const auto codes = [](const QList<CashierDiscountReasonPreset> &presets) {
        QStringList out;
        for (const CashierDiscountReasonPreset &preset : presets)
            out.append(preset.code);
        return out;
    };
    // The line's list is compared whole, so a rounding reason showing up there would fail. In the
    // order tab's list it comes last.
    QCOMPARE(codes(cashierDiscountReasonPresets("en", false)),
        (QStringList { "loyal_customer", "service_recovery", "in_store_campaign" }));
    QCOMPARE(cashierDiscountReasonPresets("en", true).last().text,
        QStringLiteral("Checkout rounding"));
}

void TestCashierBenefitsDialog::loadedOrderDiscountNeedsTheManager()
{
    DialogRig rig;
    // From here the changes go to an order held by the demo back office and not to a draft, so
    // each discount has an adjustment id there.
    await(rig.cashier.memberAndBill().loadOrderIntoTicket(DemoCashier::unpaidOrderId, {}));
    QVERIFY(rig.dialog.cashierState().isViewingExistingOrder());
    // 3.00 off is within the cashier's limits.
    {
        CashierBenefitsOrderPanelState panel;
        panel.setDialog(&rig.dialog);
        panel.amountField()->setText("3.00");
        await(panel.runApply());
    }
    QCOMPARE(rig.cashier.state().submitError, QString());
    // Kept to tell replacing from leaving alone: the ids must be the same after the cancelled
    // attempt and different after the approved one.
    const QList<qint64> first = rig.cashier.state().loadedOrderAdjustmentIds;
    QCOMPARE(first.size(), 1);
    QVERIFY(rig.asked.isEmpty());

    // 50 % needs the manager, who is asked before the 3.00 goes: cancelled, nothing changes
    // and the tab is free again.
    CashierBenefitsOrderPanelState panel;
    panel.setDialog(&rig.dialog);
    QCOMPARE(panel.mode(), QStringLiteral("fixed"));
    panel.chooseMode("percentage");
    panel.choosePercentage("50");
    await(panel.runApply());
    QCOMPARE(rig.asked.size(), 1);
    QCOMPARE(rig.asked.first().operation, CashierBenefitOperation::orderDiscount);
    QCOMPARE(rig.cashier.state().loadedOrderAdjustmentIds, first);
    QCOMPARE(rig.cashier.state().submitError, QString());
    QVERIFY(panel.editable());

    // Approved: the order carries exactly the new discount.
    rig.managerPresent = true;
    // The panel still holds the 50 % from the cancelled attempt, so this runs the very same
    // change, now with an approval token.
    await(panel.runApply());
    // Read from the back office's own order, not from the cashier's state. A single adjustment at
    // 5000 basis points shows that the 3.00 was removed there and the two discounts did not add
    // up.
    const LoadedOrderBenefitFacts facts = loadedOrderBenefitFactsFromOrder(
        rig.demo.findChild<DemoBackoffice *>()->order(DemoCashier::unpaidOrderId));
    QCOMPARE(facts.orderAdjustmentIds.size(), 1);
    QVERIFY(facts.orderAdjustmentIds != first);
    QCOMPARE(facts.orderDiscountRateBasisPoints, 5000);
    QCOMPARE(rig.cashier.state().billAdjustmentRateBasisPoints, 5000);

    // Once the dialog has closed, a manager step counts as cancelled.
    rig.dialog.dismiss();
    // The list still holds the requests of the two earlier attempts. After the dismissal the 9.00
    // must end before the manager step is called at all, and must leave the cashier free and the
    // 50 % in place.
    rig.asked.clear();
    await(rig.dialog.applyOrderBenefit(900, "fixed", 0, "Closed"));
    QVERIFY(rig.asked.isEmpty());
    QVERIFY(!rig.cashier.state().submitting);
    QCOMPARE(rig.cashier.state().billAdjustmentRateBasisPoints, 5000);
}

void TestCashierBenefitsDialog::dialogOnScreen()
{
    PosQmlHarness harness(QSize(800, 600));
    QVERIFY(harness.isReady());
    // The harness has a scope of its own, with no demo sign-in behind it. The session is
    // overridden before the cashier is first read, so the dialog finds the three permissions from
    // the start.
    harness.scope().override(posSessionStateProvider, [](Scope &) {
        auto state = std::make_unique<PosSessionState>();
        state->phase = PosSessionPhase::authenticated;
        state->permissions = { "order.gift", "order.discount", "promotion.redeem" };
        return state;
    });
    CashierController &screenCashier = harness.scope().read(cashierControllerProvider);
    await(screenCashier.setLanguage("en"));
    CashierState state = screenCashier.state();
    TicketLine paella = line("a", 1380);
    // The line starts as a gift, as only then does applying a discount bring up the confirmation.
    paella.isGift = true;
    paella.giftReasonCode = "campaign_gift";
    paella.giftReason = "Campaign gift";
    state.lines = { paella };
    state.selectedLineId = "a";
    screenCashier.replaceState(state);

    bool closed = false;
    // The lambda captures nothing: a coroutine's parameters live in its own frame, while captures
    // would live in the lambda object. The flag is passed by reference and so must outlive the
    // dialog. It turns true only after the awaited dialog has ended.
    const auto open = [](QPointer<QQuickItem> context, bool &done) -> QCoro::Task<> {
        QCoro::Task<> showing = showCashierBenefitsDialog(context);
        co_await std::move(showing);
        done = true;
    };
    // The dialog's task is started without waiting for it, since it ends only when the dialog
    // closes and the clicks below must run meanwhile.
    posSpawn(open(harness.anchor(), closed));
    QTRY_VERIFY(harness.isOpen("cashier-benefits-dialog"));
    QVERIFY(!shownItem(harness, "benefits-lock-strip"));
    QVERIFY(shownItem(harness, "benefits-apply-gift"));

    // A discount on the gifted line asks first; confirmed, the gift goes and the discount stays.
    QVERIFY(clickSettled(harness, "benefits-mode-discount"));
    QVERIFY(clickSettled(harness, "benefits-apply-item-discount"));
    QTRY_VERIFY(harness.isOpen("pos-confirm-dialog"));
    QVERIFY(clickSettled(harness, "pos-confirm-dialog-confirm"));
    // No amount was typed, so the proposed 1.00 is what gets stored, as 100.
    QTRY_COMPARE(screenCashier.state().lines.first().discountMinor, 100);
    QVERIFY(!screenCashier.state().lines.first().isGift);

    // The confirmation has to be gone before the next click, or it could still cover the tab
    // behind it.
    QTRY_VERIFY(!harness.object("pos-confirm-dialog"));

    // The order tab's quick reason replaces the typed text.
    QVERIFY(clickSettled(harness, "benefits-tab-1"));
    QTRY_VERIFY(shownItem(harness, "benefits-apply-order-discount"));
    QVERIFY(clickSettled(harness, "discount-reason-preset-service_recovery"));
    QVERIFY(clickSettled(harness, "benefits-apply-order-discount"));
    QTRY_COMPARE(screenCashier.state().billAdjustmentReason, QStringLiteral("Service recovery"));

    // Closing by the button must also finish the task that showed the dialog. The check for
    // warnings comes last so that opening, clicking and closing are all behind it.
    harness.click("pos-dialog-close");
    QTRY_VERIFY(closed);
    POS_VERIFY_NO_WARNINGS();
}

// QTEST_MAIN creates the application object that the awaits and the QTRY checks need for their
// event loop. The moc file is included after it because a Q_OBJECT class defined in a source file
// needs its generated code in the same unit.
QTEST_MAIN(TestCashierBenefitsDialog)
#include "tst_cashier_benefits_dialog.moc"
