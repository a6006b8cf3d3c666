/*
 * Builds the cashier's catalog from the menus and tables answers, and renames ticket lines after
 * such a catalog. Menus are first chosen and ordered; their categories and dishes are then read in
 * that order into two flat lists linked by the category key, and the tables are read last. The
 * image and spec group readers serve both dishes and combo components. Strict reads throw on a
 * wrong type, and cashierMapping turns that into the one error callers know, so no partial catalog
 * comes out. Renaming matches by id alone and needs a finished catalog.
 */
#include "features/cashier/data/catalog_mapping.h"

#include "core/json_readers.h"
#include "features/cashier/data/cashier_json_dates.h"
#include "features/cashier/data/cashier_mapping_error.h"
#include "features/cashier/data/table_mapping.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace quorvale {

using json::StrictObject;

namespace {

// A non-blank candidate, with "https:" put before a protocol-relative address.
std::optional<QString> imageCandidate(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> mediaThumbnail(const StrictObject &media)
{
    // "urls" that is not an object counts as an empty one.
    const QJsonValue urlsValue = media.value("urls");
    const json::Path urlsPath(media.path(), "urls");
    const StrictObject urls(urlsValue.isObject() ? urlsValue.toObject() : QJsonObject(), urlsPath);
    // In order of preference. All eight are read while the array is built, so a wrong kind in a
    // later one fails even when the first would have been used.
    const std::optional<QString> candidates[] = {
        media.text("thumbnail_url"),
        media.text("display_url"),
        urls.text("thumb_320_square"),
        urls.text("thumbnail_320"),
        urls.text("card_640_square"),
        urls.text("detail_1024_square"),
        media.text("public_url"),
        media.text("url"),
    };
    for (const std::optional<QString> &candidate : candidates) {
        if (std::optional<QString> found = imageCandidate(candidate))
            return found;
    }
    return std::nullopt;
}

QString readImageUrl(const StrictObject &in)
{
    // The first usable picture wins: the listed images in their order, then the cover media, then
    // the three plain keys.
    std::optional<QString> found;
    in.forEachObject("images", [&](const StrictObject &media) {
        if (!found)
            found = mediaThumbnail(media);
    });
    if (const std::optional<StrictObject> cover = in.child("cover_media"); cover && !found)
        found = mediaThumbnail(*cover);
    // Runs through all three keys even after a hit, so each is still checked for its kind; an
    // earlier find is not replaced.
    for (const char *key : { "cover_media_asset_url", "image_url", "cover_image_url" }) {
        const std::optional<QString> candidate = imageCandidate(in.text(key));
        if (!found)
            found = candidate;
    }
    if (!found)
        return QString();
    // Two leading slashes mean an address without a scheme, so https: is put in front; anything
    // else is returned as it is.
    return found->startsWith(QLatin1String("//")) ? QStringLiteral("https:") + *found : *found;
}

// The keys spec and combo groups share.
template <class Group>
void readGroupHeader(
    const StrictObject &in, Group &group, const char *idKey, const QString &defaultName)
{
    // The id key and the default name are what the two kinds differ in here. A group that sends
    // only its id becomes an optional single choice, with 0 to 1 picks.
    group.id = in.integer(idKey, 0);
    group.name = in.text("name", defaultName);
    group.selectionType = in.text("selection_type", QStringLiteral("single"));
    group.required = in.isTrue("is_required");
    group.minSelect = in.integer("min_select", 0);
    group.maxSelect = in.integer("max_select", 1);
}

QList<SpecGroup> readSpecGroups(const StrictObject &in)
{
    QList<SpecGroup> groups;
    in.forEachObject("spec_groups", [&](const StrictObject &g) {
        SpecGroup group;
        readGroupHeader(g, group, "spec_group_id", QStringLiteral("规格"));
        g.forEachObject("options", [&](const StrictObject &o) {
            SpecOption option;
            option.id = o.integer("spec_option_id", 0);
            option.name = o.text("name", QStringLiteral("选项"));
            option.priceDeltaMinor = o.integer("price_delta_minor", 0);
            option.isDefault = o.isTrue("is_default");
            option.maxQuantity = o.integer("max_quantity", 0);
            group.options.append(std::move(option));
        });
        // A group with no options offers nothing to choose, so it is left out even if it is marked
        // required.
        if (!group.options.isEmpty())
            groups.append(std::move(group));
    });
    return groups;
}

// Any value's text form read as a real number; absent or unreadable gives 1.
double comboQuantityPerSet(const QJsonValue &value)
{
    // Zero and negative amounts pass as they are; only unreadable text, infinity and NaN fall back
    // to 1.
    bool ok = false;
    const double parsed = json::text(value).toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 1.0;
}

QList<ComboGroup> readComboGroups(const StrictObject &in)
{
    QList<ComboGroup> groups;
    in.forEachObject("combo_groups", [&](const StrictObject &g) {
        ComboGroup group;
        readGroupHeader(g, group, "combo_group_id", QStringLiteral("套餐分组"));
        group.description = g.text("description", QString());
        g.forEachObject("options", [&](const StrictObject &o) {
            ComboOption option;
            option.id = o.integer("combo_option_id", 0);
            option.componentMenuItemId = o.integer("component_menu_item_id", 0);
            option.name = o.text("name", QStringLiteral("菜品"));
            option.description = o.text("description", QString());
            option.priceDeltaMinor = o.integer("price_delta_minor", 0);
            option.quantityPerSet = comboQuantityPerSet(o.value("quantity"));
            option.imageUrl = readImageUrl(o);
            option.isDefault = o.isTrue("is_default");
            // Either flag is enough to mark the component sold out; unlike for a dish, no end time
            // is read here that could lift the mark.
            option.soldOut = o.isTrue("is_sold_out") || o.isFalse("is_orderable");
            option.specGroups = readSpecGroups(o);
            if (option.id >= 1 && option.componentMenuItemId >= 1)
                group.options.append(std::move(option));
        });
        if (group.id > 0 && !group.options.isEmpty())
            groups.append(std::move(group));
    });
    return groups;
}

void readSalesProof(const QJsonValue &value, MenuItem &item)
{
    // A proof that is no object, or an amount that is no number, leaves the dish without one
    // instead of failing the catalog.
    const QJsonObject proof = value.isObject() ? value.toObject() : QJsonObject();
    const QString mode = json::text(proof.value(QLatin1String("mode")));
    const QJsonValue quantity = proof.value(
        QLatin1String(mode == u"approximate" ? "quantity_threshold" : "quantity_sold"));
    // The limit is tested on the amount the mode selects: approximate with a quantity_threshold of
    // 50 is kept, another mode with a quantity_sold of 9 is not. The negated comparison also turns
    // NaN away.
    if (!quantity.isDouble() || !(quantity.toDouble() >= 10))
        return;
    item.salesProofMode = mode;
    item.salesProofQuantity = quantity.toDouble();
}

MenuItem readDish(const StrictObject &in, qint64 menuId, qint64 categoryId,
    const QString &menuCategoryKey, const QDateTime &now, QString &currency)
{
    MenuItem item;
    item.menuId = menuId;
    item.menuCategoryId = categoryId;
    item.menuItemId = in.integer("menu_item_id", 0);
    // Menu and category are part of the id, so a dish listed in two categories gets two distinct
    // ids: menu 3, category 12 and dish 845 give "i3-12-845".
    item.id = QStringLiteral("i%1-%2-%3").arg(menuId).arg(categoryId).arg(item.menuItemId);
    item.categoryId = menuCategoryKey;
    item.name = in.text("name", QStringLiteral("菜品"));
    item.unitPriceMinor = in.integer("unit_price_minor", 0);
    // Writes through to the catalog's currency, so the last dish that names one decides; a missing
    // or blank one changes nothing.
    if (const std::optional<QString> dishCurrency = in.text("currency");
        dishCurrency && !dishCurrency->trimmed().isEmpty())
        currency = dishCurrency->trimmed();
    item.searchCode = in.text("search_code", QString());
    item.productionName = in.text("production_name", QString());
    readSalesProof(in.value("sales_social_proof"), item);

    // Without an end time the flags decide alone. The end itself is exclusive: a dish flagged
    // until 14:00 is no longer sold out at 14:00 sharp.
    const std::optional<QDateTime> until = cashierParseDateTime(in.text("sold_out_until"));
    const bool flagged = in.isTrue("is_sold_out") || in.isFalse("is_orderable");
    // A mark whose end time has passed no longer holds, whatever the flags say.
    item.soldOut = flagged && !(until && now.toUTC() >= until->toUTC());
    // The end time is stored only while the mark holds, so an expired one does not linger on the
    // dish; the mode is stored either way.
    if (item.soldOut)
        item.soldOutUntil = until;
    item.soldOutMode = in.text("sold_out_mode", QString());

    item.imageUrl = readImageUrl(in);
    in.forEachObject("tags", [&](const StrictObject &t) {
        MenuItemTag tag;
        tag.name = t.text("name", QString());
        tag.color = t.text("color", QString());
        tag.iconKey = t.text("icon_key", QString());
        // Called for its type check only; the value is not kept.
        t.text("tag_type");
        if (!tag.name.isEmpty())
            item.tags.append(std::move(tag));
    });
    in.forEachObject("allergens", [&](const StrictObject &a) {
        MenuItemAllergen allergen;
        allergen.name = a.text("name", QString());
        allergen.presenceType = a.text("presence_type", QStringLiteral("contains"));
        allergen.allergenCode = a.text("allergen_code", QString());
        allergen.note = a.text("note", QString());
        if (!allergen.name.isEmpty())
            item.allergens.append(std::move(allergen));
    });
    item.specGroups = readSpecGroups(in);
    item.comboGroups = readComboGroups(in);
    return item;
}

// A menu chosen for the catalog; its place in "items" rebuilds its path for errors.
struct MenuEntry {
    QJsonObject menu;
    qsizetype index = 0;
    int rank = 0;
    qint64 sortOrder = 0;
    qint64 menuId = 0;
    bool isDefault = false;
    bool availableNow = true;
};

QList<MenuEntry> selectMenus(const StrictObject &answer)
{
    QList<MenuEntry> all;
    qsizetype index = 0;
    const json::Path itemsPath(answer.path(), "items");
    for (const QJsonValue &value : answer.list("items")) {
        if (value.isObject()) {
            const StrictObject menu(value.toObject(), json::Path(itemsPath, index));
            MenuEntry entry { menu.object(), index };
            const QString kind = menu.text("menu_kind", QString());
            entry.isDefault = menu.isTrue("is_default");
            entry.availableNow = !menu.isFalse("is_available_now");
            // Primary menus rank first and addons second whatever is_default says; for another
            // kind the default flag decides between the two ranks.
            entry.rank = kind == u"primary" ? 0 : kind == u"addon" ? 1 : entry.isDefault ? 0 : 1;
            entry.sortOrder = menu.integer("sort_order", 0);
            entry.menuId = menu.integer("menu_id", 0);
            all.append(std::move(entry));
        }
        ++index;
    }
    QList<MenuEntry> selected;
    for (const MenuEntry &entry : all) {
        if (entry.availableNow)
            selected.append(entry);
    }
    // With no menu available now the catalog still gets one: the default menu, or the first in the
    // answer if none is marked. Only an answer without menus gives an empty list.
    if (selected.isEmpty() && !all.isEmpty()) {
        const auto fallback = std::find_if(
            all.cbegin(), all.cend(), [](const MenuEntry &e) { return e.isDefault; });
        selected.append(fallback != all.cend() ? *fallback : all.first());
    }
    // Rank, then sort order, then id, each only deciding ties of the one before: rank 0 with sort
    // order 9 precedes rank 1 with sort order 1. Full ties keep the answer's order, as the sort is
    // stable.
    std::stable_sort(selected.begin(), selected.end(), [](const MenuEntry &a, const MenuEntry &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.sortOrder != b.sortOrder)
            return a.sortOrder < b.sortOrder;
        return a.menuId < b.menuId;
    });
    return selected;
}

} // namespace

