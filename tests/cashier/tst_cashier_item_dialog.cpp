/*
 * Tests how a menu item's options and set components are chosen, priced, labelled and confirmed.
 * Small builders make the groups of lunchSet(), the item that the selection, text and on-screen
 * tests start from and then alter. In selection() a table row patches the item, replays taps on an
 * ItemSpecSelection and compares a one-line summary, the missing group and the unit price in minor
 * units. The badge, chip and picture tests call free functions with plain values. The last test
 * drives the QML dialog through a harness, from opening it to the configuration it returns, or to
 * none.
 */
#include "features/cashier/domain/ticket_line.h"
#include "features/cashier/presentation/item_spec_dialog_state.h"
#include "features/cashier/presentation/item_spec_selection.h"
#include "features/cashier/presentation/menu_badges.h"
#include "features/cashier/presentation/menu_picture.h"
#include "shared/presentation/pos_qml_harness.h"
#include "support/qcoro_test.h"

#include <QQuickItem>
#include <QtQml/QQmlExtensionPlugin>

// References the statically linked QML plugin, so that the linker keeps it and the QML engine can
// find the module's types at run time.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;
using namespace quorvale::test;

namespace {

SpecOption specOption(
    qint64 id, const char *name, qint64 delta = 0, bool isDefault = false, qint64 maxQuantity = 0)
{
    // The values fill the struct by position, so their order here has to follow the order of its
    // fields.
    return { id, QString::fromUtf8(name), delta, isDefault, maxQuantity };
}

SpecGroup specGroup(qint64 id, const char *name, const char *type, bool required, qint64 minSelect,
    qint64 maxSelect, QList<SpecOption> options)
{
    return { id, QString::fromUtf8(name), QString::fromLatin1(type), required, minSelect, maxSelect,
        options };
}

ComboOption comboOption(qint64 id, const char *name, qint64 delta = 0, bool isDefault = false,
    QList<SpecGroup> specGroups = {}, bool soldOut = false, double perSet = 1.0)
{
    // Filled field by field, so fields not named here keep their defaults.
    ComboOption option;
    option.id = id;
    // Derived from the option id to keep the two ids distinct: option 101 points at menu item
    // 1010. A mix-up of the two would then show in the expected results.
    option.componentMenuItemId = id * 10;
    option.name = QString::fromUtf8(name);
    option.priceDeltaMinor = delta;
    option.quantityPerSet = perSet;
    option.isDefault = isDefault;
    option.soldOut = soldOut;
    option.specGroups = specGroups;
    return option;
}

ComboGroup comboGroup(qint64 id, const char *name, const char *type, bool required,
    qint64 minSelect, qint64 maxSelect, QList<ComboOption> options)
{
    return { id, QString::fromUtf8(name), QString(), QString::fromLatin1(type), required, minSelect,
        maxSelect, options };
}

// A set of 10.00: a size (Large by default), up to two toppings (one flagged default but not
// required), chili spoons up to 3; two mains of three (the third by default, the first with a
// doneness of its own), and up to three drinks counted by quantity.
MenuItem lunchSet()
{
    MenuItem item;
    item.id = QStringLiteral("i1-40-4001");
    item.name = QStringLiteral("Lunch set");
    item.unitPriceMinor = 1000;
    // Size has a minimum of 0 but is flagged required, and the flag alone demands a choice.
    // Chili's group maximum of 0 sets no cap; its limit of 3 comes from the Spoon option itself.
    item.specGroups = {
        specGroup(1, "Size", "single", true, 0, 1,
            { specOption(11, "Regular"), specOption(12, "Large", 150, true) }),
        specGroup(2, "Toppings", "multiple", false, 0, 2,
            { specOption(21, "Egg", 100), specOption(22, "Beef", 300),
                specOption(23, "Greens", 50, true) }),
        specGroup(3, "Chili", "quantity", false, 0, 0, { specOption(31, "Spoon", 150, false, 3) }),
    };
    // Main is not flagged required, yet its minimum of 2 has the same effect. The defaults take
    // Chicken by its flag and then Steak, the first one left, to reach two. Drink has no minimum,
    // so it starts empty.
    item.comboGroups = {
        comboGroup(100, "Main", "multiple", false, 2, 0,
            { comboOption(101, "Steak", 0, false,
                  { specGroup(5, "Doneness", "single", true, 0, 1,
                      { specOption(51, "Medium"), specOption(52, "Well done") }) }),
                comboOption(102, "Fish"), comboOption(103, "Chicken", 0, true) }),
        comboGroup(200, "Drink", "quantity", false, 0, 3,
            { comboOption(201, "Cola", 200), comboOption(202, "Tea") }),
    };
    return item;
}

// The configuration as one line: options, then set choices with their components' options.
QString summary(const ItemSpecSelection &selection)
{
    // For the untouched lunch set this gives "12x1 | 101[51x1]x1 103x1": Large once, then Steak
    // with Medium, then Chicken. Entries stay in the order the selection returns them, so a change
    // of order fails a test too.
    QStringList parts;
    for (const TicketLineOption &option : selection.result())
        parts.append(QStringLiteral("%1x%2").arg(option.specOptionId).arg(option.quantity));
    // The bar is added even when a side is empty, so a dish without options reads "| 401x1" and an
    // id can't be taken for one of the other kind.
    parts.append(QStringLiteral("|"));
    for (const TicketComboSelection &choice : selection.comboResult()) {
        QStringList inner;
        for (const TicketLineOption &option : choice.options)
            inner.append(QStringLiteral("%1x%2").arg(option.specOptionId).arg(option.quantity));
        // The brackets appear only when the component has options of its own, as in 101[51x1]x1
        // against 103x1.
        parts.append(QStringLiteral("%1%2x%3")
                         .arg(choice.comboOptionId)
                         .arg(inner.isEmpty() ? QString() : u'[' + inner.join(u' ') + u']')
                         .arg(choice.quantity));
    }
    return parts.join(u' ');
}

// Scrolls the dialog's body until the item shows, as a person would, and taps it.
bool revealAndClick(PosQmlHarness &harness, const QString &name)
{
    QQuickItem *target = harness.item(name);
    QQuickItem *body = harness.item(QStringLiteral("item-spec-body"));
    // The scrolling body keeps its children in a separate content item. Positions have to be
    // measured against that one, because there they don't change with the current scroll offset.
    auto *content = body ? body->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!target || !content)
        return false;
    const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
    // The furthest the body can scroll. It is negative when the content is shorter than the view.
    const qreal room = body->property("contentHeight").toReal() - body->height();
    // Leaves 16 pixels above the target where possible. The inner max keeps the upper bound at 0
    // or more, since std::clamp is undefined when its upper bound is below the lower: content of
    // 300 in a view of 400 gives room -100, and contentY stays 0.
    body->setProperty("contentY", std::clamp(y - 16, 0.0, std::max(0.0, room)));
    return harness.click(name);
}

