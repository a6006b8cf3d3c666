/*
 * Tests how server answers in JSON become the cashier's tables, catalog, ticket lines and loaded
 * order facts, and how ticket lines become a request again. The describe functions turn mapped
 * records back into JSON, and difference() compares that JSON with what a fixture file expects.
 * The fixture test finds its files on disk, runs the mapping their folder stands for, and accepts
 * either the expected result or the expected error path. The remaining tests build their input in
 * code and pin smaller rules: labels, translated names, quantity limits, payload keys and number
 * overflow.
 */
#include "features/cashier/data/cashier_loaded_bill_facts.h"
#include "features/cashier/data/cashier_mapping_error.h"
#include "features/cashier/data/cashier_order_mapper.h"
#include "features/cashier/data/catalog_mapping.h"
#include "features/cashier/data/pos_display_order_label.h"
#include "features/cashier/data/table_mapping.h"

#include "pos_tests_source_dir.h"
#include "shared/i18n/pos_locale.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace quorvale;

namespace {

// Every field of the mapped records as JSON, so that fixtures can state what they expect.
QJsonValue date(const std::optional<QDateTime> &value)
{
    // An absent time becomes JSON null. A present one is written in UTC with milliseconds, so one
    // instant has one spelling whatever offset the record carried, and a fixture has to spell it
    // that way too.
    return value ? QJsonValue(value->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
}

// An empty optional becomes null, so a fixture can tell "no value" from an empty text or a zero.
template <class T>
QJsonValue optional(const std::optional<T> &value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

// Keeps the order of the list, which matters because difference() compares arrays by position. The
// describe argument may be a function or a lambda, as long as its result converts to a JSON value.
template <class T, class F>
QJsonArray listOf(const QList<T> &items, F describe)
{
    QJsonArray out;
    for (const T &item : items)
        out.append(describe(item));
    return out;
}

// The keys here and in the describe functions below are the names a fixture uses under "expect". A
// renamed key makes each fixture that names it fail with "not in the result", and a field left out
// here cannot be checked by any fixture.
QJsonObject describeSummary(const DiningTableOrderSummary &s)
{
    return {{"id", s.id}, {"label", s.label}, {"paymentStatus", s.paymentStatus},
            {"kdsRequired", s.kdsRequired}, {"kdsPending", s.kdsPending},
            {"acceptanceMode", s.acceptanceMode}, {"submittedAt", date(s.submittedAt)},
            {"totalMinor", s.totalMinor}, {"currency", s.currency}};
}

QJsonObject describeTable(const DiningTable &t)
{
    // A default QJsonValue is null, so a table without a billing summary shows null and not an
    // object full of zeros.
    QJsonValue billing;
    if (t.billingSummary) {
        billing = QJsonObject{{"totalMinor", t.billingSummary->totalMinor},
                              {"paidMinor", t.billingSummary->paidMinor},
                              {"dueMinor", t.billingSummary->dueMinor},
                              {"currency", t.billingSummary->currency}};
    }
    return {{"id", t.id}, {"areaName", t.areaName}, {"name", t.name},
            {"statusLabel", t.statusLabel}, {"guestCount", t.guestCount},
            {"capacity", t.capacity}, {"areaId", t.areaId}, {"tableId", t.tableId},
            {"sessionId", t.sessionId}, {"openedAt", date(t.openedAt)},
            {"openOrderCount", t.openOrderCount}, {"openBillCount", t.openBillCount},
            {"operationalState", t.operationalState},
            {"pendingAcceptanceCount", t.pendingAcceptanceCount},
            {"oldestPendingAt", date(t.oldestPendingAt)},
            {"orderSummaries", listOf(t.orderSummaries, describeSummary)},
            {"billingSummary", billing}, {"occupied", t.occupied}};
}

// Serves both the groups of a dish and those of a combo component, so both have the same shape in
// a fixture.
QJsonObject describeSpecGroup(const SpecGroup &g)
{
    return {{"id", g.id}, {"name", g.name}, {"selectionType", g.selectionType},
            {"required", g.required}, {"minSelect", g.minSelect}, {"maxSelect", g.maxSelect},
            {"options", listOf(g.options, [](const SpecOption &o) {
                 return QJsonObject{{"id", o.id}, {"name", o.name},
                                    {"priceDeltaMinor", o.priceDeltaMinor},
                                    {"isDefault", o.isDefault}, {"maxQuantity", o.maxQuantity}};
             })}};
}

// Goes one level deeper than a spec group: each combo option lists its own spec groups, giving
// paths such as comboGroups[0].options[1].specGroups[0].
QJsonObject describeComboGroup(const ComboGroup &g)
{
    return {{"id", g.id}, {"name", g.name}, {"description", g.description},
            {"selectionType", g.selectionType}, {"required", g.required},
            {"minSelect", g.minSelect}, {"maxSelect", g.maxSelect},
            {"options", listOf(g.options, [](const ComboOption &o) {
                 return QJsonObject{{"id", o.id}, {"componentMenuItemId", o.componentMenuItemId},
                                    {"name", o.name}, {"description", o.description},
                                    {"priceDeltaMinor", o.priceDeltaMinor},
                                    {"quantityPerSet", o.quantityPerSet},
                                    {"imageUrl", o.imageUrl}, {"isDefault", o.isDefault},
                                    {"soldOut", o.soldOut},
                                    {"specGroups", listOf(o.specGroups, describeSpecGroup)}};
             })}};
}

QJsonObject describeItem(const MenuItem &i)
{
    return {{"id", i.id}, {"categoryId", i.categoryId}, {"name", i.name},
            {"unitPriceMinor", i.unitPriceMinor}, {"searchCode", i.searchCode},
            {"productionName", i.productionName}, {"imageUrl", i.imageUrl},
            {"menuId", i.menuId}, {"menuCategoryId", i.menuCategoryId},
            {"menuItemId", i.menuItemId}, {"salesProofMode", i.salesProofMode},
            {"salesProofQuantity", i.salesProofQuantity}, {"soldOut", i.soldOut},
            {"soldOutMode", i.soldOutMode}, {"soldOutUntil", date(i.soldOutUntil)},
            {"tags", listOf(i.tags, [](const MenuItemTag &t) {
                 return QJsonObject{{"name", t.name}, {"color", t.color}, {"iconKey", t.iconKey}};
             })},
            {"allergens", listOf(i.allergens, [](const MenuItemAllergen &a) {
                 return QJsonObject{{"name", a.name}, {"presenceType", a.presenceType},
                                    {"allergenCode", a.allergenCode}, {"note", a.note}};
             })},
            {"specGroups", listOf(i.specGroups, describeSpecGroup)},
            {"comboGroups", listOf(i.comboGroups, describeComboGroup)}};
}

// Shared by the options of a line and the options inside a combo selection.
QJsonObject describeOption(const TicketLineOption &o)
{
    return {{"specGroupId", o.specGroupId}, {"specOptionId", o.specOptionId}, {"name", o.name},
            {"priceDeltaMinor", o.priceDeltaMinor}, {"quantity", o.quantity}};
}

// specText, note and serverTotalMinor are optional and show as null when unset; the other fields
// are always written with their value, even when that is a default.
QJsonObject describeLine(const TicketLine &l)
{
    return {{"id", l.id}, {"name", l.name}, {"quantity", l.quantity},
            {"unitPriceMinor", l.unitPriceMinor}, {"menuId", l.menuId},
            {"categoryId", l.categoryId}, {"menuItemId", l.menuItemId},
            {"orderItemId", l.orderItemId}, {"giftAdjustmentId", l.giftAdjustmentId},
            {"discountAdjustmentId", l.discountAdjustmentId}, {"discountMinor", l.discountMinor},
            {"discountReason", l.discountReason}, {"specText", optional(l.specText)},
            {"note", optional(l.note)}, {"isGift", l.isGift},
            {"giftReasonCode", l.giftReasonCode}, {"giftReason", l.giftReason},
            {"submitted", l.submitted}, {"serverTotalMinor", optional(l.serverTotalMinor)},
            {"options", listOf(l.options, describeOption)},
            {"comboSelections", listOf(l.comboSelections, [](const TicketComboSelection &c) {
                 return QJsonObject{{"comboGroupId", c.comboGroupId},
                                    {"comboOptionId", c.comboOptionId},
                                    {"menuItemId", c.menuItemId}, {"groupName", c.groupName},
                                    {"name", c.name}, {"unitPriceMinor", c.unitPriceMinor},
                                    {"quantityPerSet", c.quantityPerSet},
                                    {"quantity", c.quantity},
                                    {"options", listOf(c.options, describeOption)}};
             })}};
}

// JSON object keys are text, so the facts of item 42 stand under the key "42". A fixture can name
// just the items it cares about, because difference() passes over keys it is not asked for.
QJsonObject describeFacts(const LoadedOrderBenefitFacts &f)
{
    QJsonObject items;
    for (auto it = f.itemFacts.cbegin(); it != f.itemFacts.cend(); ++it) {
        const LoadedOrderItemBenefitFact &fact = it.value();
        items.insert(QString::number(it.key()),
                     QJsonObject{{"giftAdjustmentId", fact.giftAdjustmentId},
                                 {"giftAmountMinor", fact.giftAmountMinor},
                                 {"giftReason", fact.giftReason},
                                 {"discountAdjustmentId", fact.discountAdjustmentId},
                                 {"discountAmountMinor", fact.discountAmountMinor},
                                 {"discountReason", fact.discountReason}});
    }
    // The ids form an array, so unlike the item facts they must match completely: same count, same
    // order.
    QJsonArray ids;
    for (qint64 id : f.orderAdjustmentIds)
        ids.append(id);
    return {{"itemFacts", items}, {"orderAdjustmentIds", ids},
            {"orderDiscountMinor", f.orderDiscountMinor}, {"orderDiscountType", f.orderDiscountType},
            {"orderDiscountRateBasisPoints", f.orderDiscountRateBasisPoints},
            {"orderDiscountReason", f.orderDiscountReason}, {"promotionCode", f.promotionCode},
            {"promotionDiscountMinor", f.promotionDiscountMinor},
            {"promotionLabel", f.promotionLabel}, {"promotionCount", f.promotionCount},
            {"memberCouponId", f.memberCouponId}, {"memberCouponLabel", f.memberCouponLabel},
            {"memberCouponCode", f.memberCouponCode},
            {"couponDiscountMinor", f.couponDiscountMinor}};
}

// Nests the same benefit facts that the fixture test also maps on their own under "facts", so a
// fixture can check them by either route.
QJsonObject describeContext(const LoadedOrderContext &c)
{
    return {{"orderType", c.orderType}, {"tableCode", c.tableCode}, {"tableId", c.tableId},
            {"tableSessionId", c.tableSessionId}, {"tableSessionPartyId", c.tableSessionPartyId},
            {"status", c.status}, {"paymentStatus", c.paymentStatus}, {"kdsStatus", c.kdsStatus},
            {"billId", c.billId}, {"billSplitMode", c.billSplitMode},
            {"billTotalMinor", c.billTotalMinor}, {"billPaidMinor", c.billPaidMinor},
            {"membershipId", c.membershipId}, {"memberNo", c.memberNo},
            {"memberName", c.memberName}, {"memberTierCode", c.memberTierCode},
            {"memberPointsBalance", c.memberPointsBalance},
            {"memberBindingSource", c.memberBindingSource},
            {"benefitFacts", describeFacts(c.benefitFacts)}};
}

// Every key the fixture names must match; lists must match in length and element by element.
// Returns the first difference, or nothing.
QString difference(const QJsonValue &expected, const QJsonValue &actual, const QString &at)
{
    // QJsonDocument takes only an object or an array at the top, so the value is wrapped in an
    // array and the two brackets are cut off again: 5 becomes [5] and then 5.
    const auto show = [](const QJsonValue &v) {
        return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))
            .mid(1)
            .chopped(1);
    };
    if (expected.isObject()) {
        // toObject() on any other type gives an empty object, so without this check an expected {}
        // would match a number or null.
        if (!actual.isObject())
            return at + QStringLiteral(": expected an object, got ") + show(actual);
        const QJsonObject e = expected.toObject();
        const QJsonObject a = actual.toObject();
        for (auto it = e.begin(); it != e.end(); ++it) {
            // value() gives Undefined for a missing key. Asking first lets the message say that
            // the key is missing, with its path, for example "result.items[0].soldOut: not in the
            // result".
            if (!a.contains(it.key()))
                return at + u'.' + it.key() + QStringLiteral(": not in the result");
            const QString diff = difference(it.value(), a.value(it.key()), at + u'.' + it.key());
            if (!diff.isEmpty())
                return diff;
        }
        return {};
    }
    if (expected.isArray()) {
        const QJsonArray e = expected.toArray();
        const QJsonArray a = actual.toArray();
        // The type is tested as well as the size, because toArray() on something else gives an
        // empty array and an expected [] would then match null. A length mismatch is reported
        // before any element is compared.
        if (!actual.isArray() || e.size() != a.size())
            return at + QStringLiteral(": expected %1 entries, got ").arg(e.size()) + show(actual);
        for (qsizetype i = 0; i < e.size(); ++i) {
            const QString diff = difference(e.at(i), a.at(i), at + QStringLiteral("[%1]").arg(i));
            if (!diff.isEmpty())
                return diff;
        }
        return {};
    }
    // Scalars must agree in type and value: the text "1" is not the number 1, and null is not 0.
    // An Undefined expectation ends up here as well and differs from every real value.
    if (expected != actual)
        return at + QStringLiteral(": expected ") + show(expected) + QStringLiteral(", got ")
            + show(actual);
    // An empty text means no difference; callers test for it with isEmpty().
    return {};
}

// Text that does not parse gives an empty object and no error, so the literals passed in must be
// valid JSON for their tests to mean anything.
QJsonObject object(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data is not a
// test itself: it fills the rows for the slot of the same name, which then runs once per row.
class TestCashierData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void displayOrderLabel_data();
    void displayOrderLabel();

    // Fixture folders: tables, catalog and orders answers with what their mapping gives.
    void mappingFixtures_data();
    void mappingFixtures();

    void allCategoryLabel_data();
    void allCategoryLabel();
    void allCategoryLabelInEveryLanguage();
    void localizeLines();
    void orderQuantity_data();
    void orderQuantity();
    void orderDecimal_data();
    void orderDecimal();
    void linePayload();
    void priceLineForAdjustment();
    void hugeNumbersAreErrors();
};

// Runs once before the other slots. Qt reads a time without an offset as local time, so on a
// machine in another zone such a time would shift by hours once date() turns it into UTC.
void TestCashierData::initTestCase()
{
    // Fixture times are compared in UTC; local time must not move them.
    qputenv("TZ", "UTC");
}

// The rows fix the order of choice: the display fields, then order_no, then the fallback, then a
// fixed word. A hash followed only by digits is refused and the search goes on, so "#12" and "#7"
// are passed over and "T-4" wins. Blanks around a chosen text are trimmed, and a blank text counts
// as missing.
void TestCashierData::displayOrderLabel_data()
{
    QTest::addColumn<QByteArray>("order");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("expected");

    QTest::newRow("display text first") << QByteArray(R"({"display_number_text":" A12 ","display_number":"B3","order_no":"O-1"})") << "" << "A12";
    QTest::newRow("legacy numbers passed over") << QByteArray(R"({"display_number_text":"#12","display_number":"#7","display_no":"T-4"})") << "" << "T-4";
    QTest::newRow("blank display then order no") << QByteArray(R"({"display_number_text":"  ","order_no":" POS-20261214-0001 "})") << "" << "POS-20261214-0001";
    QTest::newRow("numeric order no as text") << QByteArray(R"({"display_number":5,"order_no":1042})") << "" << "1042";
    QTest::newRow("hash with letters is a label") << QByteArray(R"({"display_no":"#12a"})") << "" << "#12a";
    // These are Arabic-Indic digits, which QChar::isDigit() also accepts. Expecting the label to
    // be kept holds the legacy test to ASCII 0 to 9.
    QTest::newRow("non-ASCII digits are a label") << QByteArray(R"({"display_no":"#١٢"})") << "" << "#١٢";
    QTest::newRow("fallback") << QByteArray(R"({})") << " Table 4 " << "Table 4";
    // The fallback has to pass the same test as the fields of the order: "#9" is refused too,
    // which leaves the fixed word.
    QTest::newRow("legacy fallback refused") << QByteArray(R"({"display_no":"#3"})") << "#9" << "订单";
    QTest::newRow("nothing") << QByteArray(R"({"order_no":null})") << "" << "订单";
}

void TestCashierData::displayOrderLabel()
{
    QFETCH(QByteArray, order);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    QCOMPARE(posDisplayOrderLabel(QJsonDocument::fromJson(order).object(), fallback), expected);
}

// Each JSON file in the three folders becomes a row named after folder and file, so a new case
// needs a new file and no change here.
void TestCashierData::mappingFixtures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path");

    // The macro must be a string literal, since it is joined with the rest of the path at compile
    // time. The files are thus found whatever the working directory is.
    const QDir root(QStringLiteral(POS_TESTS_SOURCE_DIR "/cashier/mapping"));
    for (const QString &kind : {QStringLiteral("tables"), QStringLiteral("catalog"),
                                QStringLiteral("orders")}) {
        const QDir folder(root.filePath(kind));
        const QStringList files = folder.entryList({QStringLiteral("*.json")}, QDir::Files);
        // Without this check a moved or empty folder would add no rows, and its mapping would go
        // untested while the run still passed.
        QVERIFY2(!files.isEmpty(), qPrintable(folder.path()));
        for (const QString &file : files) {
            QTest::addRow("%s/%s", qPrintable(kind), qPrintable(file))
                << kind << folder.filePath(file);
        }
    }
}

// A fixture holds its input and either "expect" or "error". The kind decides which input keys are
// read and which mapping functions run; all of them feed one result object that is compared at the
// end.
void TestCashierData::mappingFixtures()
{
    QFETCH(QString, kind);
    QFETCH(QString, path);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError parseError;
    const QJsonObject fixture = QJsonDocument::fromJson(file.readAll(), &parseError).object();
    // Checked before any key is read, because a broken file would otherwise look like an empty
    // fixture.
    QVERIFY2(parseError.error == QJsonParseError::NoError, qPrintable(parseError.errorString()));
    // A fixture without a currency, or with one that is not text, is mapped in EUR.
    const QString currency = fixture.value("currency").toString(QStringLiteral("EUR"));

    QJsonObject actual;
    try {
        if (kind == u"tables") {
            actual.insert("tables", listOf(buildTablesFromApi(fixture.value("tables").toObject(),
                                                              currency),
                                           describeTable));
        } else if (kind == u"catalog") {
            // The time comes from the fixture and not from the clock, so anything the mapping
            // decides by the current time gives the same result on every run.
            const QDateTime now = QDateTime::fromString(fixture.value("now").toString(),
                                                        Qt::ISODateWithMs);
            const CashierCatalog catalog =
                buildCatalogFromApi(currency, fixture.value("menus").toObject(),
                                    fixture.value("tables").toObject(), now);
            actual.insert("currency", catalog.currency);
            actual.insert("categories", listOf(catalog.categories, [](const MenuCategory &c) {
                              return QJsonObject{{"id", c.id}, {"name", c.name}};
                          }));
            actual.insert("items", listOf(catalog.items, describeItem));
            actual.insert("tables", listOf(catalog.tables, describeTable));
        } else {
            // The last branch takes the "orders" kind. One order goes through four mapping
            // functions, and an error thrown by any of them ends the case, so an error fixture
            // does not say which one refused the order.
            const QJsonObject order = fixture.value("order").toObject();
            actual.insert("facts", describeFacts(loadedOrderBenefitFactsFromOrder(order)));
            actual.insert("lines", listOf(ticketLinesFromPOSOrder(order), describeLine));
            actual.insert("context",
                          describeContext(loadedOrderContextFromOrder(
                              order, fixture.value("fallback_order_type").toString("dine_in"),
                              fixture.value("fallback_table_session_id").toInteger())));
            // No active bill is written as null, so a fixture can demand that none is found.
            const std::optional<QJsonObject> bill = activeLoadedBillFromOrder(order);
            actual.insert("bill", bill ? QJsonValue(*bill) : QJsonValue());
        }
    } catch (const CashierMappingError &error) {
        // An error passes only if the fixture announces one, and its path must then equal the text
        // under "error" exactly. The return is needed because the result is incomplete at this
        // point and must not be compared.
        QVERIFY2(fixture.contains("error"), error.what());
        QCOMPARE(error.path(), fixture.value("error").toString());
        return;
    }
    // Reached only when nothing was thrown. It makes a fixture with both "error" and a matching
    // "expect" fail, where the comparison alone would pass it.
    QVERIFY2(!fixture.contains("error"), "the mapping accepted an answer it must refuse");
    // A fixture with neither "expect" nor "error" fails here, because a missing "expect" is
    // Undefined and differs from the result object.
    const QString diff = difference(fixture.value("expect"), actual, QStringLiteral("result"));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestCashierData::allCategoryLabel_data()
{
    QTest::addColumn<QString>("langCode");
    QTest::addColumn<QString>("expected");
    // A code that is none of the terminal's languages keeps the menu's own word.
    QTest::newRow("British English") << "en-GB" << "全部";
    // Blanks around the code are dropped before the look-up, but the code is not cut down to its
    // first part, as the "en-GB" row shows.
    QTest::newRow("Spanish with blanks") << " es " << "Todo";
    QTest::newRow("English") << "en" << "All";
    QTest::newRow("Portuguese") << "pt" << "Tudo";
    QTest::newRow("Chinese") << "zh" << "全部";
    QTest::newRow("traditional Chinese") << "zh-TW" << "全部";
    QTest::newRow("Japanese") << "ja" << "すべて";
    QTest::newRow("Arabic") << "ar" << "الكل";
    QTest::newRow("Korean") << "ko" << "전체";
    QTest::newRow("Greek") << "el" << "Όλα";
}

void TestCashierData::allCategoryLabel()
{
    QFETCH(QString, langCode);
    QFETCH(QString, expected);
    // The smallest answer that still yields a category: one menu with one category and no dishes.
    const QJsonObject menus{
        {"lang_code", langCode},
        {"items", QJsonArray{QJsonObject{{"categories", QJsonArray{QJsonObject{{"category_id", 1}}}}}}}};
    const CashierCatalog catalog = buildCatalogFromApi("EUR", menus, {}, QDateTime::currentDateTimeUtc());
    // One category in the answer gives two in the catalog, because the All entry is put in front
    // of it. Its id is the same in each language; only its name follows lang_code.
    QCOMPARE(catalog.categories.size(), 2);
    QCOMPARE(catalog.categories.first().id, QStringLiteral("__all__"));
    QCOMPARE(catalog.categories.first().name, expected);
}

// No terminal language but Chinese shows a Chinese word on the All chip.
void TestCashierData::allCategoryLabelInEveryLanguage()
{
    // Walks the terminal's own list of codes, so a newly added language is checked without
    // touching this test.
    for (const QString &code : posLanguageCodes()) {
        const QString label = cashierAllCategoryLabel(code);
        QVERIFY2(!label.isEmpty(), qPrintable(code));
        // Covers both "zh" and "zh-TW", for which a Chinese word is right.
        if (code.startsWith(QLatin1String("zh")))
            continue;
        // The range is the main block of Chinese characters, which Japanese kanji share. The
        // Japanese label passes because すべて is written in hiragana, which lies outside it.
        const bool chinese = std::any_of(label.cbegin(), label.cend(), [](QChar c) {
            return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
        });
        QVERIFY2(!chinese, qPrintable(code + QStringLiteral(": ") + label));
    }
}

// Names are looked up in the catalog by id and replaced; ids, prices and quantities belong to the
// order and stay. The lines start with Chinese names and the catalog is English, so each name
// shows whether it was replaced.
void TestCashierData::localizeLines()
{
    const QJsonObject menus = object(R"({"lang_code":"en","items":[{"menu_id":1,"categories":[
        {"category_id":2,"items":[
          {"menu_item_id":10,"name":"Beef rice",
           "spec_groups":[{"spec_group_id":5,"options":[{"spec_option_id":51,"name":"Large"}]}],
           "combo_groups":[{"combo_group_id":6,"name":"Drink","options":[
             {"combo_option_id":61,"component_menu_item_id":20,"name":"Cola",
              "spec_groups":[{"spec_group_id":7,"options":[{"spec_option_id":71,"name":"No ice"}]}]}]}]}]}]}]})");
    const CashierCatalog catalog = buildCatalogFromApi("EUR", menus, {}, QDateTime::currentDateTimeUtc());

    TicketLine line;
    line.id = QStringLiteral("i1-2-10|51x1|61x1[71x1]");
    line.name = QStringLiteral("牛肉饭");
    line.menuItemId = 10;
    line.unitPriceMinor = 1280;
    line.options = {{5, 51, QStringLiteral("大份"), 200, 1}};
    TicketComboSelection cola;
    // comboGroupId is left unset, so the group name "Drink" has to be found through option 61
    // alone.
    cola.comboOptionId = 61;
    cola.groupName = QStringLiteral("饮品");
    cola.name = QStringLiteral("可乐");
    // A spec option that only a combo component knows is not in the dish-level look-up.
    cola.options = {{7, 71, QStringLiteral("去冰"), 0, 1}};
    line.comboSelections = {cola};
    // A copy whose dish 99 and option 999 are not in the catalog. Its names must survive, since an
    // old order can hold dishes the current menu no longer lists.
    TicketLine unknown = line;
    unknown.id = QStringLiteral("other");
    unknown.menuItemId = 99;
    unknown.options = {{0, 999, QStringLiteral("辣"), 0, 2}};
    unknown.comboSelections.clear();

    const QList<TicketLine> localized = localizeTicketLinesForCatalog({line, unknown}, catalog);
    QCOMPARE(localized.size(), 2);
    QCOMPARE(localized[0].name, QStringLiteral("Beef rice"));
    QCOMPARE(localized[0].options[0].name, QStringLiteral("Large"));
    // The catalog text gives no price for option 51, so the 200 can only be the line's own value:
    // translating must not reprice.
    QCOMPARE(localized[0].options[0].priceDeltaMinor, 200);
    QCOMPARE(localized[0].comboSelections[0].groupName, QStringLiteral("Drink"));
    QCOMPARE(localized[0].comboSelections[0].name, QStringLiteral("Cola"));
    QCOMPARE(localized[0].comboSelections[0].options[0].name, QStringLiteral("去冰"));
    // The line id is built from ids and not from names, and must come through unchanged so that
    // the line can still be recognised.
    QCOMPARE(localized[0].id, line.id);
    QCOMPARE(localized[0].unitPriceMinor, 1280);
    QCOMPARE(localized[1].name, QStringLiteral("牛肉饭"));
    QCOMPARE(localized[1].options[0].name, QStringLiteral("辣"));
}

// A quantity is rounded to a whole number and held between 1 and 999: 2.5 gives 3, "2.4" gives 2,
// 0 and -3 give 1, 1500 gives 999. Text is read like a number after trimming, and anything
// unreadable or absent counts as 1.
void TestCashierData::orderQuantity_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("2.5") << QJsonValue(2.5) << 3;
    QTest::newRow("\"2.4\"") << QJsonValue("2.4") << 2;
    QTest::newRow("\" 7 \"") << QJsonValue(" 7 ") << 7;
    QTest::newRow("\"0\"") << QJsonValue("0") << 1;
    QTest::newRow("-3") << QJsonValue(-3) << 1;
    QTest::newRow("1500") << QJsonValue(1500) << 999;
    QTest::newRow("\"1500.6\"") << QJsonValue("1500.6") << 999;
    QTest::newRow("\"abc\"") << QJsonValue("abc") << 1;
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 1;
    // Far beyond the range of int, where a direct conversion from double is undefined in C++. The
    // row demands the upper limit and not whatever such a conversion would yield.
    QTest::newRow("1e300") << QJsonValue(1e300) << 999;
    QTest::newRow("\"nan\"") << QJsonValue("nan") << 1;
}

