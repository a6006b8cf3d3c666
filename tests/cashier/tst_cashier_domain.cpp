/*
 * Checks the cashier's domain records on plain values: line pricing and identity, table and order
 * rules, facts read from JSON, and the totals and permissions derived from a CashierState. Most
 * tests come in pairs: a _data slot lays out typed columns and named rows, and Qt Test runs the
 * slot of the same base name once per row, which fetches the columns by name. The builders in the
 * unnamed namespace supply minimal records, so a row sets just the fields its rule depends on. The
 * copyWith rules are compared as text, by passing a patched busyRecord() through facts(). The
 * slots share no state and need no particular order.
 */
#include "features/cashier/domain/cashier_state.h"

#include <QJsonDocument>
#include <QTest>

using namespace quorvale;

// Each of these types is used as a QTest column, which needs a Qt metatype. The macro specialises
// a Qt template, so it has to stand at global scope and ahead of the first addColumn or QFETCH
// that uses the type.
Q_DECLARE_METATYPE(CashierStatePatch)
Q_DECLARE_METATYPE(ItemConfiguration)
Q_DECLARE_METATYPE(TicketLine)
Q_DECLARE_METATYPE(DiningTable)
Q_DECLARE_METATYPE(CashierState)
Q_DECLARE_METATYPE(OrderContinuation)

namespace {

TicketLineOption option(qint64 id, int quantity = 1, qint64 delta = 0, const QString &name = {})
{
    // Filled by position, so the order here must follow the member order of TicketLineOption.
    // Swapping two integer members there would still compile and quietly mix up id, delta and
    // quantity.
    return { 0, id, name, delta, quantity };
}

// The unit price defaults to 0, so a combo built for an identity or text test adds nothing to a
// line's price. The group name and name are left unset; a test that reads the display text fills
// them in itself.
TicketComboSelection combo(qint64 optionId, int quantity, QList<TicketLineOption> options = {},
    qint64 unitPrice = 0, double perSet = 1.0)
{
    TicketComboSelection selection;
    selection.comboOptionId = optionId;
    selection.quantity = quantity;
    selection.options = std::move(options);
    selection.unitPriceMinor = unitPrice;
    selection.quantityPerSet = perSet;
    return selection;
}

// The id doubles as the name. The line starts without a discount, options or a service total, and
// rows add the one they are about.
TicketLine line(const QString &id, qint64 unitPrice, int quantity = 1)
{
    TicketLine out;
    out.id = id;
    out.name = id;
    out.unitPriceMinor = unitPrice;
    out.quantity = quantity;
    return out;
}

// Gives a preview status a readable name, both for the text built by facts() and for the failure
// message in canSubmitWithPromotionCode(). The switch has no default, so a compiler with that
// warning enabled can point out a newly added enumerator; until it is handled here it prints as
// "?".
const char *previewName(CashierPromotionPreviewStatus status)
{
    switch (status) {
    case CashierPromotionPreviewStatus::idle:
        return "idle";
    case CashierPromotionPreviewStatus::loading:
        return "loading";
    case CashierPromotionPreviewStatus::stale:
        return "stale";
    case CashierPromotionPreviewStatus::valid:
        return "valid";
    case CashierPromotionPreviewStatus::invalid:
        return "invalid";
    }
    return "?";
}

// The fields the copyWith rules touch, in one comparable line.
QString facts(const CashierState &s)
{
    // Chained arg() calls each fill the lowest numbered marker left, so they must stay in the
    // order of the numbers, and no value may itself contain a percent marker. The expected strings
    // in copyWithPrecedence_data() repeat this layout letter for letter.
    return QStringLiteral("party=%1 member=%2 coupon=%3 code=%4 preview=%5 selecting=%6 intent=%7 "
                          "line=%8 reason=%9 order=%10")
        .arg(s.selectedTableSessionPartyId)
        .arg(s.memberId)
        .arg(s.memberCouponId)
        .arg(s.promotionCode)
        .arg(QLatin1String(previewName(s.promotionPreviewStatus)))
        .arg(int(s.selectingTableForNewTicket))
        .arg(int(s.pendingMenuItemIntent.has_value()))
        .arg(s.selectedLineId.value_or(QStringLiteral("-")))
        .arg(s.billAdjustmentReason.value_or(QStringLiteral("-")))
        .arg(s.appendOrderId);
}

// A dine-in ticket at table 5 of a loaded order, with everything the flags clear set.
CashierState busyRecord()
{
    // Each field that facts() prints gets a value different from its cleared form, so a clear that
    // fails to happen shows up in the comparison. The string named untouched in
    // copyWithPrecedence_data() must be changed together with these values.
    CashierState s = CashierState::initial(QStringLiteral("en"));
    s.selectedTableId = 5;
    s.selectedTableSessionId = 50;
    s.selectedTableSessionPartyId = 12;
    s.appendOrderId = 30;
    s.memberId = 4;
    s.memberCouponId = 7;
    s.promotionCode = QStringLiteral("SAVE");
    s.promotionPreviewStatus = CashierPromotionPreviewStatus::valid;
    s.selectingTableForNewTicket = true;
    s.pendingMenuItemIntent = PendingMenuItemIntent { QStringLiteral("i1-2-3"), {} };
    s.selectedLineId = QStringLiteral("a");
    s.billAdjustmentReason = QStringLiteral("r");
    return s;
}

// openOrders sets the count alone and leaves orderSummaries empty. A count above zero therefore
// describes a table whose orders are known to exist but are not listed.
DiningTable occupiedSession(
    const QString &operationalState, qint64 sessionId = 9, qint64 openOrders = 0)
{
    DiningTable table;
    table.occupied = true;
    table.sessionId = sessionId;
    table.openOrderCount = openOrders;
    table.operationalState = operationalState;
    table.statusLabel = QStringLiteral("用餐中");
    return table;
}

// Leaves occupied and the session at their defaults, so the answer has to come from the label and,
// where that is blank, the operational state.
DiningTable freeTable(const QString &label, const QString &operationalState = {})
{
    DiningTable table;
    table.statusLabel = label;
    table.operationalState = operationalState;
    return table;
}

} // namespace

// Qt Test finds the tests through the meta-object, so a new one must be declared under private
// slots to run at all. A data slot must carry the exact name of its test plus _data, or the test
// runs without its rows.
class TestCashierDomain : public QObject
{
    Q_OBJECT

private slots:
    void comboUnitDelta_data();
    void comboUnitDelta();
    void lineAmounts_data();
    void lineAmounts();
    void lineTexts();
    void lineIdentity_data();
    void lineIdentity();
    void lineCopyWithClearFlags();
    void pendingLineFromDish();