using ItemPatch = std::function<void(MenuItem &)>;
using Taps = std::function<void(ItemSpecSelection &)>;

} // namespace

// Test columns carry their values as meta types, so both function types are declared as such. The
// macro specialises a template and therefore stands outside the namespaces, ahead of the first
// addColumn that uses the types.
Q_DECLARE_METATYPE(ItemPatch)
Q_DECLARE_METATYPE(Taps)

class TestCashierItemDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots. Test mode sends the standard writable locations to
    // separate test directories, so a run leaves the user's own settings and data alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Qt Test pairs slots by name: selection_data() fills the table, then selection() runs once
    // for each row. Renaming one of a pair without the other breaks the link.
    void selection_data();
    void selection();
    void badgeLooks_data();
    void badgeLooks();
    void badgeTablesKnowEveryKey();
    void chips();
    void pictureAddress_data();
    void pictureAddress();
    void dialogStateTexts();
    void dialogOnScreen();
};

void TestCashierItemDialog::selection_data()
{
    // Column names and types must match the QFETCH lines in selection(). The rows wrap lambdas in
    // ItemPatch or Taps and write qint64(1150) for that reason: a bare lambda or an int would not
    // have the column's type.
    QTest::addColumn<ItemPatch>("patch");
    QTest::addColumn<Taps>("taps");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<qint64>("unit");

    const ItemPatch asIs = [](MenuItem &) {};
    const Taps none = [](ItemSpecSelection &) {};

    // Large adds 150 to 1000, giving 1150. Greens is flagged default but stays out, because its
    // group requires nothing.
    QTest::newRow("defaults: required groups only, default options first")
        << asIs << none << "12x1 | 101[51x1]x1 103x1"
        << "" << qint64(1150);
    // Nothing can be chosen in the added group, so its name is reported as missing while the rest
    // of the configuration and the price stay as they were.
    QTest::newRow("a required group without options never lets the dish through")
        << ItemPatch([](MenuItem &item) {
               item.specGroups.append(specGroup(4, "Sauce", "single", true, 0, 1, {}));
           })
        << none << "12x1 | 101[51x1]x1 103x1"
        << "Sauce" << qint64(1150);
    // Fries is flagged default and Salad is tapped, but both are sold out. Neither gets in, and
    // the group goes on being reported as missing.
    QTest::newRow("a required set group whose components are all sold out")
        << ItemPatch([](MenuItem &item) {
               item.comboGroups.append(comboGroup(300, "Side", "single", true, 0, 1,
                   { comboOption(301, "Fries", 0, true, {}, true),
                       comboOption(302, "Salad", 0, false, {}, true) }));
           })
        << Taps([](ItemSpecSelection &s) { s.selectCombo(300, 302); }) << "12x1 | 101[51x1]x1 103x1"
        << "Side" << qint64(1150);
    // Regular replaces Large, which takes the 150 off again. The second tap must not clear the
    // choice, or a required group would end up empty.
    QTest::newRow("single replaces, tapping the chosen one keeps it")
        << asIs << Taps([](ItemSpecSelection &s) {
               s.tapSpecOption(1, 11);
               s.tapSpecOption(1, 11);
           })
        << "11x1 | 101[51x1]x1 103x1"
        << "" << qint64(1000);
    // Egg and Beef fill the maximum of 2, so the first tap on Greens is refused. Removing Egg
    // makes room for the second one: 1000 + 150 + 300 + 50 = 1500.
    QTest::newRow("a third topping does not fit, deselecting frees a place")
        << asIs << Taps([](ItemSpecSelection &s) {
               s.tapSpecOption(2, 21);
               s.tapSpecOption(2, 22);
               s.tapSpecOption(2, 23);
               s.tapSpecOption(2, 21);
               s.tapSpecOption(2, 23);
           })
        << "12x1 22x1 23x1 | 101[51x1]x1 103x1"
        << "" << qint64(1500);
    // The fourth tap is refused at 3 and the step down leaves 2, so the price is 1150 + 2 × 150 =
    // 1450.
    QTest::newRow("chili stops at 3, minus at 1 removes it")
        << asIs << Taps([](ItemSpecSelection &s) {
               for (int i = 0; i < 4; ++i)
                   s.tapSpecOption(3, 31);
               s.stepSpecOption(3, 31, -1);
           })
        << "12x1 31x2 | 101[51x1]x1 103x1"
        << "" << qint64(1450);
    // Stepping up works on an option not chosen yet and starts it at 1. Stepping down from 1
    // removes the entry rather than leaving it with quantity 0.
    QTest::newRow("chili taken away entirely") << asIs << Taps([](ItemSpecSelection &s) {
        s.stepSpecOption(3, 31, 1);
        s.stepSpecOption(3, 31, -1);
    }) << "12x1 | 101[51x1]x1 103x1"
                                               << "" << qint64(1150);
    // The maximum of 3 counts quantities over the whole group. Two Colas and a Tea fill it, so the
    // next tap and the step up are both refused. Taking one Cola away lets the last step through:
    // one Cola and two Teas, 1150 + 200 = 1350.
    QTest::newRow("three drinks in all, by taps and by the stepper")
        << asIs << Taps([](ItemSpecSelection &s) {
               s.selectCombo(200, 201);
               s.selectCombo(200, 201);
               s.selectCombo(200, 202);
               s.selectCombo(200, 202);
               s.stepCombo(200, 202, 1);
               s.stepCombo(200, 201, -1);
               s.stepCombo(200, 202, 1);
           })
        << "12x1 | 101[51x1]x1 103x1 201x1 202x2"
        << "" << qint64(1350);
    QTest::newRow("a component keeps its choices while deselected")
        << asIs << Taps([](ItemSpecSelection &s) {
               s.selectComponentSpec(101, 5, 52);
               s.selectCombo(100, 101);
               // With Steak deselected only Chicken is left, one short of the minimum of 2. Well
               // done is still remembered for Steak, so it returns with the component on the next
               // tap.
               QCOMPARE(s.missingRequired(), QStringLiteral("Main"));
               QCOMPARE(s.componentSpecQuantity(101, 5, 52), 1);
               s.selectCombo(100, 101);
           })
        << "12x1 | 101[52x1]x1 103x1"
        << "" << qint64(1150);
    // Fish gets a group with a minimum of 2, and choosing it fills in only Lemon. Option groups
    // are prefilled with one choice, not up to the minimum as Main is, so the group stays short
    // and is named after its component.
    QTest::newRow("a chosen component's empty required group is named with it")
        << ItemPatch([](MenuItem &item) {
               item.comboGroups[0].options[1].specGroups = { specGroup(6, "Sauces", "multiple",
                   true, 2, 0, { specOption(61, "Lemon"), specOption(62, "Garlic") }) };
           })
        << Taps([](ItemSpecSelection &s) {
               s.selectCombo(100, 101);
               s.selectCombo(100, 102);
           })
        << "12x1 | 102[61x1]x1 103x1"
        << "Fish · Sauces" << qint64(1150);
    // The tap gives one Pepper, the first step a second, and the next step is refused at the
    // option's own limit of 2. Two at 25 bring 1150 to 1200.
    QTest::newRow("component options count in the price, a quantity option with its limit")
        << ItemPatch([](MenuItem &item) {
               item.comboGroups[0].options[0].specGroups.append(specGroup(7, "Extra", "quantity",
                   false, 0, 0, { specOption(71, "Pepper", 25, false, 2) }));
           })
        << Taps([](ItemSpecSelection &s) {
               s.selectComponentSpec(101, 7, 71);
               s.stepComponentSpec(101, 7, 71, 1);
               s.stepComponentSpec(101, 7, 71, 1);
           })
        << "12x1 | 101[51x1 71x2]x1 103x1"
        << "" << qint64(1200);
    // Without the Size group the Large surcharge is gone, which leaves 1000 + 2 × 150 + 200 =
    // 1500.
    QTest::newRow("dish at 10.00, +1.50 twice and a +2.00 component: 15.00") << ItemPatch(
        [](MenuItem &item) { item.specGroups.removeFirst(); }) << Taps([](ItemSpecSelection &s) {
        s.stepSpecOption(3, 31, 1);
        s.stepSpecOption(3, 31, 1);
        s.selectCombo(200, 201);
    }) << "31x2 | 101[51x1]x1 103x1 201x1"
                                                                             << "" << qint64(1500);
    // A component's surcharge is multiplied by its quantity per set: 301 × 0.5 = 150.5, rounded up
    // to 151. The component is chosen without a default flag, because its group is required and it
    // is the first one there.
    QTest::newRow("+3.01 at half a unit per set adds 1.51") << ItemPatch([](MenuItem &item) {
        item.specGroups.clear();
        item.comboGroups = { comboGroup(400, "Half", "single", true, 0, 1,
            { comboOption(401, "Half", 301, false, {}, false, 0.5) }) };
    }) << none << "| 401x1"
                                                            << "" << qint64(1151);
    // The same unknown type acts differently on the two sides. Square replaces Round in the dish,
    // while in the set Mayo and Ketchup are both taken and the second tap on Mayo removes it. The
    // maximum of 0 sets no cap on the set group.
    QTest::newRow("unknown types: one choice in the dish, toggles in a set") << ItemPatch(
        [](MenuItem &item) {
            item.specGroups = { specGroup(8, "Plate", "bowl", false, 0, 0,
                { specOption(81, "Round"), specOption(82, "Square") }) };
            item.comboGroups = { comboGroup(500, "Dips", "bowl", false, 0, 0,
                { comboOption(501, "Mayo"), comboOption(502, "Ketchup") }) };
        }) << Taps([](ItemSpecSelection &s) {
        s.tapSpecOption(8, 81);
        s.tapSpecOption(8, 82);
        s.selectCombo(500, 501);
        s.selectCombo(500, 502);
        s.selectCombo(500, 501);
    }) << "82x1 | 502x1"
                                                                             << "" << qint64(1000);
    // Neither a tap nor a step gets the sold-out Cola in. The other taps name a group the dish
    // lacks, an option the group lacks and a group that Fish lacks, and the result is that of the
    // defaults.
    QTest::newRow("a sold-out component is never chosen, ids the dish lacks change nothing")
        << ItemPatch([](MenuItem &item) { item.comboGroups[1].options[0].soldOut = true; })
        << Taps([](ItemSpecSelection &s) {
               s.selectCombo(200, 201);
               s.stepCombo(200, 201, 1);
               s.tapSpecOption(9, 91);
               s.selectCombo(100, 999);
               s.selectComponentSpec(102, 5, 51);
           })
        << "12x1 | 101[51x1]x1 103x1"
        << "" << qint64(1150);
}