void TestCashierData::orderQuantity()
{
    QFETCH(QJsonValue, value);
    QFETCH(int, expected);
    QCOMPARE(parsePOSOrderQuantity(value), expected);
}

// Unlike a quantity, a decimal is neither rounded nor raised to 1: 0.25 stays 0.25. Only
// unreadable or absent values fall back to 1.0.
void TestCashierData::orderDecimal_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<double>("expected");
    QTest::newRow("number kept") << QJsonValue(0.25) << 0.25;
    QTest::newRow("text") << QJsonValue(" 1.5 ") << 1.5;
    QTest::newRow("unreadable") << QJsonValue("x") << 1.0;
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 1.0;
}

void TestCashierData::orderDecimal()
{
    QFETCH(QJsonValue, value);
    QFETCH(double, expected);
    QCOMPARE(parsePOSOrderDecimal(value), expected);
}

// Whole objects are compared here, so an extra key fails the test, whereas difference() would
// ignore it. That is how the name, discount and gift flag set on the line are shown to stay out of
// the request.
void TestCashierData::linePayload()
{
    TicketLine plain;
    plain.menuId = 1;
    plain.categoryId = 2;
    plain.menuItemId = 3;
    plain.quantity = 2;
    plain.name = QStringLiteral("not sent");
    plain.discountMinor = 100;
    plain.isGift = true;
    // Empty lists leave no trace: neither "options" nor "combo_selections" may appear, not even as
    // an empty array.
    QCOMPARE(posOrderLinePayload(plain),
             object(R"({"menu_id":1,"category_id":2,"menu_item_id":3,"quantity":2})"));

    TicketLine configured = plain;
    // An option is sent as its own id and quantity; group 5, the name and the price of 200 are
    // left out. A combo selection, by contrast, does send its group id.
    configured.options = {{5, 51, QStringLiteral("Large"), 200, 2}};
    TicketComboSelection bare;
    bare.comboGroupId = 6;
    bare.comboOptionId = 61;
    bare.quantity = 1;
    // Two selections from the same group, one without options and one with, show that "options" is
    // left out for each selection separately.
    TicketComboSelection withOptions = bare;
    withOptions.comboOptionId = 62;
    withOptions.quantity = 2;
    withOptions.options = {{7, 71, QStringLiteral("No ice"), 0, 1}};
    configured.comboSelections = {bare, withOptions};
    QCOMPARE(posOrderLinePayload(configured), object(R"({
        "menu_id":1,"category_id":2,"menu_item_id":3,"quantity":2,
        "options":[{"spec_option_id":51,"quantity":2}],
        "combo_selections":[
          {"combo_group_id":6,"combo_option_id":61,"quantity":1},
          {"combo_group_id":6,"combo_option_id":62,"quantity":2,
           "options":[{"spec_option_id":71,"quantity":1}]}]})"));
}