    void canStartNewTicket_data();
    void canStartNewTicket();
    void orderSummaryPaymentFacts();
    void menuItemCopyWithSoldOut();

    void resolveContinuation_data();
    void resolveContinuation();
    void continuationPermissions();
    void appendFinancialLock_data();
    void appendFinancialLock();
    void tablePartyOpen_data();
    void tablePartyOpen();

    void initialRecord();
    void copyWithPrecedence_data();
    void copyWithPrecedence();
    void dueAmount_data();
    void dueAmount();
    void benefitCountWithCoupon();
    void canSubmitWithPromotionCode();
    void contextAndSettlementFacts();
    void memberLabels_data();
    void memberLabels();
    void catalogViews();
};

void TestCashierDomain::comboUnitDelta_data()
{
    QTest::addColumn<qint64>("unitPrice");
    QTest::addColumn<qint64>("optionDelta");
    QTest::addColumn<double>("perSet");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<qint64>("expected");

    // Unit price and option delta are added before the share of a set is applied: (150 + 50) * 0.5
    // * 3 = 300.
    QTest::newRow("half a set, three times")
        << qint64(150) << qint64(50) << 0.5 << 3 << qint64(300);
    QTest::newRow("quarter of a set") << qint64(150) << qint64(50) << 0.25 << 1 << qint64(50);
    // Halves round away from zero in both directions: 5 * 0.5 = 2.5 gives 3, and the next row's
    // -2.5 gives -3. Plain truncation or adding 0.5 and flooring would fail one of the two.
    QTest::newRow("2.5 rounds up") << qint64(5) << qint64(0) << 0.5 << 1 << qint64(3);
    QTest::newRow("-2.5 rounds down") << qint64(-5) << qint64(0) << 0.5 << 1 << qint64(-3);
    // 5 * 0.3 = 1.5, which rounds to 2.
    QTest::newRow("0.3 of 5 rounds to 2") << qint64(5) << qint64(0) << 0.3 << 1 << qint64(2);
}

void TestCashierDomain::comboUnitDelta()
{
    QFETCH(qint64, unitPrice);
    QFETCH(qint64, optionDelta);
    QFETCH(double, perSet);
    QFETCH(int, quantity);
    QFETCH(qint64, expected);

    QList<TicketLineOption> options;
    // Rows with a zero delta pass no option at all, so they also cover a selection with an empty
    // option list.
    if (optionDelta != 0)
        options.append(option(12, 1, optionDelta));
    const TicketComboSelection selection = combo(7, quantity, options, unitPrice, perSet);
    QCOMPARE(selection.unitDeltaMinor(), expected);

    // The line counts it once per unit on top of its own price and options.
    TicketLine withCombo = line(QStringLiteral("l"), 1000, 2);
    // Two of an option at 30 each add 60 to the unit price. In the first row the unit comes to
    // 1000 + 60 + 300 = 1360, and two units to 2720.
    withCombo.options = { option(41, 2, 30) };
    withCombo.comboSelections = { selection };
    QCOMPARE(withCombo.unitWithOptionsMinor(), 1000 + 60 + expected);
    QCOMPARE(withCombo.amountMinor(), 2 * (1000 + 60 + expected));
}

void TestCashierDomain::lineAmounts_data()
{
    QTest::addColumn<TicketLine>("ticketLine");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("due");

    TicketLine plain = line(QStringLiteral("a"), 600, 2);
    // The discount belongs to the whole line, not to each unit: 2 * 600 = 1200, less 200, leaves
    // 1000.
    plain.discountMinor = 200;
    QTest::newRow("discounted") << plain << qint64(1200) << qint64(1000);

    TicketLine gift = plain;
    // A gift keeps its full amount of 1200 and just its due drops to 0, so the value given away
    // can still be reported.
    gift.isGift = true;
    QTest::newRow("gift is due nothing whatever its discount") << gift << qint64(1200) << qint64(0);

    TicketLine overDiscounted = plain;
    // 1200 - 5000 would be negative; the due amount stops at 0 instead of turning into a credit.
    overDiscounted.discountMinor = 5000;
    QTest::newRow("discount above the amount") << overDiscounted << qint64(1200) << qint64(0);

    TicketLine server = plain;
    // The service's total replaces the locally computed 1200 as the amount, and the line discount
    // still comes off it: 1500 - 100 = 1400.
    server.serverTotalMinor = 1500;
    server.discountMinor = 100;
    QTest::newRow("the service's total wins") << server << qint64(1500) << qint64(1400);
}

void TestCashierDomain::lineAmounts()
{
    QFETCH(TicketLine, ticketLine);
    QFETCH(qint64, amount);
    QFETCH(qint64, due);
    QCOMPARE(ticketLine.amountMinor(), amount);
    QCOMPARE(ticketLine.dueMinor(), due);
}

void TestCashierDomain::lineTexts()
{
    QCOMPARE(option(1, 1, 0, QStringLiteral("Large")).text(), QStringLiteral("Large"));
    // The quantity suffix appears from two upwards; a single option shows its bare name.
    QCOMPARE(option(1, 2, 0, QStringLiteral("Large")).text(), QStringLiteral("Large x2"));

    TicketComboSelection cola = combo(7, 1);
    cola.groupName = QStringLiteral("Drink");
    cola.name = QStringLiteral("Cola");
    QCOMPARE(cola.displayText(), QStringLiteral("Drink: Cola"));
    cola.quantity = 2;
    cola.options
        = { option(1, 1, 0, QStringLiteral("Large")), option(2, 1, 0, QStringLiteral("No ice")) };
    QCOMPARE(cola.displayText(), QStringLiteral("Drink: Cola x2 (Large, No ice)"));

    // Spec text shows only on a line without structured options.
    TicketLine loaded = line(QStringLiteral("submitted-1"), 100);
    loaded.specText = QStringLiteral("Less ice");
    loaded.comboSelections = { cola };
    // The parts are joined with a slash, the line's own text first and the combo selections after
    // it.
    QCOMPARE(loaded.displaySpecText(), QStringLiteral("Less ice / Drink: Cola x2 (Large, No ice)"));
    loaded.options = { option(3, 2, 0, QStringLiteral("Extra cheese")) };
    QCOMPARE(loaded.displaySpecText(),
        QStringLiteral("Extra cheese x2 / Drink: Cola x2 (Large, No ice)"));
    loaded.specText = QString();
    loaded.options.clear();
    loaded.comboSelections.clear();
    // With no text, options or combos left the result is an empty string, without a stray
    // separator.
    QCOMPARE(loaded.displaySpecText(), QString());
}