void TestCashierItemDialog::selection()
{
    QFETCH(ItemPatch, patch);
    QFETCH(Taps, taps);
    QFETCH(QString, expected);
    QFETCH(QString, missing);
    QFETCH(qint64, unit);

    // A fresh item for each row keeps patches from leaking into the next. The patch has to run
    // before the selection is built, because the defaults are chosen at construction.
    MenuItem item = lunchSet();
    patch(item);
    ItemSpecSelection selection(item);
    taps(selection);
    QCOMPARE(summary(selection), expected);
    QCOMPARE(selection.missingRequired(), missing);
    QCOMPARE(selection.unitMinor(), unit);

    // The price is that of the ticket line the configuration makes.
    const TicketLine line = pendingTicketLine(item, selection.configuration());
    // Two calculations are held together here: if the dialog's price and the ticket line's ever
    // differ, the customer would see one amount and be charged another.
    QCOMPARE(line.unitWithOptionsMinor(), unit);
}

void TestCashierItemDialog::badgeLooks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("emoji");
    QTest::addColumn<QColor>("foreground");
    QTest::addColumn<QColor>("background");

    const QColor fire("#F97316");
    const QColor fireFill("#FFF7ED");
    QColor custom("#1A2B3C");
    QColor customFill = custom;
    // QColor compares its stored components exactly, so the expected fill is made by setting the
    // alpha, not by writing out a rounded colour.
    customFill.setAlphaF(0.10f);
    QTest::newRow("milk with blanks around") << "allergen"
                                             << " milk "
                                             << ""
                                             << "🥛" << QColor("#2563EB") << QColor("#EFF6FF");
    // Keys are trimmed but compared with their case. An allergen key that isn't known gets the
    // warning look.
    QTest::newRow("Milk is not milk") << "allergen"
                                      << "Milk"
                                      << ""
                                      << "⚠️" << QColor("#F97316") << QColor("#FFF7ED");
    QTest::newRow("soybeans") << "allergen"
                              << "soybeans"
                              << ""
                              << "\U0001FAD8" << QColor("#16A34A") << QColor("#ECFDF5");
    QTest::newRow("fire in its own colours") << "tag"
                                             << "fire"
                                             << ""
                                             << "🔥" << fire << fireFill;
    // Key and colour are both trimmed, and hex digits may be in either case. A custom colour
    // becomes the foreground and, at a tenth of its opacity, the background.
    QTest::newRow("fire in a custom colour") << "tag"
                                             << " fire "
                                             << " #1a2B3c "
                                             << "🔥" << custom << customFill;
    QTest::newRow("no hash") << "tag"
                             << "fire"
                             << "1A2B3C"
                             << "🔥" << fire << fireFill;
    // QColor itself would accept this form, the eight digits and the colour name below. Only a
    // hash with six digits counts as a custom colour; otherwise the key's own colours stay.
    QTest::newRow("three digits") << "tag"
                                  << "fire"
                                  << "#123"
                                  << "🔥" << fire << fireFill;
    QTest::newRow("eight digits") << "tag"
                                  << "fire"
                                  << "#1A2B3C4D"
                                  << "🔥" << fire << fireFill;
    QTest::newRow("a colour name") << "tag"
                                   << "fire"
                                   << "red"
                                   << "🔥" << fire << fireFill;
    QTest::newRow("very spicy") << "tag"
                                << "very_spicy"
                                << ""
                                << "🌶️🔥" << QColor("#B91C1C") << QColor("#FEF2F2");
    QTest::newRow("unknown key looks like a tag")
        << "tag"
        << "sparkles"
        << ""
        << "🏷️" << QColor("#4080FF") << QColor("#ECF5FF");
    // The key and the colour are judged apart: an unknown key falls back to the tag emoji, yet a
    // valid colour still applies.
    QTest::newRow("unknown key in a custom colour") << "tag"
                                                    << ""
                                                    << "#1A2B3C"
                                                    << "🏷️" << custom << customFill;
}

