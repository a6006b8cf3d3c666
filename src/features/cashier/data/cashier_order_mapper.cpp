/*
 * Translates between ticket lines and the order service's JSON in both directions. Pending lines
 * become compact request objects holding references and quantities. An order answer becomes
 * submitted lines in two passes, the first collecting the active rows and their ids, the second
 * building a line per top-level or orphaned row and folding its components in. Gift and discount
 * marks are looked up by order item id in the benefit facts. The strict reads run inside
 * cashierMapping, so one bad value fails the whole order instead of yielding part of it.
 */
#include "features/cashier/data/cashier_order_mapper.h"

#include "core/json_readers.h"
#include "core/json_strict_readers.h"
#include "features/cashier/data/cashier_mapping_error.h"
#include "features/cashier/domain/cashier_arithmetic.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace quorvale {

using json::StrictObject;
using namespace cashier;

namespace {

QJsonArray optionPayload(const QList<TicketLineOption> &options)
{
    QJsonArray out;
    for (const TicketLineOption &option : options) {
        out.append(QJsonObject { { QStringLiteral("spec_option_id"), option.specOptionId },
            { QStringLiteral("quantity"), option.quantity } });
    }
    return out;
}

int capQuantity(qint64 quantity)
{
    // The cap is applied while the value is still 64 bits wide, so a huge number cannot wrap when
    // narrowed to int: 5000 gives 999, 0 and -3 give 1.
    return quantity >= 1 ? int(std::min<qint64>(quantity, 999)) : 1;
}

QList<TicketLineOption> readOptions(const StrictObject &row)
{
    QList<TicketLineOption> out;
    row.forEachObject("options", [&](const StrictObject &entry) {
        TicketLineOption option;
        option.specGroupId = entry.integer("spec_group_id", 0);
        option.specOptionId = entry.integer("spec_option_id", 0);
        option.name = entry.text("option_name", QString()).trimmed();
        option.priceDeltaMinor = entry.integer("price_delta_minor", 0);
        option.quantity = int(std::clamp<qint64>(entry.integer("quantity", 1), 1, 999));
        // An option is kept only with a positive id and a name that is not blank after trimming.
        // Its values are all read before this test, so a wrong kind in a dropped option fails the
        // mapping too.
        if (option.specOptionId > 0 && !option.name.isEmpty())
            out.append(std::move(option));
    });
    return out;
}

} // namespace

QJsonObject posOrderLinePayload(const TicketLine &line)
{
    QJsonObject out { { QStringLiteral("menu_id"), line.menuId },
        { QStringLiteral("category_id"), line.categoryId },
        { QStringLiteral("menu_item_id"), line.menuItemId },
        { QStringLiteral("quantity"), line.quantity } };
    if (!line.options.isEmpty())
        out.insert(QStringLiteral("options"), optionPayload(line.options));
    if (!line.comboSelections.isEmpty()) {
        QJsonArray selections;
        for (const TicketComboSelection &selection : line.comboSelections) {
            QJsonObject entry { { QStringLiteral("combo_group_id"), selection.comboGroupId },
                { QStringLiteral("combo_option_id"), selection.comboOptionId },
                { QStringLiteral("quantity"), selection.quantity } };
            if (!selection.options.isEmpty())
                entry.insert(QStringLiteral("options"), optionPayload(selection.options));
            selections.append(entry);
        }
        out.insert(QStringLiteral("combo_selections"), selections);
    }
    return out;
}

int parsePOSOrderQuantity(const QJsonValue &value)
{
    if (value.isDouble())
        return capQuantity(roundHalfAwayFromZero(value.toDouble()));
    const QString text = json::text(value);
    if (text.isEmpty())
        return 1;
    bool ok = false;
    // A text such as "2.5" fails as a whole number, is read as a decimal below and rounds to 3.
    const qint64 whole = text.toLongLong(&ok, 10);
    if (ok)
        return capQuantity(whole);
    const double decimal = text.toDouble(&ok);
    // Qt reads "inf" and "nan" as valid doubles, so ok alone is not enough; both end as 1.
    if (ok && std::isfinite(decimal))
        return capQuantity(roundHalfAwayFromZero(decimal));
    return 1;
}

// Unlike the line quantity, the value is neither rounded nor capped: 0.5 stays 0.5, and a 0 stays
// 0.
double parsePOSOrderDecimal(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double parsed = json::text(value).toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 1.0;
}