void TestCashierDomain::lineIdentity_data()
{
    QTest::addColumn<ItemConfiguration>("configuration");
    QTest::addColumn<QString>("expected");

    // The identity is the dish id, then the options, then the combo selections, separated by bars.
    // With nothing configured the bars are dropped too, so a plain dish keeps its own id.
    QTest::newRow("no configuration") << ItemConfiguration {} << "i3-12-55";
    // Once something is configured both bars are written, even around an empty part. That way an
    // option and a combo selection with the same id and quantity cannot produce the same identity.
    QTest::newRow("options only") << ItemConfiguration { { option(41, 2) }, {} }
                                  << "i3-12-55|41x2|";
    QTest::newRow("combo only") << ItemConfiguration { {}, { combo(7, 1) } } << "i3-12-55||7x1[]";
    // Options inside a combo stand in brackets, joined by dots, while the outer lists use commas.
    // They were given as 9, 12 and come out as 12x1.9x1.
    QTest::newRow("component options sorted")
        << ItemConfiguration { {}, { combo(7, 1, { option(9), option(12) }) } }
        << "i3-12-55||7x1[12x1.9x1]";
    // Sorting compares the finished text and not the numeric ids: "10x1" precedes "9x1" because
    // the character 1 sorts before 9, and "11x1[]" precedes "8x2[]" for the same reason. A numeric
    // sort would change the identities.
    QTest::newRow("character-code order: 10x1 before 9x1")
        << ItemConfiguration { { option(9), option(10) }, { combo(8, 2), combo(11, 1) } }
        << "i3-12-55|10x1,9x1|11x1[],8x2[]";
}

void TestCashierDomain::lineIdentity()
{
    QFETCH(ItemConfiguration, configuration);
    QFETCH(QString, expected);
    QCOMPARE(ticketLineIdentity(QStringLiteral("i3-12-55"), configuration), expected);

    // Picking order never matters.
    ItemConfiguration reversed = configuration;
    // All three levels are reversed: options, combo selections and the options inside each
    // selection. This works on a copy, so the fetched configuration keeps its order. The expected
    // text stays the same because the identity sorts every level.
    std::reverse(reversed.options.begin(), reversed.options.end());
    std::reverse(reversed.comboSelections.begin(), reversed.comboSelections.end());
    for (TicketComboSelection &selection : reversed.comboSelections)
        std::reverse(selection.options.begin(), selection.options.end());
    QCOMPARE(ticketLineIdentity(QStringLiteral("i3-12-55"), reversed), expected);
}

void TestCashierDomain::lineCopyWithClearFlags()
{
    TicketLine source = line(QStringLiteral("a"), 100);
    source.orderItemId = 9;
    source.serverTotalMinor = 77;
    source.discountReason = QStringLiteral("old");
    source.giftReasonCode = QStringLiteral("vip");
    source.giftReason = QStringLiteral("regular");

    // Each clear flag is set beside a new value for the same field where one is given, to show
    // that the clear wins. clearGiftReason covers two fields, the reason code and the reason text.
    const TicketLine changed = source.copyWith({ .quantity = 3,
        .discountReason = QStringLiteral("new"),
        .giftReasonCode = QStringLiteral("other"),
        .clearDiscountReason = true,
        .clearGiftReason = true });
    QCOMPARE(changed.quantity, 3);
    QCOMPARE(changed.discountReason, QString());
    QCOMPARE(changed.giftReasonCode, QString());
    QCOMPARE(changed.giftReason, QString());
    // Fields the patch does not name carry over, including the service's total, even though the
    // quantity changed to 3.
    QCOMPARE(changed.orderItemId, 9);
    QCOMPARE(changed.serverTotalMinor, std::optional<qint64>(77));

    // Without its clear flag the same discount reason is taken over, which shows that the flag
    // caused the empty result above.
    const TicketLine renamed = source.copyWith(
        { .name = QStringLiteral("Beef"), .discountReason = QStringLiteral("new") });
    QCOMPARE(renamed.name, QStringLiteral("Beef"));
    QCOMPARE(renamed.discountReason, QStringLiteral("new"));
    QCOMPARE(renamed.giftReason, QStringLiteral("regular"));
}

void TestCashierDomain::pendingLineFromDish()
{
    MenuItem dish;
    dish.id = QStringLiteral("i3-12-55");
    dish.name = QStringLiteral("Noodles");
    dish.unitPriceMinor = 1200;
    dish.menuId = 3;
    dish.menuCategoryId = 12;
    dish.menuItemId = 55;

    const TicketLine bare = pendingTicketLine(dish, {});
    QCOMPARE(bare.id, dish.id);
    QCOMPARE(bare.categoryId, 12);
    // Without options the spec text is absent, not an empty string.
    QCOMPARE(bare.specText, std::nullopt);
    QVERIFY(!bare.submitted);

    const ItemConfiguration configured { { option(41, 2, 50, QStringLiteral("Egg")),
                                             option(3, 1, 0, QStringLiteral("Spicy")) },
        { combo(7, 1) } };
    const TicketLine withOptions = pendingTicketLine(dish, configured);
    // The identity sorts the options, so 3x1 comes before 41x2, while the spec text below keeps
    // the order in which they were picked, Egg before Spicy. Both come from the same
    // configuration.
    QCOMPARE(withOptions.id, QStringLiteral("i3-12-55|3x1,41x2|7x1[]"));
    QCOMPARE(withOptions.specText, std::optional<QString>(QStringLiteral("Egg x2 / Spicy")));
    // 1200 + 2 * 50 = 1300. The other option and the combo carry no price.
    QCOMPARE(withOptions.unitWithOptionsMinor(), 1300);
}