QString cashierAllCategoryLabel(const QString &langCode)
{
    const QString code = langCode.trimmed();
    static const QHash<QString, QString> labels = {
        { QStringLiteral("en"), QStringLiteral("All") },
        { QStringLiteral("es"), QStringLiteral("Todo") },
        { QStringLiteral("fr"), QStringLiteral("Tout") },
        { QStringLiteral("de"), QStringLiteral("Alle") },
        { QStringLiteral("it"), QStringLiteral("Tutto") },
        { QStringLiteral("pt"), QStringLiteral("Tudo") },
    };
    // These six words are tried first and win over the terminal's table. The match is exact after
    // trimming, so "EN" is not found here.
    if (const auto found = labels.constFind(code); found != labels.constEnd())
        return *found;
    // Every other terminal language names it as its table does (Chinese "全部" among them); a
    // code that is no terminal language keeps the menu's own word.
    const QString language = code == QLatin1String("zh") ? QStringLiteral("zh-CN") : code;
    if (posLanguageCodes().contains(language))
        return posT(language, QStringLiteral("cashier.all"));
    return QStringLiteral("全部");
}

CashierCatalog buildCatalogFromApi(const QString &currency, const QJsonObject &menusJson,
    const QJsonObject &tablesJson, const QDateTime &now)
{
    return cashierMapping([&] {
        const json::Path menusRoot("menus");
        const StrictObject answer(menusJson, menusRoot);
        CashierCatalog catalog;
        catalog.currency = currency;
        const QString langCode = answer.text("lang_code", QStringLiteral("zh-CN"));

        const json::Path itemsPath(menusRoot, "items");
        for (const MenuEntry &entry : selectMenus(answer)) {
            // Uses the index from the answer, not the position after sorting, so an error path
            // points at the right menu.
            const json::Path menuPath(itemsPath, entry.index);
            const StrictObject menu(entry.menu, menuPath);
            menu.forEachObject("categories", [&](const StrictObject &category) {
                const qint64 categoryId = category.integer("category_id", 0);
                // The key ties dishes to their category: category 12 gives "c12", and each dish
                // read below carries it as its categoryId.
                const QString key = u'c' + QString::number(categoryId);
                catalog.categories.append({ key, category.text("name", QStringLiteral("分类")) });
                category.forEachObject("items", [&](const StrictObject &dish) {
                    catalog.items.append(
                        readDish(dish, entry.menuId, categoryId, key, now, catalog.currency));
                });
            });
        }
        // Added last and only when there are categories, so a catalog without them does not get a
        // lone "all" entry.
        if (!catalog.categories.isEmpty())
            catalog.categories.prepend(
                { QStringLiteral("__all__"), cashierAllCategoryLabel(langCode) });

        const json::Path tablesRoot("tables");
        catalog.tables = readTables(StrictObject(tablesJson, tablesRoot), currency);
        return catalog;
    });
}