void TestCashierItemDialog::badgeLooks()
{
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(QString, color);
    QFETCH(QString, emoji);
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);

    const MenuBadgeVisual visual = kind == u"tag" ? tagVisual(key, color) : allergenVisual(key);
    QCOMPARE(visual.emoji, emoji);
    QCOMPARE(visual.foreground, foreground);
    QCOMPARE(visual.background, background);
}

void TestCashierItemDialog::badgeTablesKnowEveryKey()
{
    // An unlisted code yields the fallback look. A listed code that looks just like it has dropped
    // out of the table, and QVERIFY2 prints which one.
    const MenuBadgeVisual warning = allergenVisual(QStringLiteral("none"));
    for (const char *code : { "gluten", "crustaceans", "eggs", "fish", "peanuts", "soybeans",
             "milk", "nuts", "celery", "mustard", "sesame", "sulphites", "lupin", "molluscs" })
        QVERIFY2(allergenVisual(QString::fromLatin1(code)) != warning, code);
    const MenuBadgeVisual tag = tagVisual(QStringLiteral("tag"), {});
    for (const char *key : { "star", "trophy", "new", "fire", "clock", "cocktail", "food", "leaf",
             "vegan", "halal", "wheat", "low_sugar", "healthy", "chili", "very_spicy", "honey",
             "dessert", "drink", "burger", "price" })
        QVERIFY2(tagVisual(QString::fromLatin1(key), {}) != tag, key);
}