void TestCashierDomain::canStartNewTicket_data()
{
    QTest::addColumn<DiningTable>("table");
    QTest::addColumn<bool>("expected");

    QTest::newRow("empty open session in service") << occupiedSession("in_service") << true;
    QTest::newRow("empty open session waiting payment")
        << occupiedSession("waiting_payment") << false;
    // The word "occupied" as operational state refuses a new ticket, whereas the blank state in
    // the next row allows one. The two are not interchangeable ways of saying that no state is
    // known.
    QTest::newRow("empty open session, no state sent (occupancy word)")
        << occupiedSession("occupied") << false;
    QTest::newRow("empty open session, blank state") << occupiedSession("") << true;
    // An occupied table needs a session id above zero to take a new ticket, even when its state is
    // in service.
    QTest::newRow("occupied without session") << occupiedSession("in_service", 0) << false;
    // Two orders are counted but none is listed, so the table cannot be treated as empty and the
    // answer is no.
    QTest::newRow("unresolved: counted orders, no summaries")
        << occupiedSession("in_service", 9, 2) << false;

    DiningTable withSummary = occupiedSession("in_service");
    DiningTableOrderSummary summary;
    summary.id = 1;
    summary.label = QStringLiteral("A1");
    withSummary.orderSummaries = { summary };
    QTest::newRow("an open order") << withSummary << false;

    // Labels are compared after trimming and without regard to case, in English as well as Chinese
    // wording.
    QTest::newRow("vacant label in capitals with blanks") << freeTable(" VACANT ") << true;
    QTest::newRow("free label") << freeTable("空台") << true;
    QTest::newRow("available") << freeTable("Available") << true;
    // A non-blank label outranks the operational state: a reserved table is refused although its
    // state says vacant. The state decides in the two rows below, where the label is empty.
    QTest::newRow("reserved") << freeTable("已预订", "vacant") << false;
    QTest::newRow("no label, vacant state") << freeTable("", "vacant") << true;
    QTest::newRow("no label, cleaning") << freeTable("", "cleaning") << false;
}

void TestCashierDomain::canStartNewTicket()
{
    QFETCH(DiningTable, table);
    QFETCH(bool, expected);
    QCOMPARE(table.canStartNewTicket(), expected);
}

void TestCashierDomain::orderSummaryPaymentFacts()
{
    DiningTableOrderSummary summary;
    QCOMPARE(summary.paymentStatus, QStringLiteral("unpaid"));
    QVERIFY(!summary.isPaid());

    summary.paymentStatus = QStringLiteral("partially_refunded");
    summary.kdsRequired = true;
    // A partial refund still counts as paid, since the order was settled before money went back.
    QVERIFY(summary.isPaid());
    // Kitchen work counts as completed when it was required and nothing is pending any more;
    // setting kdsPending below flips both answers.
    QVERIFY(summary.hasCompletedKDS());
    summary.kdsPending = true;
    QVERIFY(summary.hasPendingKDS());
    QVERIFY(!summary.hasCompletedKDS());

    summary.paymentStatus = QStringLiteral("partial");
    QVERIFY(summary.isPartiallyPaid());
    QVERIFY(!summary.isPaid());
    // kdsPending is still true here. The answer turns false because the order is no longer fully
    // paid, so pending kitchen work is reported for paid orders alone.
    QVERIFY(!summary.hasPendingKDS());
}

void TestCashierDomain::menuItemCopyWithSoldOut()
{
    MenuItem dish;
    dish.name = QStringLiteral("Soup");
    dish.soldOut = true;
    dish.soldOutUntil = QDateTime(QDate(2030, 1, 1), QTime(10, 0));

    const QDateTime later(QDate(2030, 1, 2), QTime(10, 0));
    // With the last argument true no end time remains, even though a new one is passed in the same
    // call.
    const MenuItem cleared = dish.copyWith(false, QString(), later, true);
    QVERIFY(!cleared.soldOut);
    QCOMPARE(cleared.soldOutUntil, std::nullopt);
    QCOMPARE(cleared.name, dish.name);

    // Leaving out the time keeps the existing one; passing a time without the clear flag, as in
    // the next check, replaces it.
    QCOMPARE(dish.copyWith(true, QStringLiteral("manual")).soldOutUntil, dish.soldOutUntil);
    QCOMPARE(dish.copyWith(true, QStringLiteral("manual"), later).soldOutUntil, later);
}

void TestCashierDomain::resolveContinuation_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("partyOpen");
    QTest::addColumn<QString>("status");
    QTest::addColumn<OrderContinuation>("expected");

    // An unlocked order that is still being prepared takes more items, and the state of the party
    // does not matter for that.
    QTest::newRow("preparing, party closed")
        << false << false << "preparing" << OrderContinuation::append;
    // A financial lock rules out appending, so the answer depends on the party: a new order at the
    // same table while it is open, blocked once it is closed, as the next row shows.
    QTest::newRow("paid, party open")
        << true << true << "completed" << OrderContinuation::newSameTable;
    QTest::newRow("paid, party closed")
        << true << false << "submitted" << OrderContinuation::blocked;
    QTest::newRow("completed, party open")
        << false << true << "completed" << OrderContinuation::newSameTable;
    // Cancelled differs from completed: an open party does not turn it into a new order at the
    // same table.
    QTest::newRow("cancelled, party open")
        << false << true << "cancelled" << OrderContinuation::blocked;
    // Case is not folded, so a spelling that is not recognised falls to blocked instead of to
    // append.
    QTest::newRow("status compared as written")
        << false << false << "Ready" << OrderContinuation::blocked;
}

void TestCashierDomain::resolveContinuation()
{
    QFETCH(bool, locked);
    QFETCH(bool, partyOpen);
    QFETCH(QString, status);
    QFETCH(OrderContinuation, expected);
    QCOMPARE(resolveOrderContinuation(locked, partyOpen, status), expected);
}

void TestCashierDomain::continuationPermissions()
{
    const QStringList addOnly { QStringLiteral("order.add_items") };
    // Each outcome asks for its own permission. Adding items is covered by order.add_items or
    // order.update, while a new order at the same table needs order.create, and holding one does
    // not grant the other.
    QVERIFY(canContinueOrder(OrderContinuation::append, addOnly, false));
    QVERIFY(!canContinueOrder(OrderContinuation::newSameTable, addOnly, false));
    QVERIFY(canContinueOrder(OrderContinuation::append, { QStringLiteral("order.update") }, false));
    QVERIFY(canContinueOrder(
        OrderContinuation::newSameTable, { QStringLiteral("order.create") }, false));
    QVERIFY(
        !canContinueOrder(OrderContinuation::blocked, { QStringLiteral("order.create") }, false));
    // With the last argument true the answer is yes even for a blocked outcome and an empty
    // permission list, so it is tested ahead of both.
    QVERIFY(canContinueOrder(OrderContinuation::blocked, {}, true));
}