QList<TicketLine> ticketLinesFromPOSOrder(
    const QJsonObject &orderJson, const std::optional<LoadedOrderBenefitFacts> &benefitFacts)
{
    const LoadedOrderBenefitFacts facts
        = benefitFacts ? *benefitFacts : loadedOrderBenefitFactsFromOrder(orderJson);
    return cashierMapping([&] {
        const json::Path root;
        const StrictObject order(orderJson, root);
        const json::Path itemsPath(root, "items");

        struct Row {
            qsizetype index;
            QJsonObject object;
            qint64 id;
            qint64 parentId;
        };
        QList<Row> rows;
        QSet<qint64> keptIds;
        // Counts entries that are skipped too, so an error path names the row's place in the
        // answer and not its place in the filtered list.
        qsizetype index = 0;
        for (const QJsonValue &value : order.list("items")) {
            if (value.isObject()) {
                const StrictObject row(value.toObject(), json::Path(itemsPath, index));
                // The ids are read before the status is tested, so a wrong kind fails the order
                // even on an inactive row. A row without a status counts as active.
                const QString status = row.text("status", QStringLiteral("active"));
                const qint64 id = row.integer("id", 0);
                const qint64 parentId = row.integer("parent_order_item_id", 0);
                if (status.toLower() == u"active") {
                    rows.append({ index, row.object(), id, parentId });
                    keptIds.insert(id);
                }
            }
            ++index;
        }

        QHash<qint64, QList<qsizetype>> componentsByParent; // positions in `rows`
        QList<qsizetype> lineRows;
        // Needs the full id set from the first pass, since a component may come before its parent.
        // With rows 10, 11 (parent 10) and 12 (parent 99, not kept), 11 is filed under 10, while
        // 10 and 12 become lines.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row &row = rows.at(i);
            if (row.parentId > 0)
                componentsByParent[row.parentId].append(i);
            if (row.parentId <= 0 || !keptIds.contains(row.parentId))
                lineRows.append(i);
        }

        QList<TicketLine> lines;
        lines.reserve(lineRows.size());
        for (const qsizetype position : lineRows) {
            const Row &row = rows.at(position);
            const json::Path at(itemsPath, row.index);
            const StrictObject in(row.object, at);
            const LoadedOrderItemBenefitFact fact = facts.itemFacts.value(row.id);

            TicketLine line;
            line.id = QStringLiteral("submitted-") + QString::number(row.id);
            line.name = in.text("name", QStringLiteral("菜品"));
            // At least 1 by the parser's rule, which the per-set division below relies on.
            line.quantity = parsePOSOrderQuantity(in.value("quantity"));
            line.unitPriceMinor = in.integer("unit_price_minor", 0);
            line.menuId = in.integer("menu_id", 0);
            line.categoryId = in.integer("category_id", 0);
            line.menuItemId = in.integer("menu_item_id", 0);
            line.orderItemId = row.id;
            line.giftAdjustmentId = fact.giftAdjustmentId;
            line.discountAdjustmentId = fact.discountAdjustmentId;
            line.discountMinor = fact.discountAmountMinor;
            line.discountReason = fact.discountReason;
            if (const QString spec = in.text("options_text", QString()).trimmed(); !spec.isEmpty())
                line.specText = spec;
            if (const QString note = in.text("note", QString()).trimmed(); !note.isEmpty())
                line.note = note;
            line.isGift = fact.giftAdjustmentId > 0;
            line.giftReasonCode
                = fact.giftAdjustmentId >= 1 ? QStringLiteral("loaded_order") : QString();
            line.giftReason = fact.giftReason;
            line.submitted = true;
            line.options = readOptions(in);

            // The line's total is the parent row's plus each component's: 2000 with components of
            // 300 and 0 gives 2300. The unit price stays the parent's own. Saturating addition
            // stops at the limit instead of overflowing.
            qint64 total = in.integer("total_minor", 0);
            for (const qsizetype componentPosition : componentsByParent.value(row.id)) {
                const Row &componentRow = rows.at(componentPosition);
                const json::Path componentAt(itemsPath, componentRow.index);
                const StrictObject component(componentRow.object, componentAt);
                total = addSaturating(total, component.integer("total_minor", 0));
                TicketComboSelection selection;
                selection.comboGroupId = component.integer("combo_group_id", 0);
                selection.comboOptionId = component.integer("combo_option_id", 0);
                selection.menuItemId = component.integer("menu_item_id", 0);
                selection.groupName = component.text("combo_group_name", QString()).trimmed();
                selection.name = component.text("name", QStringLiteral("菜品"));
                selection.unitPriceMinor = component.integer("unit_price_minor", 0);
                // The answer counts components over the whole line, the ticket counts them per
                // set: 6 pieces on a line of 2 sets give 3.0.
                selection.quantityPerSet
                    = parsePOSOrderDecimal(component.value("quantity")) / line.quantity;
                // The amount sits entirely in quantityPerSet, so the selection itself counts once.
                selection.quantity = 1;
                selection.options = readOptions(component);
                line.comboSelections.append(std::move(selection));
            }
            line.serverTotalMinor = total;
            lines.append(std::move(line));
        }
        return lines;
    });
}

} // namespace quorvale