void TestCashierItemDialog::chips()
{
    const MenuBadgeChip tagChip
        = buildMenuTagChip({ QStringLiteral("Spicy"), QStringLiteral("#D64545"), "chili" });
    QCOMPARE(tagChip.emoji, QStringLiteral("🌶️"));
    QCOMPARE(tagChip.label, QStringLiteral("Spicy"));
    QCOMPARE(tagChip.labelColor, QColor("#D64545"));
    // Alpha is stored with limited precision, so the outline is checked to be near 0.22, not equal
    // to it.
    QVERIFY(qAbs(tagChip.outline.alphaF() - 0.22) < 0.005);

    MenuItemAllergen peanut { QStringLiteral("Peanut"), QStringLiteral("trace"),
        QStringLiteral("peanuts"), QStringLiteral("shared fryer") };
    MenuBadgeChip chip = buildMenuAllergenChip(peanut, QStringLiteral("en"));
    QCOMPARE(chip.label, QStringLiteral("Peanut · Trace amount"));
    // The separator is the full-width colon in English too. It is left out together with an empty
    // note, as the second chip shows.
    QCOMPARE(chip.tooltip, QStringLiteral("Trace amount：shared fryer"));
    QCOMPARE(chip.emoji, QStringLiteral("🥜"));

    // An empty presence type counts as "contains", here in the Chinese wording.
    peanut.presenceType.clear();
    peanut.note.clear();
    chip = buildMenuAllergenChip(peanut, QStringLiteral("zh-CN"));
    QCOMPARE(chip.label, QStringLiteral("Peanut · 含有"));
    QCOMPARE(chip.tooltip, QStringLiteral("含有"));
    QCOMPARE(menuAllergenPresenceLabel("en", "may_contain"), QStringLiteral("May contain"));
    // "unknown" is a value with its own label. Text that isn't recognised, such as "Trace" with a
    // capital, falls back to "Contains", the stronger statement.
    QCOMPARE(menuAllergenPresenceLabel("en", "unknown"), QStringLiteral("Unknown"));
    QCOMPARE(menuAllergenPresenceLabel("en", "Trace"), QStringLiteral("Contains"));
}