void TestCashierDomain::appendFinancialLock_data()
{
    QTest::addColumn<QByteArray>("order");
    QTest::addColumn<bool>("expected");

    QTest::newRow("nothing") << QByteArray(R"({"payment_status":"unpaid"})") << false;
    QTest::newRow("Paid in capitals") << QByteArray(R"({"payment_status":"Paid"})") << true;
    // A failed payment without refunds moved no money and leaves the order open for additions. A
    // refund count of 1 on an equally failed payment, two rows further on, locks it.
    QTest::newRow("failed payment without refunds")
        << QByteArray(R"({"payment_facts":[{"status":"FAILED","refund_count":0}]})") << false;
    // The bare string "x" is not an object and is passed over without stopping the search, so the
    // captured payment after it is still found.
    QTest::newRow("captured payment")
        << QByteArray(R"({"payment_facts":["x",{"status":"Captured"}]})") << true;
    QTest::newRow("a refund") << QByteArray(
        R"({"payment_facts":[{"status":"failed","refund_count":1}]})")
                              << true;
    // A voided bill is ignored altogether: neither its 500 paid nor its split mode locks the
    // order.
    QTest::newRow("voided bill with money") << QByteArray(
        R"({"bill_facts":[{"status":"voided","paid_minor":500,"split_mode":"by_item"}]})")
                                            << false;
    // Splitting by amount fixes shares of the present total, so the order locks before any money
    // is taken.
    QTest::newRow("split by amount, nothing paid") << QByteArray(
        R"({"bill_facts":[{"status":"open","paid_minor":0,"split_mode":"by_amount"}]})")
                                                   << true;
    QTest::newRow("split mode compared as written")
        << QByteArray(R"({"bill_facts":[{"status":"open","split_mode":"BY_AMOUNT"}]})") << false;
    QTest::newRow("bill status compared as written")
        << QByteArray(R"({"bill_facts":[{"status":"Locked"}]})") << false;
    QTest::newRow("locked bill") << QByteArray(R"({"bill_facts":[{"status":"locked"}]})") << true;
}

void TestCashierDomain::appendFinancialLock()
{
    QFETCH(QByteArray, order);
    QFETCH(bool, expected);
    // Malformed JSON would parse to a null document, whose object() is empty. Row literals must
    // therefore be valid, or an expected false would prove nothing.
    QCOMPARE(orderHasAppendFinancialLock(QJsonDocument::fromJson(order).object()), expected);
}

void TestCashierDomain::tablePartyOpen_data()
{
    QTest::addColumn<QByteArray>("tables");
    QTest::addColumn<bool>("expected");

    // The base case for party 2, session 70 and table 7. Another table and a closed party stand
    // ahead of the right ones, so the match has to go by id and not by position. The rows below
    // break one condition each.
    const char *open = R"({"items":[{"id":3},{"id":7,"current_session":{"id":70,"status":"open",
        "parties":[{"id":1,"status":"closed"},{"id":2,"status":"open"}]}}]})";
    QTest::newRow("open") << QByteArray(open) << true;
    QTest::newRow("another session") << QByteArray(
        R"({"items":[{"id":7,"current_session":{"id":71,"status":"open","parties":[{"id":2,"status":"open"}]}}]})")
                                     << false;
    QTest::newRow("session closed") << QByteArray(
        R"({"items":[{"id":7,"current_session":{"id":70,"status":"closed","parties":[{"id":2,"status":"open"}]}}]})")
                                    << false;
    QTest::newRow("party closed") << QByteArray(
        R"({"items":[{"id":7,"current_session":{"id":70,"status":"open","parties":[{"id":2,"status":"closed"}]}}]})")
                                  << false;
    // The first entry for table 7 has no session and ends the search, although the second one
    // would satisfy all conditions.
    QTest::newRow("only the first table with the id counts") << QByteArray(
        R"({"items":[{"id":7},{"id":7,"current_session":{"id":70,"status":"open","parties":[{"id":2,"status":"open"}]}}]})")
                                                             << false;
    QTest::newRow("no such table") << QByteArray(R"({"items":[{"id":8}]})") << false;
}

void TestCashierDomain::tablePartyOpen()
{
    QFETCH(QByteArray, tables);
    QFETCH(bool, expected);
    const QJsonObject answer = QJsonDocument::fromJson(tables).object();
    QCOMPARE(tablePartyIsOpen(answer, 2, 70, 7), expected);
    // Party id 0 means that no party is set, so the answer is false for every row, including the
    // one where party 2 is open.
    QVERIFY(!tablePartyIsOpen(answer, 0, 70, 7));
}

void TestCashierDomain::initialRecord()
{
    const CashierState s = CashierState::initial(QStringLiteral("es"), QStringLiteral("MXN"));
    QCOMPARE(s.langCode, QStringLiteral("es"));
    QCOMPARE(s.currency, QStringLiteral("MXN"));
    QCOMPARE(s.tableName, QStringLiteral("未选桌"));
    QCOMPARE(s.orderType, QStringLiteral("dine_in"));
    QCOMPARE(s.guestCount, 1);
    QCOMPARE(s.catalogStatus, CatalogStatus::none);
    QCOMPARE(s.loadedOrderConfirmationPrint, OrderConfirmationPrintSummary {});
    // The currency falls back to EUR when the caller gives none.
    QCOMPARE(CashierState::initial(QStringLiteral("en")).currency, QStringLiteral("EUR"));
    // With no order loaded there is nothing to continue, which shows as blocked.
    QCOMPARE(s.orderContinuation(), OrderContinuation::blocked);
}

