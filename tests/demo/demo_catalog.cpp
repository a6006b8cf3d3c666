/*
 * Builds the demo menu as JSON in code and serves it with a catalog snapshot, the tables and the
 * dish pictures. Small builders turn names in three languages and prices into dishes, option
 * groups and sets, and menus() puts them together for one language. The handlers added by
 * install() start from that fixed answer at each request and lay the dining room's dish changes
 * and sold-out marks over it, so no menu is stored here. The snapshot and the menus answer must
 * agree on version and context key, which is why both take them from the same two helpers.
 */
#include "demo/demo_catalog.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_cashier.h"
#include "demo/demo_tables.h"
#include "demo/demo_restaurant.h"
#include "support/fake_cloud.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>

#include <functional>

namespace quorvale::test {

namespace {

// A name in the three languages the demo speaks.
struct Words {
    // The three pointers are not owned and must point to UTF-8 text that outlives the object,
    // which the string literals used here do.
    const char *en;
    const char *es;
    const char *zh;

    // Chinese is matched by prefix, so "zh-CN" works too, while Spanish must be exactly "es".
    // Anything else, an empty code included, falls back to English.
    QString in(const QString &langCode) const
    {
        if (langCode.startsWith(QLatin1String("zh")))
            return QString::fromUtf8(zh);
        return QString::fromUtf8(langCode == u"es" ? es : en);
    }
};

// Every part that selects a menu goes into the key, so a change of language, order type or area
// gives another key. Restaurant 5 with "es", "dine_in" and area 0 gives "demo-r5-es-dine_in-a0".
QString contextKey(
    qint64 restaurantId, const QString &langCode, const QString &orderType, qint64 areaId)
{
    return QStringLiteral("demo-r%1-%2-%3-a%4")
        .arg(restaurantId)
        .arg(langCode, orderType)
        .arg(areaId);
}

// The time is ten minutes after the call, so two otherwise equal answers built at different
// seconds differ in this field.
QString revalidateAt()
{
    return QDateTime::currentDateTimeUtc().addSecs(600).toString(Qt::ISODate);
}

// A maxQuantity of 0 means that no limit is given, and the key is then left out of the answer. The
// chili spoon passes 3 and is the one option here that carries it.
QJsonObject option(qint64 id, const Words &name, qint64 delta, bool isDefault, const QString &lang,
    qint64 maxQuantity = 0)
{
    QJsonObject out { { "spec_option_id", id }, { "name", name.in(lang) },
        { "price_delta_minor", delta }, { "is_default", isDefault } };
    if (maxQuantity > 0)
        out.insert("max_quantity", maxQuantity);
    return out;
}

// The type, the required flag and the two limits are written as given. The caller has to keep them
// in step with each other and with the number of options.
QJsonObject specGroup(qint64 id, const Words &name, const char *type, bool required, int min,
    int max, QJsonArray options, const QString &lang)
{
    return { { "spec_group_id", id }, { "name", name.in(lang) }, { "selection_type", type },
        { "is_required", required }, { "min_select", min }, { "max_select", max },
        { "options", options } };
}

// Option ids are derived from the group id: group 11 gets options 111 and 112. Group ids must
// therefore differ between dishes, and hand-written option ids must stay out of that range.
QJsonObject sizeGroup(qint64 id, const QString &lang)
{
    return specGroup(id, { "Size", "Tamaño", "份量" }, "single", true, 1, 1,
        { option(id * 10 + 1, { "Regular", "Normal", "标准" }, 0, true, lang),
            option(id * 10 + 2, { "Large", "Grande", "大份" }, 200, false, lang) },
        lang);
}

// With a minimum of 0 the guest may leave this group unanswered. Group 31 gets options 311 and
// 312, derived as in sizeGroup().
QJsonObject sugarGroup(qint64 id, const QString &lang)
{
    return specGroup(id, { "Sugar", "Azúcar", "甜度" }, "single", false, 0, 1,
        { option(id * 10 + 1, { "No sugar", "Sin azúcar", "无糖" }, 0, true, lang),
            option(id * 10 + 2, { "Half sugar", "Medio azúcar", "半糖" }, 0, false, lang) },
        lang);
}

QJsonObject tag(const Words &name, const char *color, const char *icon, const QString &lang)
{
    return { { "name", name.in(lang) }, { "color", color }, { "icon_key", icon },
        { "tag_type", "label" } };
}

// Most callers leave the presence at "contains"; the noodles' egg and the set's milk pass another
// value, so that a client meets three kinds.
QJsonObject allergen(
    const Words &name, const char *code, const QString &lang, const char *presence = "contains")
{
    return { { "name", name.in(lang) }, { "allergen_code", code }, { "presence_type", presence } };
}

struct DishFacts {
    qint64 id;
    Words name;
    // In minor units, so 1380 stands for 13.80.
    qint64 price;
    // The picture's file name without its extension; dish() adds ".png".
    const char *picture;
    const char *searchCode;
};

// The production name stays Chinese whatever language is asked for. The picture's address is plain
// joined text, so pictureBase has to end with a slash when it is not empty.
QJsonObject dish(const DishFacts &facts, const QString &lang, const QString &pictureBase)
{
    return {
        { "menu_item_id", facts.id }, { "name", facts.name.in(lang) },
        { "unit_price_minor", facts.price }, { "search_code", facts.searchCode },
        { "production_name", QString::fromUtf8(facts.name.zh) },
        { "images",
            QJsonArray { QJsonObject { { "urls",
                QJsonObject { { "thumb_320_square",
                    pictureBase + QLatin1String(facts.picture) + QStringLiteral(".png") } } } } } }
    };
}

// A component of a set: one of the menu's dishes, with its own option groups.
QJsonObject comboOption(qint64 id, const QJsonObject &component, double quantity, qint64 delta,
    bool isDefault, const QJsonArray &specGroups)
{
    // The name and pictures are copied from the finished dish and so are already in the asked
    // language. The dish's own price is not copied: inside a set only the option's price
    // difference is given.
    QJsonObject out { { "combo_option_id", id },
        { "component_menu_item_id", component.value("menu_item_id") },
        { "name", component.value("name") }, { "quantity", quantity },
        { "price_delta_minor", delta }, { "is_default", isDefault },
        { "images", component.value("images") } };
    // A component without choices has no "spec_groups" key at all, rather than an empty list.
    if (!specGroups.isEmpty())
        out.insert("spec_groups", specGroups);
    return out;
}

// One count serves as both minimum and maximum, so the guest picks exactly that many: two mains,
// one drink.
QJsonObject comboGroup(qint64 id, const Words &name, const char *type, int count,
    const QJsonArray &options, const QString &lang)
{
    return { { "combo_group_id", id }, { "name", name.in(lang) }, { "selection_type", type },
        { "is_required", true }, { "min_select", count }, { "max_select", count },
        { "options", options } };
}

} // namespace

// The answer depends on its arguments alone, apart from the revalidation time. Single dishes are
// built before the set, because the set copies ids, names and pictures out of them.
QJsonObject DemoCatalog::menus(qint64 restaurantId, const QString &lang, const QString &orderType,
    qint64 areaId, const QString &pictureBase)
{
    const auto make = [&](const DishFacts &facts) { return dish(facts, lang, pictureBase); };

    QJsonObject noodles
        = make({ 1001, { "Tomato beef noodles", "Fideos con ternera y tomate", "番茄牛腩面" }, 1380,
            "tomato_beef_noodles", "NT1" });
    // The noodles show three kinds of choice in one dish: one size that must be picked, up to two
    // of three toppings, and one option that can be taken up to three times.
    noodles.insert("spec_groups",
        QJsonArray { sizeGroup(11, lang),
            specGroup(12, { "Toppings", "Extras", "加料" }, "multiple", false, 0, 2,
                { option(121, { "Fried egg", "Huevo frito", "煎蛋" }, 180, false, lang),
                    option(122, { "Extra beef", "Más ternera", "加牛肉" }, 350, false, lang),
                    option(123, { "Greens", "Verduras", "青菜" }, 120, false, lang) },
                lang),
            specGroup(13, { "Chili", "Picante", "辣椒" }, "quantity", false, 0, 3,
                { option(
                    131, { "Chili spoon", "Cucharada de chile", "辣椒勺" }, 0, false, lang, 3) },
                lang) });
    noodles.insert(
        "tags", QJsonArray { tag({ "Spicy", "Picante", "辣" }, "#D64545", "chili", lang) });
    noodles.insert("allergens",
        QJsonArray { allergen({ "Gluten", "Gluten", "麸质" }, "gluten", lang),
            allergen({ "Egg", "Huevo", "鸡蛋" }, "egg", lang, "may_contain") });
    // The approximate mode gives only a threshold, while the beef rice below uses the exact mode
    // with a sold count.
    noodles.insert("sales_social_proof",
        QJsonObject { { "mode", "approximate" }, { "quantity_threshold", 50 } });

    QJsonObject beefRice
        = make({ 2001, { "Signature beef rice", "Arroz con ternera de la casa", "招牌牛肉饭" },
            1280, "beef_rice", "BR1" });
    // The set's beef rice repeats group 21, so its size options have the same ids, 211 and 212,
    // inside the set and outside it.
    beefRice.insert("spec_groups", QJsonArray { sizeGroup(21, lang) });
    beefRice.insert("tags",
        QJsonArray { tag({ "Chef's pick", "Recomendado", "主厨推荐" }, "#2F6FDE", "star", lang) });
    beefRice.insert(
        "sales_social_proof", QJsonObject { { "mode", "exact" }, { "quantity_sold", 128 } });

    QJsonObject cutlet
        = make({ 2002, { "Chicken cutlet rice", "Arroz con pollo empanado", "香煎鸡排饭" }, 1180,
            "chicken_cutlet_rice", "CR2" });
    cutlet.insert(
        "allergens", QJsonArray { allergen({ "Gluten", "Gluten", "麸质" }, "gluten", lang) });

    QJsonObject friedRice
        = make({ 2003, { "Seafood fried rice", "Arroz frito con marisco", "海鲜炒饭" }, 1080,
            "seafood_fried_rice", "SF3" });
    // This dish is sold out from the start. The marks stay until withAvailability() finds an entry
    // for 2003, which then replaces them.
    friedRice.insert("is_sold_out", true);
    friedRice.insert("sold_out_mode", "business_day");
    friedRice.insert("allergens",
        QJsonArray { allergen({ "Shellfish", "Marisco", "贝类" }, "shellfish", lang) });

    QJsonObject pasta = make(
        { 2004, { "Black pepper beef pasta", "Pasta con ternera a la pimienta", "黑椒牛柳意面" },
            1480, "black_pepper_pasta", "BP4" });

    QJsonObject lemonTea
        = make({ 3001, { "Lemon tea", "Té de limón", "柠檬茶" }, 380, "lemon_tea", "LT1" });
    lemonTea.insert("spec_groups", QJsonArray { sugarGroup(31, lang) });
    QJsonObject americano
        = make({ 3002, { "Americano", "Café americano", "美式咖啡" }, 320, "americano", "AM2" });

    QJsonObject combo = make(
        { 4001, { "Lunch set for two", "Menú para dos", "双人简餐" }, 2980, "combo_meal", "LS1" });
    // Two mains are picked by quantity, so the same rice may be taken twice. A drink option stands
    // for two drinks in one pick, and the americano adds 100 to the set's price of 2980.
    combo.insert("combo_groups",
        QJsonArray { comboGroup(41, { "Main", "Principal", "主食" }, "quantity", 2,
                         { comboOption(411, beefRice, 1, 0, true, { sizeGroup(21, lang) }),
                             comboOption(412, cutlet, 1, 0, false, {}) },
                         lang),
            comboGroup(42, { "Drink", "Bebida", "饮品" }, "single", 1,
                { comboOption(421, lemonTea, 2, 0, true, { sugarGroup(31, lang) }),
                    comboOption(422, americano, 2, 100, false, {}) },
                lang) });
    combo.insert("tags",
        QJsonArray { tag({ "Best value", "Mejor precio", "超值" }, "", "price", lang),
            tag({ "New", "Nuevo", "新品" }, "#0E9F6E", "new", lang) });
    combo.insert("allergens",
        QJsonArray { allergen({ "Gluten", "Gluten", "麸质" }, "gluten", lang),
            allergen({ "Milk", "Leche", "牛奶" }, "milk", lang, "trace") });

    const auto category = [&](qint64 id, const Words &name, QJsonArray items) {
        return QJsonObject { { "category_id", id }, { "name", name.in(lang) }, { "items", items } };
    };
    // The categories take copies of the dishes, so an insert on a dish has to stand above this
    // point to reach the answer.
    const QJsonArray mainCategories {
        category(10, { "Noodles", "Fideos", "面食" }, { noodles, pasta }),
        category(20, { "Rice", "Arroces", "饭类" }, { beefRice, cutlet, friedRice }),
        category(30, { "Drinks", "Bebidas", "饮品" }, { lemonTea, americano }),
        category(40, { "Sets", "Menús", "套餐" }, { combo }),
    };
    // These two dishes exist only in the add-on menu and are built in place. The fried egg costs
    // 180 here, the same as option 121 on the noodles.
    const QJsonArray addonCategories { category(50, { "Extras", "Extras", "加料" },
        { make({ 5001, { "Fried egg", "Huevo frito", "煎蛋" }, 180, "fried_egg", "FE1" }),
            make({ 5002, { "Steamed rice", "Arroz blanco", "米饭" }, 220, "rice", "RC2" }) }) };

    // The version written here is the fixed starting one; the menus route overwrites it with the
    // current version before it answers.
    return { { "lang_code", lang }, { "catalog_version", catalogVersion },
        { "context_key", contextKey(restaurantId, lang, orderType, areaId) },
        { "next_revalidate_at", revalidateAt() },
        { "items",
            QJsonArray {
                QJsonObject { { "menu_id", 1 }, { "menu_kind", "primary" }, { "is_default", true },
                    { "sort_order", 1 }, { "categories", mainCategories } },
                QJsonObject { { "menu_id", 2 }, { "menu_kind", "addon" }, { "sort_order", 2 },
                    { "categories", addonCategories } } } } };
}

namespace {

// Each dish of the menus through `change`, which gives it back as it should be.
QJsonObject eachDish(QJsonObject menus, const std::function<void(QJsonObject &dish)> &change)
{
    // Qt's JSON getters return copies, so each level is taken out, changed and written back from
    // the inside outwards. Without any one of these write-backs the change would be lost. Only the
    // dishes listed directly in a category are visited, not the components inside a set.
    QJsonArray menuList = menus.value("items").toArray();
    for (qsizetype m = 0; m < menuList.size(); ++m) {
        QJsonObject menu = menuList[m].toObject();
        QJsonArray categories = menu.value("categories").toArray();
        for (qsizetype c = 0; c < categories.size(); ++c) {
            QJsonObject category = categories[c].toObject();
            QJsonArray dishes = category.value("items").toArray();
            for (qsizetype d = 0; d < dishes.size(); ++d) {
                QJsonObject dish = dishes[d].toObject();
                change(dish);
                dishes[d] = dish;
            }
            category.insert("items", dishes);
            categories[c] = category;
        }
        menu.insert("categories", categories);
        menuList[m] = menu;
    }
    menus.insert("items", menuList);
    return menus;
}

// Marks are keyed by the dish id as decimal text, "2003" for the fried rice. A dish without an
// entry gives an empty object.
QJsonObject markOf(const QJsonObject &marks, const QJsonObject &dish)
{
    return marks.value(QString::number(dish.value("menu_item_id").toInteger())).toObject();
}

} // namespace

qint64 DemoCatalog::menuPrice(qint64 restaurantId, qint64 menuItemId)
{
    // The whole menu is built and walked to find one price. The fixed language, order type and
    // area do not matter, since no price depends on them. Dish 4001 gives 2980.
    qint64 price = -1;
    eachDish(menus(restaurantId, QStringLiteral("en"), QStringLiteral("dine_in"), 0, QString()),
        [&](QJsonObject &dish) {
            if (dish.value("menu_item_id").toInteger() == menuItemId)
                price = dish.value("unit_price_minor").toInteger();
        });
    return price;
}

QJsonObject DemoCatalog::withAvailability(QJsonObject menus, const QJsonObject &availability)
{
    if (availability.isEmpty())
        return menus;
    return eachDish(std::move(menus), [&availability](QJsonObject &dish) {
        const QJsonObject mark = markOf(availability, dish);
        // A dish without a mark keeps what the menu says about it, including a sold-out state of
        // its own.
        if (mark.isEmpty())
            return;
        // All three keys are written, even those the mark lacks: inserting an undefined value
        // removes the key in Qt. A mark that holds only "is_sold_out" as false thus also clears an
        // old mode and end time.
        for (const char *key : { "is_sold_out", "sold_out_mode", "sold_out_until" })
            dish.insert(QLatin1String(key), mark.value(QLatin1String(key)));
    });
}

QJsonObject DemoCatalog::withDishChanges(QJsonObject menus, const QJsonObject &changes)
{
    if (changes.isEmpty())
        return menus;
    return eachDish(std::move(menus), [&changes](QJsonObject &dish) {
        const QJsonObject change = markOf(changes, dish);
        // Unlike the availability marks, a key missing from the change leaves the dish's value
        // alone, so a new price keeps the old name.
        for (const char *key : { "unit_price_minor", "name" }) {
            if (change.contains(QLatin1String(key)))
                dish.insert(QLatin1String(key), change.value(QLatin1String(key)));
        }
    });
}

// The handlers keep referring to the restaurant and the dining room after this returns, so both
// must live as long as the routes are served.
void DemoCatalog::install(DemoRestaurant &restaurant, const DemoCashier &room)
{
    // Which catalog a request asks for.
    struct Asked {
        qint64 restaurantId = 0;
        QString lang;
        QString orderType;
        qint64 areaId = 0;
    };
    using CatalogHandler
        = std::function<FakeReply(const Asked &, const RecordedRequest &, QString &note)>;
    // Catalog reads need a terminal of the restaurant with a signed-in staff member.
    const auto catalogRoute = [&restaurant](const char *pattern, CatalogHandler handler) {
        restaurant.route("GET", QLatin1String(pattern),
            [&restaurant, handler](const RecordedRequest &request, QString &note) {
                // The leading slash makes section 0 empty, so in "/v2/pos/restaurants/5/menus"
                // section 4 is the 5. A missing or unreadable number becomes 0.
                const Asked asked { request.path.section(QLatin1Char('/'), 4, 4).toLongLong(),
                    request.query.queryItemValue(QStringLiteral("lang_code")),
                    request.query.queryItemValue(QStringLiteral("order_type")),
                    request.query.queryItemValue(QStringLiteral("area_id")).toLongLong() };
                const DemoRestaurant::Caller caller = restaurant.caller(request);
                // A terminal of another restaurant gets the same 401 as a caller who is not signed
                // in.
                if (!caller.terminal || !caller.staff
                    || caller.terminal->restaurantId != asked.restaurantId)
                    return FakeReply::error(401, QStringLiteral("UNAUTHORIZED"),
                        QStringLiteral("Staff session required"));
                return handler(asked, request, note);
            });
    };

    // Every sold-out mark set or lifted in the dining room makes a new catalog version.
    const DemoCashier *dining = &room;
    // The lambda holds a copy of the pointer, because the handlers that use it run long after
    // install() has returned. A revision of 2 gives version 3 + 2 = 5.
    const auto versionOf = [dining](qint64 restaurantId) {
        return catalogVersion + dining->availabilityRevision(restaurantId);
    };
    catalogRoute("/v2/pos/restaurants/*/catalog-snapshot",
        [versionOf](const Asked &asked, const RecordedRequest &, QString &note) {
            const qint64 version = versionOf(asked.restaurantId);
            note = QStringLiteral("catalog version %1").arg(version);
            return FakeReply::json({ { "catalog_version", version },
                { "context_key",
                    contextKey(asked.restaurantId, asked.lang, asked.orderType, asked.areaId) },
                { "next_revalidate_at", revalidateAt() } });
        });
    catalogRoute("/v2/pos/restaurants/*/menus",
        [dining, versionOf](const Asked &asked, const RecordedRequest &request, QString &note) {
            // Pictures come from this same loopback server.
            const QString base = QStringLiteral("http://%1/demo/menu/")
                                     .arg(QString::fromLatin1(request.header("Host")));
            note = QStringLiteral("menu in %1").arg(asked.lang);
            // The overlays write different keys, price and name against the sold-out fields, so
            // neither undoes the other.
            QJsonObject answer = withAvailability(
                withDishChanges(
                    menus(asked.restaurantId, asked.lang, asked.orderType, asked.areaId, base),
                    dining->dishChanges(asked.restaurantId)),
                dining->availability(asked.restaurantId));
            // This must be the number the snapshot route reports, or a client comparing the two
            // would see a menu that does not match its version.
            answer.insert("catalog_version", versionOf(asked.restaurantId));
            return FakeReply::json(answer);
        });
    // Looked up once, now, and dereferenced at each tables request, so the back office must
    // already be a child of the restaurant when install() runs.
    const DemoBackoffice *backoffice = restaurant.findChild<DemoBackoffice *>();
    catalogRoute("/v2/pos/restaurants/*/tables",
        [dining, backoffice](const Asked &asked, const RecordedRequest &, QString &) {
            return FakeReply::json(DemoTables::extend(
                asked.restaurantId, dining->tables(asked.restaurantId), *backoffice));
        });
    restaurant.route(
        "GET", QStringLiteral("/demo/menu/*"), [](const RecordedRequest &request, QString &) {
            const QString name = request.path.section(QLatin1Char('/'), 3, 3);
            QFile picture(QStringLiteral(":/assets/menu/") + name);
            // The conditions are tested from left to right, so a name without the .png ending is
            // turned away before anything is opened. This route is added directly and not through
            // catalogRoute(), so a picture needs no signed-in caller.
            if (!name.endsWith(QLatin1String(".png")) || name.contains(u'/')
                || !picture.open(QIODevice::ReadOnly))
                return FakeReply::error(
                    404, QStringLiteral("NOT_FOUND"), QStringLiteral("No picture"));
            FakeReply reply;
            reply.body = picture.readAll();
            reply.contentType = "image/png";
            return reply;
        });
}

} // namespace quorvale::test