void TestCashierItemDialog::pictureAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    // Only http and https addresses with a host come through, after trimming. An address that
    // starts with two slashes gets https. Everything else, local files and the program's own
    // resources included, gives an empty URL.
    QTest::newRow("http") << "http://127.0.0.1:8080/demo/menu/rice.png"
                          << "http://127.0.0.1:8080/demo/menu/rice.png";
    QTest::newRow("https, any case") << " HTTPS://cdn.example/a.png "
                                     << "https://cdn.example/a.png";
    QTest::newRow("protocol-relative") << "//cdn.example/a.png"
                                       << "https://cdn.example/a.png";
    QTest::newRow("a file of the terminal") << "file:///etc/passwd"
                                            << "";
    QTest::newRow("the program's own resources") << "qrc:/assets/menu/rice.png"
                                                 << "";
    QTest::newRow("inline data") << "data:image/png;base64,iVBORw0KGgo="
                                 << "";
    QTest::newRow("a bare path") << "/var/lib/pos/pictures/a.png"
                                 << "";
    QTest::newRow("no host") << "http:///a.png"
                             << "";
    QTest::newRow("another scheme") << "ftp://cdn.example/a.png"
                                    << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCashierItemDialog::pictureAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(menuPictureUrl(address).toString(), expected);
}