void TestCashierDomain::copyWithPrecedence_data()
{
    QTest::addColumn<CashierStatePatch>("patch");
    QTest::addColumn<QString>("expected");

    // What facts() gives for an unpatched busyRecord(). Some rows derive their expectation from a
    // copy of it, because replace() changes the string it is called on.
    const QString untouched = QStringLiteral(
        "party=12 member=4 coupon=7 code=SAVE preview=valid selecting=1 intent=1 line=a reason=r "
        "order=30");
    QTest::newRow("nothing given") << CashierStatePatch {} << untouched;
    // The party belongs to the old table, so moving from table 5 to 7 resets it. The next row
    // gives table 5 again: it is the change of value that counts, not the presence of the field.
    QTest::newRow("another table drops the party") << CashierStatePatch { .selectedTableId
        = 7 } << QString(untouched).replace("party=12", "party=0");
    QTest::newRow("the same table keeps it")
        << CashierStatePatch { .selectedTableId = 5 } << untouched;
    QTest::newRow("another order type drops it")
        << CashierStatePatch { .orderType = QStringLiteral("takeaway") }
        << "party=0 member=4 coupon=7 code=SAVE preview=valid selecting=1 intent=1 line=a "
           "reason=r order=30";
    // Clearing the append target also resets the order, member, coupon, code, preview, table
    // selection and pending item. The party is the exception: a party given in the same patch
    // survives. The selected line and the adjustment reason are not touched.
    QTest::newRow("a given party wins over the append-target clear")
        << CashierStatePatch { .selectedTableSessionPartyId = 9, .clearAppendTarget = true }
        << "party=9 member=0 coupon=0 code= preview=idle selecting=0 intent=0 line=a reason=r "
           "order=0";
    QTest::newRow("append-target clear wins over a given member and selection")
        << CashierStatePatch { .memberId = 4,
               .selectingTableForNewTicket = true,
               .clearAppendTarget = true }
        << "party=0 member=0 coupon=0 code= preview=idle selecting=0 intent=0 line=a reason=r "
           "order=0";
    // This clear covers the table selection and the pending item. A selection given in the patch
    // survives it, unlike under the append-target clear, while the pending item is dropped in both
    // cases.
    QTest::newRow("a given selection wins over the context-intent clear")
        << CashierStatePatch { .selectingTableForNewTicket = true, .clearOrderContextIntent = true }
        << "party=12 member=4 coupon=7 code=SAVE preview=valid selecting=1 intent=0 line=a "
           "reason=r order=30";
    QTest::newRow("context-intent clear alone")
        << CashierStatePatch { .clearOrderContextIntent = true }
        << "party=12 member=4 coupon=7 code=SAVE preview=valid selecting=0 intent=0 line=a "
           "reason=r order=30";
    QTest::newRow("line and reason clears win over given values")
        << CashierStatePatch { .selectedLineId = QStringLiteral("b"),
               .billAdjustmentReason = QStringLiteral("x"),
               .clearSelectedLineId = true,
               .clearBillAdjustmentReason = true }
        << "party=12 member=4 coupon=7 code=SAVE preview=valid selecting=1 intent=1 line=- "
           "reason=- order=30";
    // A coupon depends on a member but not the reverse: clearing the coupon keeps member 4, while
    // clearing the member in the next row removes coupon 7 as well.
    QTest::newRow("coupon clear wins over a given coupon, keeps the member")
        << CashierStatePatch { .memberCouponId = 8, .clearMemberCoupon = true }
        << "party=12 member=4 coupon=0 code=SAVE preview=valid selecting=1 intent=1 line=a "
           "reason=r order=30";
    QTest::newRow("member clear takes the coupon too")
        << CashierStatePatch { .memberId = 5, .clearMember = true }
        << "party=12 member=0 coupon=0 code=SAVE preview=valid selecting=1 intent=1 line=a "
           "reason=r order=30";
    QTest::newRow("code and preview clears win over given values")
        << CashierStatePatch { .promotionCode = QStringLiteral("NEW"),
               .promotionPreviewStatus = CashierPromotionPreviewStatus::loading,
               .clearPromotionCode = true,
               .clearPromotionPreview = true }
        << "party=12 member=4 coupon=7 code= preview=idle selecting=1 intent=1 line=a reason=r "
           "order=30";
}

void TestCashierDomain::copyWithPrecedence()
{
    QFETCH(CashierStatePatch, patch);
    QFETCH(QString, expected);
    // Each run starts from a fresh busyRecord(), so a patch cannot influence the next row.
    QCOMPARE(facts(busyRecord().copyWith(patch)), expected);
}

void TestCashierDomain::dueAmount_data()
{
    QTest::addColumn<CashierState>("state");
    QTest::addColumn<qint64>("due");

    CashierState loaded;
    loaded.appendOrderId = 3;
    loaded.loadedBillId = 8;
    loaded.loadedBillTotalMinor = 5000;
    loaded.loadedBillPaidMinor = 1200;
    // The unsent line of 99999 is there to be ignored: outside append mode a loaded bill decides
    // what is owed, 5000 - 1200 = 3800.
    loaded.lines = { line(QStringLiteral("x"), 99999) };
    QTest::newRow("loaded bill, partly paid") << loaded << qint64(3800);
    // The row above already holds its own copy of the record, so changing it here is harmless.
    // 5000 - 6000 is held at 0.
    loaded.loadedBillPaidMinor = 6000;
    QTest::newRow("loaded bill, overpaid") << loaded << qint64(0);
    // The bill kept its amount once it collected; a round accepted since is owed beside it.
    CashierState grown = loaded;
    grown.lines.first().submitted = true;
    grown.loadedBillTotalMinor = 1990;
    grown.loadedBillPaidMinor = 197;
    grown.loadedOrderTotalMinor = 2770;
    grown.loadedOrderCollectedMinor = 197;
    // The bill still owes 1990 - 197 = 1793, but the order owes 2770 - 197 = 2573, and the larger
    // figure is expected.
    QTest::newRow("loaded bill, the order grew since") << grown << qint64(2573);
    grown.loadedOrderTotalMinor = 1200; // one order of a party's bill
    grown.loadedOrderCollectedMinor = 0;
    // The order alone owes 1200, less than the 1793 open on the bill it shares, so the bill's
    // figure stands. Trusting the order's figure whenever there is one would ask for too little
    // here.
    QTest::newRow("loaded party bill, one order") << grown << qint64(1793);
    // Still the overpaid bill from above, as grown was a separate copy. In append mode the bill is
    // left aside and the unsent line of 99999 is what is due.
    loaded.appendModeActive = true;
    QTest::newRow("appending counts the lines") << loaded << qint64(99999);
    // Money taken on the order while a dish waits unsent: the dish is owed beside what the
    // order's record says it still owes.
    CashierState stranded;
    stranded.appendOrderId = 3;
    stranded.appendModeActive = true;
    stranded.lines = { line(QStringLiteral("sent"), 4360), line(QStringLiteral("new"), 1180) };
    stranded.lines.first().submitted = true;
    stranded.loadedOrderPaymentStatus = QStringLiteral("paid");
    stranded.loadedOrderTotalMinor = 4360;
    stranded.loadedOrderCollectedMinor = 4360;
    // The order has nothing left to pay, 4360 - 4360 = 0, so the unsent dish at 1180 is all that
    // is due. Counting both lines would charge the sent dish twice.
    QTest::newRow("paid order, a dish unsent") << stranded << qint64(1180);
    stranded.loadedOrderPaymentStatus = QStringLiteral("partially_paid");
    stranded.loadedOrderCollectedMinor = 1000;
    // 4360 - 1000 = 3360 is open on the order, plus 1180 for the unsent dish, makes 4540.
    QTest::newRow("part-paid order, a dish unsent") << stranded << qint64(4540);

    CashierState draft;
    draft.lines = { line(QStringLiteral("a"), 1500), line(QStringLiteral("b"), 500) };
    draft.billAdjustmentMinor = 300;
    draft.promotionPreviewStatus = CashierPromotionPreviewStatus::valid;
    draft.promotionPreviewDiscountMinor = 200;
    draft.taxPriceMode = QStringLiteral("exclusive");
    draft.taxMinor = 170;
    // 1500 + 500 = 2000, less the adjustment of 300 and the preview discount of 200, plus 170 tax
    // on top, gives 1670.
    QTest::newRow("valid preview and exclusive tax") << draft << qint64(1670);
    draft.promotionPreviewStatus = CashierPromotionPreviewStatus::invalid;
    // The discount of 200 is still stored but no longer counts, because the preview is not valid:
    // 2000 - 300 + 170 = 1870.
    QTest::newRow("invalid preview") << draft << qint64(1870);
    draft.taxPriceMode = QStringLiteral("inclusive");
    // Inclusive tax is already part of the prices, so the 170 is not added: 2000 - 300 = 1700.
    QTest::newRow("inclusive tax") << draft << qint64(1700);
    draft.billAdjustmentMinor = 9000;
    QTest::newRow("discount above the ticket") << draft << qint64(0);
}

