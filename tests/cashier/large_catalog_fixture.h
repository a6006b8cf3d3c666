/*
 * Builds JSON answers of a chosen size, with the same content on every run so that timings can be
 * compared. The menus answer nests categories, dishes, combo options and spec groups, each level
 * made by the helper below it, and the tables answer stands alone. Ids and prices are computed
 * from the running number, so a record can be traced back to its position.
 */
#pragma once

// A large restaurant's catalog for the benchmarks: a menus answer of `dishCount` dishes in 40
// categories (every dish with a spec group, every fourth a combo whose components have options,
// tags and allergens on all) and a tables answer of `tableCount` tables, every second one with
// a session and open orders.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace quorvale::test {

// Group 7 has options 70, 71 and 72 at 0, 50 and 100 extra. Exactly one must be chosen, and the
// free first option is the default, so a dish can be ordered without opening its options.
inline QJsonObject sampleSpecGroup(int id)
{
    QJsonArray options;
    for (int o = 0; o < 3; ++o) {
        options.append(QJsonObject { { "spec_option_id", id * 10 + o },
            { "name", QStringLiteral("Option %1").arg(o) }, { "price_delta_minor", o * 50 },
            { "is_default", o == 0 } });
    }
    return { { "spec_group_id", id }, { "name", "Size" }, { "selection_type", "single" },
        { "is_required", true }, { "min_select", 1 }, { "max_select", 1 }, { "options", options } };
}

inline QJsonObject sampleDish(int id)
{
    // Prices run from 800 to 1499 and then repeat: dish 1 costs 801, dish 700 costs 800. The image
    // URLs point at the loopback address, so loading them never reaches an outside server.
    QJsonObject out {
        { "menu_item_id", id },
        { "name", QStringLiteral("Dish %1").arg(id) },
        { "unit_price_minor", 800 + id % 700 },
        { "search_code", QStringLiteral("D%1").arg(id) },
        { "production_name", QStringLiteral("Kitchen %1").arg(id) },
        { "sales_social_proof",
            QJsonObject { { "mode", "approximate" }, { "quantity_threshold", 50 } } },
        { "images",
            QJsonArray { QJsonObject { { "urls",
                QJsonObject { { "thumb_320_square",
                    QStringLiteral("http://127.0.0.1:1/menu/%1.png").arg(id) } } } } } },
        { "tags",
            QJsonArray {
                QJsonObject { { "name", "Spicy" }, { "color", "#d33" }, { "icon_key", "chili" } },
                QJsonObject { { "name", "New" }, { "color", "#3a3" } } } },
        { "allergens",
            QJsonArray { QJsonObject { { "name", "Gluten" }, { "allergen_code", "GL" } },
                QJsonObject { { "name", "Egg" }, { "presence_type", "may_contain" } } } },
        { "spec_groups", QJsonArray { sampleSpecGroup(id) } },
    };
    // Dish 8 gets options 81 to 84, each with a spec group of the same number. Dish 81's own group
    // is also 81, so group ids identify a group only within its dish.
    if (id % 4 == 0) {
        QJsonArray options;
        for (int o = 1; o <= 4; ++o) {
            options.append(QJsonObject { { "combo_option_id", id * 10 + o },
                { "component_menu_item_id", 90000 + o },
                { "name", QStringLiteral("Side %1").arg(o) }, { "quantity", 1 },
                { "spec_groups", QJsonArray { sampleSpecGroup(id * 10 + o) } } });
        }
        out.insert("combo_groups",
            QJsonArray { QJsonObject {
                { "combo_group_id", id }, { "name", "Side" }, { "options", options } } });
    }
    return out;
}

inline QJsonObject sampleMenusAnswer(int dishCount)
{
    QJsonArray categories;
    for (int c = 0; c < 40; ++c) {
        QJsonArray items;
        // Deals the dishes out in turn: 100 dishes put 3 in each of the first 20 categories and 2
        // in the rest, and fewer than 40 leave the last ones empty. Since 40 is a multiple of 4,
        // combos fill every fourth category and appear in no other.
        for (int d = c; d < dishCount; d += 40)
            items.append(sampleDish(d + 1));
        categories.append(QJsonObject { { "category_id", c + 1 },
            { "name", QStringLiteral("Category %1").arg(c + 1) }, { "items", items } });
    }
    return { { "lang_code", "en" }, { "catalog_version", 7 }, { "context_key", "ctx" },
        { "items",
            QJsonArray { QJsonObject {
                { "menu_id", 1 }, { "menu_kind", "primary" }, { "categories", categories } } } } };
}

inline QJsonObject sampleTablesAnswer(int tableCount)
{
    QJsonArray tables;
    for (int t = 1; t <= tableCount; ++t) {
        QJsonObject table { { "id", t }, { "name", QStringLiteral("T%1").arg(t) },
            { "area_id", t % 4 }, { "area_name", QStringLiteral("Area %1").arg(t % 4) },
            { "capacity", 4 } };
        // Odd tables carry no occupancy or session keys at all. Even ones fall in areas 0 and 2
        // only, because the area is t % 4.
        if (t % 2 == 0) {
            table.insert("occupancy", "occupied");
            table.insert("operational_state", "in_service");
            // Table 12 gets session 1200 and orders 121 and 122; the party's count of 2 matches
            // those two summaries.
            table.insert("current_session",
                QJsonObject { { "id", t * 100 }, { "guest_count", 3 },
                    { "opened_at", "2026-03-01T11:00:00Z" },
                    { "parties", QJsonArray { QJsonObject { { "open_order_count", 2 } } } } });
            // The two orders differ on purpose in which keys they carry: one has "order_no" and a
            // total, the other "display_number", a paid status and no total, so reading them takes
            // both routes.
            table.insert("active_order_summaries",
                QJsonArray {
                    QJsonObject { { "id", t * 10 + 1 }, { "order_no", "A1" },
                        { "submitted_at", "2026-03-01T11:05:00Z" }, { "total_minor", 3200 } },
                    QJsonObject { { "id", t * 10 + 2 }, { "display_number", "B2" },
                        { "payment_status", "paid" }, { "effective_kds_required", true },
                        { "submitted_at", "2026-03-01T11:10:00Z" } } });
            // Half is paid, so total, paid and due add up: 3200 + 3200 = 6400.
            table.insert("billing_summary",
                QJsonObject {
                    { "total_minor", 6400 }, { "paid_minor", 3200 }, { "due_minor", 3200 } });
        }
        tables.append(table);
    }
    return { { "items", tables } };
}


} // namespace quorvale::test