void TestCashierItemDialog::dialogStateTexts()
{
    MenuItem item = lunchSet();
    // Two edge cases are set up before the state is built: a picture address that is refused, and
    // a drink without a name.
    item.comboGroups[0].options[0].imageUrl = QStringLiteral("file:///etc/passwd");
    item.comboGroups[1].options[1].name.clear();
    ItemSpecDialogState state(item, QStringLiteral("EUR"), QStringLiteral("en"));
    const QVariantList groups = state.specGroups();
    QCOMPARE(groups.at(0).toMap().value("note").toString(), QStringLiteral("Required"));
    QCOMPARE(groups.at(1).toMap().value("note").toString(), QStringLiteral("Up to 2 options"));
    // Chili has no group maximum and is not required, so there is nothing to note. Its limit of 3
    // belongs to the option.
    QCOMPARE(groups.at(2).toMap().value("note").toString(), QString());
    const QVariantList sizes = groups.at(0).toMap().value("options").toList();
    QCOMPARE(sizes.at(0).toMap().value("label").toString(), QStringLiteral("Regular"));
    QCOMPARE(sizes.at(1).toMap().value("label").toString(), QStringLiteral("Large +€1.50"));

    const QVariantList tiles = state.comboGroups().at(0).toMap().value("tiles").toList();
    const QVariantMap steak = tiles.at(0).toMap();
    QCOMPARE(steak.value("picture").toUrl(), QUrl());
    // Without a usable picture the tile shows the first letter of the name, or a question mark
    // when the name is empty, as for the second drink.
    QCOMPARE(steak.value("placeholder").toString(), QStringLiteral("S"));
    QCOMPARE(steak.value("componentGroups").toList().size(), 1);
    QCOMPARE(tiles.at(1).toMap().value("componentGroups").toList().size(), 0);
    const QVariantList drinks = state.comboGroups().at(1).toMap().value("tiles").toList();
    QCOMPARE(drinks.at(0).toMap().value("priceText").toString(), QStringLiteral("+€2.00"));
    QCOMPARE(drinks.at(1).toMap().value("placeholder").toString(), QStringLiteral("?"));
    QCOMPARE(drinks.at(1).toMap().value("priceText").toString(), QString());

    // A stepper only for a chosen option of a quantity group.
    state.selectCombo(200, 201);
    // The groups are read again because the lists fetched earlier are copies from before the tap.
    // Cola is now chosen in a quantity group, so it gets a stepper.
    QVERIFY(state.comboGroups()
                .at(1)
                .toMap()
                .value("tiles")
                .toList()
                .at(0)
                .toMap()
                .value("showStepper")
                .toBool());
    // Steak is chosen by default, but its group is of type "multiple", so no stepper shows.
    QVERIFY(!tiles.at(0).toMap().value("showStepper").toBool());
    // Large and the Cola just chosen: 1000 + 150 + 200.
    QCOMPARE(state.priceText(), QStringLiteral("€13.50"));

    // A negative difference keeps its own sign.
    item.comboGroups[1].options[0].priceDeltaMinor = -50;
    ItemSpecDialogState cheaper(item, QStringLiteral("EUR"), QStringLiteral("en"));
    QCOMPARE(cheaper.comboGroups()
                 .at(1)
                 .toMap()
                 .value("tiles")
                 .toList()
                 .at(0)
                 .toMap()
                 .value("priceText")
                 .toString(),
        QStringLiteral("-€0.50"));
}