void TestCashierDomain::dueAmount()
{
    QFETCH(CashierState, state);
    QFETCH(qint64, due);
    QCOMPARE(state.dueMinor(), due);
}

void TestCashierDomain::benefitCountWithCoupon()
{
    CashierState s;
    TicketLine gift = line(QStringLiteral("g"), 500);
    gift.isGift = true;
    // The gift carries a discount as well, to show that it counts as one benefit and that its 100
    // stays out of the line discounts.
    gift.discountMinor = 100;
    TicketLine discounted = line(QStringLiteral("d"), 800);
    discounted.discountMinor = 100;
    s.lines = { gift, discounted, line(QStringLiteral("p"), 300) };
    s.billAdjustmentMinor = 50;
    s.memberCouponId = 3;
    s.promotionPreviewStatus = CashierPromotionPreviewStatus::loading;
    // One each for the gift, the discounted line, the bill adjustment and the coupon. The coupon
    // counts although its preview is still loading.
    QCOMPARE(s.benefitCount(), 4);
    QCOMPARE(s.lineDiscountMinor(), 100);
    QCOMPARE(s.giftMinor(), 500);
    QCOMPARE(s.subtotalMinor(), 1600);
    // 1600 less the gift's 500 and the line discount of 100. The bill adjustment of 50 is not
    // taken off at this stage.
    QCOMPARE(s.billableMinor(), 1000);

    s.promotionPreviewStatus = CashierPromotionPreviewStatus::valid;
    s.promotionPreviewCount = 2;
    s.promotionPreviewDiscountMinor = 70;
    // A valid preview brings its own count, which replaces the one for the coupon: gift, line and
    // adjustment make 3, plus 2 from the preview.
    QCOMPARE(s.benefitCount(), 5);
    // The gift's value is not part of the discount; it is reported by giftMinor() alone.
    QCOMPARE(s.discountMinor(), 100 + 50 + 70);

    CashierState codeOnly;
    codeOnly.promotionCode = QStringLiteral("X");
    // A code that has not been confirmed adds nothing to the count, yet hasBenefits() already
    // reports it. The two must not be used in place of each other.
    QCOMPARE(codeOnly.benefitCount(), 0);
    QVERIFY(codeOnly.hasBenefits());
}

void TestCashierDomain::canSubmitWithPromotionCode()
{
    CashierState s;
    s.catalogStatus = CatalogStatus::ready;
    s.lines = { line(QStringLiteral("a"), 100) };
    // No table is chosen here, and submitting is still allowed. The missing table is reported
    // separately by needsTable().
    QVERIFY(s.canSubmit());

    s.promotionCode = QStringLiteral("SAVE");
    // Once a code is entered, just a valid preview lets the ticket through, so a price that was
    // not confirmed cannot be submitted.
    for (auto status : { CashierPromotionPreviewStatus::stale,
             CashierPromotionPreviewStatus::invalid, CashierPromotionPreviewStatus::loading }) {
        s.promotionPreviewStatus = status;
        QVERIFY2(!s.canSubmit(), previewName(status));
    }
    s.promotionPreviewStatus = CashierPromotionPreviewStatus::valid;
    QVERIFY(s.canSubmit());
    // Both flags are needed to return to a ticket without a promotion: one removes the code, the
    // other sets the preview back to idle.
    s = s.copyWith({ .clearPromotionCode = true, .clearPromotionPreview = true });
    QVERIFY(s.canSubmit());

    s.catalogStatus = CatalogStatus::loading;
    QVERIFY(!s.canSubmit());
    s.catalogStatus = CatalogStatus::ready;
    s.submitting = true;
    QVERIFY(!s.canSubmit());
    s.submitting = false;

    // Appending to an order that no longer takes items.
    s.appendOrderId = 4;
    s.appendModeActive = true;
    s.loadedOrderStatus = QStringLiteral("completed");
    QVERIFY(!s.canSubmit());
    s.loadedOrderStatus = QStringLiteral("accepted");
    QVERIFY(s.canSubmit());
}