// The calls name the namespace because this slot has the same name as the function under test and
// would hide it inside the class.
void TestCashierData::priceLineForAdjustment()
{
    const QList<QJsonObject> lines = {
        object(R"({"line_type":"item_discount","amount_minor":-200,"order_item_id":1})"),
        object(R"({"line_type":" Item_Discount ","amount_minor":-200,"order_item_id":2})"),
        object(R"({"line_type":"fixed","amount_minor":-200,"metadata":{"order_adjustment_id":9}})"),
    };
    // By its id first, wherever it stands; else the last line of the same amount and type.
    QCOMPARE(quorvale::priceLineForAdjustment(lines, 9, "item_discount", -200), lines[2]);
    // No line carries adjustment 8, so amount and type decide. The first two lines both match, the
    // second because its type is compared without blanks and case, and the later one wins. The
    // third has the right amount but type "fixed".
    QCOMPARE(quorvale::priceLineForAdjustment(lines, 8, "item_discount", -200), lines[1]);
    // With neither the id nor the amount matching, the result is empty; there is no nearest match.
    QCOMPARE(quorvale::priceLineForAdjustment(lines, 8, "item_discount", -300), std::nullopt);
}

void TestCashierData::hugeNumbersAreErrors()
{
    // Beyond what 64 bits hold: an error, never a wrapped id.
    const QJsonObject tables = object(R"({"items":[{"id":1e300}]})");
    QVERIFY_THROWS_EXCEPTION(CashierMappingError, buildTablesFromApi(tables, "EUR"));
    // A signed 64-bit number goes down to about -9.22e18, so -1e19 is out of range on the negative
    // side, as 1e300 is on the positive side.
    const QJsonObject order = object(R"({"items":[{"id":1,"unit_price_minor":-1e19}]})");
    QVERIFY_THROWS_EXCEPTION(CashierMappingError, ticketLinesFromPOSOrder(order));

    // Large but in range, with sums that would overflow: they saturate.
    const QJsonObject parties = object(R"({"items":[{"occupancy":"occupied","current_session":{"id":1,"parties":[
        {"open_order_count":9.2e18},{"open_order_count":9.2e18}]}}]})");
    // Each count of 9.2e18 fits below the limit of about 9.22e18, but their sum of 1.84e19 does
    // not. The total must stop at the maximum; a wrapped sum would come out negative.
    QCOMPARE(buildTablesFromApi(parties, "EUR").first().openOrderCount,
             std::numeric_limits<qint64>::max());
}

// Starts a QCoreApplication without a GUI, so the tests need no display. The moc file has to be
// included because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCashierData)
#include "tst_cashier_data.moc"