void TestCashierItemDialog::dialogOnScreen()
{
    PosQmlHarness harness(QSize(800, 600));
    QVERIFY(harness.isReady());
    MenuItem item = lunchSet();
    // Fish joins Chicken as a default main, with a sauce of its own chosen by default.
    item.comboGroups[0].options[1].isDefault = true;
    item.comboGroups[0].options[1].specGroups = { specGroup(
        6, "Sauce", "single", true, 0, 1, { specOption(61, "Lemon"), specOption(62, "Garlic") }) };
    item.tags = { { QStringLiteral("Chef's pick"), QStringLiteral("#2F6FDE"), "star" } };
    item.allergens = { { QStringLiteral("Gluten"), QStringLiteral("contains"),
        QStringLiteral("gluten"), QString() } };
    // A required group of two choices, of which the default gives one.
    item.specGroups.append(specGroup(4, "Spice level", "multiple", true, 2, 0,
        { specOption(41, "Mild"), specOption(42, "Hot") }));

    // The dialog call is a coroutine that finishes only when the dialog closes. It is started
    // without waiting, so that the test can go on to operate the dialog.
    auto pending = startTask(
        showItemSpecDialog(harness.anchor(), item, QStringLiteral("EUR"), QStringLiteral("en")));
    QTRY_VERIFY(harness.isOpen("item-spec-dialog"));
    QCOMPARE(
        harness.item("item-spec-price")->property("text").toString(), QStringLiteral("€11.50"));
    QQuickItem *confirm = harness.item("item-spec-confirm");
    // Only Mild is prefilled in a group that needs two, so the button is disabled and names the
    // group to complete.
    QVERIFY(!confirm->isEnabled());
    QCOMPARE(confirm->property("text").toString(), QStringLiteral("Choose \"Spice level\""));

    // Option names end in the group id and the option id. The window is only 600 pixels high, so
    // the option is scrolled into view before the tap.
    QVERIFY(revealAndClick(harness, "item-spec-option-4-42"));
    QTRY_VERIFY(confirm->isEnabled());
    QCOMPARE(confirm->property("text").toString(), QStringLiteral("Add to ticket"));
    QVERIFY(revealAndClick(harness, "item-spec-option-3-31"));
    // One chili spoon adds 150 to 1150. The QTRY form keeps the event loop running until the text
    // has caught up with the tap.
    QTRY_COMPARE(
        harness.item("item-spec-price")->property("text").toString(), QStringLiteral("€13.00"));
    QVERIFY(harness.click("item-spec-confirm"));
    QTRY_VERIFY(pending->done());
    QVERIFY(pending->value->has_value());
    // The first star takes the finished task's result, the second the configuration inside it.
    // Both checks above have to pass first, because a dismissed dialog leaves the inner value
    // empty.
    const ItemConfiguration configuration = **pending->value;
    QCOMPARE(configuration.options.size(), 4);
    // Options come in the order of the dish's groups, not of the taps: Hot was tapped before the
    // chili, yet the result is 12, 31, 41, 42.
    QCOMPARE(configuration.options.at(1).specOptionId, 31);
    QCOMPARE(configuration.options.at(2).specOptionId, 41);
    QCOMPARE(configuration.options.at(3).specOptionId, 42);
    QCOMPARE(configuration.comboSelections.size(), 2);
    QCOMPARE(configuration.comboSelections.at(0).comboOptionId, 102);
    QCOMPARE(configuration.comboSelections.at(0).options.first().specOptionId, 61);

    // A tap outside the dialog gives nothing.
    auto dismissed = startTask(
        showItemSpecDialog(harness.anchor(), item, QStringLiteral("EUR"), QStringLiteral("en")));
    QTRY_VERIFY(harness.isOpen("item-spec-dialog"));
    // A point close to the window's corner, outside the dialog. The task must still finish, only
    // without a configuration.
    harness.clickAt(QPointF(4, 4));
    QTRY_VERIFY(dismissed->done());
    QVERIFY(!dismissed->value->has_value());
    POS_VERIFY_NO_WARNINGS();
}

// Provides main() with a Qt application object, which the QML scene needs. The moc include after
// it is required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestCashierItemDialog)
#include "tst_cashier_item_dialog.moc"