void TestCashierDomain::contextAndSettlementFacts()
{
    CashierState draft;
    draft.lines = { line(QStringLiteral("a"), 100) };
    QVERIFY(draft.needsTable());
    // Without a table the ticket is not ready for the kitchen either, so this becomes true after
    // table 5 is set below. From then on a dine-in draft has to be submitted before it can be
    // paid.
    QVERIFY(!draft.mustSubmitDineInBeforeCheckout());
    QVERIFY(!draft.canSettleFromTicket());
    draft.selectedTableId = 5;
    QVERIFY(draft.mustSubmitDineInBeforeCheckout());
    QVERIFY(!draft.canQuickSettleDraft());
    draft.orderType = QStringLiteral("takeaway");
    // Takeaway lifts the dine-in rule, so the unsent draft can be paid at once, though it still
    // cannot be split.
    QVERIFY(draft.canQuickSettleDraft());
    QVERIFY(draft.canSettleFromTicket());
    QVERIFY(!draft.canSplitFromTicket());

    CashierState paid;
    TicketLine submitted = line(QStringLiteral("submitted-1"), 100);
    submitted.submitted = true;
    paid.lines = { submitted };
    paid.appendOrderId = 9;
    paid.selectedTableId = 5;
    paid.selectedTableSessionId = 50;
    paid.loadedTableSessionPartyId = 6;
    paid.loadedOrderStatus = QStringLiteral("submitted");
    paid.loadedOrderPaymentStatus = QStringLiteral("paid");
    paid.loadedOrderKdsStatus = QStringLiteral("preparing");
    QVERIFY(paid.loadedOrderWaitingKds());
    // Payment alone does not finish the order: while the kitchen status is preparing it cannot be
    // completed, and served releases it below.
    QVERIFY(!paid.canCompleteAndClearLoadedOrder());
    paid.loadedOrderKdsStatus = QStringLiteral("served");
    QVERIFY(paid.canCompleteAndClearLoadedOrder());
    QVERIFY(paid.loadedOrderPriceLocked());
    QVERIFY(!paid.canMutateLoadedOrderPrice());
    QVERIFY(!paid.shouldSettleExistingOrder());
    // Being paid locks the order against additions, and with a session and a party present the
    // result is the same as in the "paid, party open" row of resolveContinuation_data().
    QCOMPARE(paid.orderContinuation(), OrderContinuation::newSameTable);

    // Appending: no table needed, nothing to settle from the ticket.
    paid.appendModeActive = true;
    paid.selectedTableId = 0;
    QVERIFY(!paid.needsTable());
    QVERIFY(!paid.canSettleFromTicket());
    // The payment status is still paid, but append mode lifts the price lock, since the ticket now
    // holds a new round.
    QVERIFY(!paid.loadedOrderPriceLocked());

    CashierState split;
    split.appendOrderId = 2;
    split.loadedBillId = 3;
    split.loadedBillTotalMinor = 1000;
    split.loadedBillPaidMinor = 400;
    split.loadedBillSplitMode = QStringLiteral("by_item");
    // 1000 - 400 leaves 600 open on a bill split by item, so the cashier is asked about the split.
    // The mode "equal" below does not raise that question, although the same amount is open.
    QVERIFY(split.shouldPromptSplitSettlement());
    QVERIFY(split.shouldSettleExistingOrder());
    QVERIFY(split.canSplitFromTicket());
    split.loadedBillSplitMode = QStringLiteral("equal");
    QVERIFY(!split.shouldPromptSplitSettlement());
}

void TestCashierDomain::memberLabels_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("expected");

    // The surrounding blanks are trimmed before counting. Up to 12 characters stay whole; from 13
    // on, an ellipsis and the last 8 remain.
    QTest::newRow("12 code points whole") << " 123456789012 "
                                          << "123456789012";
    QTest::newRow("13 code points shortened") << "1234567890123"
                                              << "…67890123";
    // Characters outside the basic plane count once each.
    QTest::newRow("12 wide characters whole")
        << QString::fromUtf8("😀😀😀😀😀😀😀😀😀😀😀😀") << QString::fromUtf8("😀😀😀😀😀😀😀😀😀😀😀😀");
    QTest::newRow("13 wide characters shortened")
        << QString::fromUtf8("A😀😀😀😀😀😀😀😀😀😀😀😀") << QString::fromUtf8("…😀😀😀😀😀😀😀😀");
}

void TestCashierDomain::memberLabels()
{
    QFETCH(QString, number);
    QFETCH(QString, expected);
    QCOMPARE(shortCashierMemberNumber(number), expected);

    CashierState s;
    s.memberNo = number;
    QCOMPARE(s.memberDisplayLabel(), expected);
    s.memberName = QStringLiteral("  Ana ");
    // A name, once trimmed, takes precedence over the number.
    QCOMPARE(s.memberDisplayLabel(), QStringLiteral("Ana"));

    s.memberCouponName = QStringLiteral(" Lunch ");
    s.memberCouponCode = QStringLiteral("L10");
    QCOMPARE(s.memberCouponDisplayLabel(), QStringLiteral("Lunch · L10"));
    s.memberCouponCode = QStringLiteral("Lunch");
    // When name and code are the same text it is shown once and not joined to itself with a dot.
    // With the name empty, as in the next check, the code stands alone.
    QCOMPARE(s.memberCouponDisplayLabel(), QStringLiteral("Lunch"));
    s.memberCouponName.clear();
    QCOMPARE(s.memberCouponDisplayLabel(), QStringLiteral("Lunch"));
}

void TestCashierDomain::catalogViews()
{
    CashierState s;
    // The second dish is copied from the first and then differs in every field the filters read,
    // so each check can tell the two apart.
    MenuItem noodles;
    noodles.id = QStringLiteral("i1-2-3");
    noodles.categoryId = QStringLiteral("c2");
    noodles.name = QStringLiteral("Beef Noodles");
    MenuItem tea = noodles;
    tea.id = QStringLiteral("i1-4-5");
    tea.categoryId = QStringLiteral("c4");
    tea.name = QStringLiteral("Tea");
    tea.searchCode = QStringLiteral("LT01");
    s.items = { noodles, tea };

    s.selectedCategoryId = QStringLiteral("__all__");
    s.menuSearchQuery = QStringLiteral(" lt ");
    // The all-categories key switches the category filter off. The query is trimmed and ignores
    // case, and it finds "lt" in the search code LT01, as neither dish name contains it.
    QCOMPARE(s.visibleItems(), QList<MenuItem> { tea });
    s.selectedCategoryId = QStringLiteral("c2");
    // Category and query must both match: "lt" finds the tea, which is in c4 and not in c2.
    // Clearing the query brings the noodles back.
    QVERIFY(s.visibleItems().isEmpty());
    s.menuSearchQuery.clear();
    QCOMPARE(s.visibleItems(), QList<MenuItem> { noodles });

    DiningTable a01;
    a01.id = QStringLiteral("t101");
    a01.name = QStringLiteral("A01");
    a01.areaName = QStringLiteral("Hall");
    DiningTable b01 = a01;
    b01.id = QStringLiteral("t201");
    b01.name = QStringLiteral("B01");
    b01.areaName = QStringLiteral("Patio");
    s.tables = { a01, b01 };
    s.tableSearchQuery = QStringLiteral("T20");
    // The search also covers the table id, again without regard to case: T20 occurs in t201 but in
    // neither name nor area.
    QCOMPARE(s.visibleTables(), QList<DiningTable> { b01 });
    s.tableSearchQuery = QStringLiteral("t");
    QCOMPARE(s.visibleTables().size(), 2);
    s.tableAreaFilter = QStringLiteral(" Hall ");
    // The query "t" is still set and matches both tables, so it is the trimmed area name that
    // leaves A01 alone.
    QCOMPARE(s.visibleTables(), QList<DiningTable> { a01 });
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file instead of a header.
QTEST_GUILESS_MAIN(TestCashierDomain)
#include "tst_cashier_domain.moc"