QList<TicketLine> localizeTicketLinesForCatalog(
    const QList<TicketLine> &lines, const CashierCatalog &catalog)
{
    // Ids of 0 are left out of the tables, so a line or option without a real id cannot pick up a
    // name. If an id occurs several times, the last entry's name stays.
    QHash<qint64, QString> dishNames;
    QHash<qint64, QString> optionNames;
    QHash<qint64, std::pair<QString, QString>> comboNames; // group name, option name
    for (const MenuItem &item : catalog.items) {
        if (item.menuItemId > 0)
            dishNames.insert(item.menuItemId, item.name);
        for (const SpecGroup &group : item.specGroups) {
            for (const SpecOption &option : group.options) {
                if (option.id > 0)
                    optionNames.insert(option.id, option.name);
            }
        }
        for (const ComboGroup &group : item.comboGroups) {
            for (const ComboOption &option : group.options) {
                if (option.id > 0)
                    comboNames.insert(option.id, { group.name, option.name });
            }
        }
    }

    const auto renameOptions = [&](const QList<TicketLineOption> &options) {
        QList<TicketLineOption> out;
        out.reserve(options.size());
        for (const TicketLineOption &option : options) {
            // An option the catalog does not know is copied unchanged, keeping the name it came
            // with.
            const auto found = optionNames.constFind(option.specOptionId);
            out.append(found == optionNames.cend() ? option : option.copyWith(*found));
        }
        return out;
    };

    QList<TicketLine> out;
    out.reserve(lines.size());
    for (const TicketLine &line : lines) {
        QList<TicketComboSelection> selections;
        selections.reserve(line.comboSelections.size());
        for (TicketComboSelection selection : line.comboSelections) {
            if (const auto found = comboNames.constFind(selection.comboOptionId);
                found != comboNames.cend()) {
                selection.groupName = found->first;
                selection.name = found->second;
            }
            selection.options = renameOptions(selection.options);
            selections.append(std::move(selection));
        }
        const auto dish = dishNames.constFind(line.menuItemId);
        // An unknown dish passes an empty optional instead of a name. Options and selections are
        // replaced by the renamed lists, which have the same length and order as before.
        out.append(line.copyWith({ .name
            = dish == dishNames.cend() ? std::optional<QString>() : std::optional<QString>(*dish),
            .options = renameOptions(line.options),
            .comboSelections = std::move(selections) }));
    }
    return out;
}

} // namespace quorvale
