/*
 * Lets quantities of bill lines be picked, collects the picks into groups and sends the groups as
 * a split. Picks sit on the lines until they are added as a group; from then on the group list is
 * the source from which each line's allocated quantity is recomputed. On submit, open picks count
 * as a last group, quantities become whole thousandths, and whatever is left forms a closing group
 * for the original bill before everything goes to submitBillGroups.
 */
#include "features/checkout/application/split_controller.h"

#include <QSet>

#include <algorithm>
#include <cmath>

// Splitting by item: groups of picked quantities, sent as one bill per group.

namespace quorvale {

void SplitController::pickLine(int index, double quantity)
{
    if (index < 0 || index >= m_state.splitLines.size())
        return;
    mutate([index, quantity](SplitState &state) {
        SplitLine &line = state.splitLines[index];
        // NaN would pass through std::clamp unchanged, so anything not finite becomes 0 first.
        const double wanted = std::isfinite(quantity) ? quantity : 0;
        line.pickedQuantity = std::clamp(wanted, 0.0, line.remainingQty());
        state.errorText.clear();
    });
}

namespace {

// Thousandths of a real quantity; what cannot be a quantity counts as none.
qint64 toMilli(double quantity)
{
    // 1.5 becomes 1500, and 0.0004 rounds to 0. The upper bound keeps the result well inside
    // qint64 and within the range where a double still holds whole numbers exactly.
    const double milli = quantity * 1000.0;
    if (!std::isfinite(milli) || milli <= 0 || milli > 9.0e15)
        return 0;
    return static_cast<qint64>(std::llround(milli));
}

} // namespace

std::optional<ItemSplitGroup> SplitController::currentItemGroup(const SplitState &state)
{
    ItemSplitGroup group;
    for (const SplitLine &line : state.splitLines) {
        if (line.pickedQuantity > 0)
            group.selections.append({line.billItemId, line.pickedQuantity, line.estimateMinor()});
    }
    if (group.selections.isEmpty())
        return std::nullopt;
    return group;
}

bool SplitController::itemGroupsConsumeWholeBill(const SplitState &state,
                                                 const QList<ItemSplitGroup> &groups)
{
    // all_of is true for an empty range, so a bill without lines has to be answered here.
    if (state.splitLines.isEmpty())
        return false;
    QHash<qint64, double> taken;
    for (const ItemSplitGroup &group : groups) {
        for (const ItemSplitSelection &selection : group.selections)
            taken[selection.billItemId] += selection.quantity;
    }
    return std::all_of(state.splitLines.begin(), state.splitLines.end(),
                       [&taken](const SplitLine &line) {
                           // Half a thousandth of slack absorbs floating-point error without
                           // hiding a real remainder: three picks of 0.333 from a quantity of 1
                           // make 0.999, below 0.9995, so the line is not used up.
                           return taken.value(line.billItemId) >= line.quantity - 0.0005;
                       });
}

// True when no item of the group matches a bill line with an amount above zero, which includes an
// empty group. Without a bill there is nothing to judge by, and the answer is false.
bool SplitController::groupCostsNothing(const SplitState &state,
                                        const CheckoutSplitGroupInput &group)
{
    if (!state.bill)
        return false;
    const QList<CheckoutBillItem> &billItems = state.bill->items;
    return std::none_of(group.items.begin(), group.items.end(), [&billItems](const auto &item) {
        return std::any_of(billItems.begin(), billItems.end(), [&item](const CheckoutBillItem &line) {
            return line.id == item.billItemId && line.amountMinor > 0;
        });
    });
}

namespace {

CheckoutSplitGroupInput asInput(const ItemSplitGroup &group)
{
    CheckoutSplitGroupInput input;
    for (const ItemSplitSelection &selection : group.selections)
        input.items.append({selection.billItemId, toMilli(selection.quantity)});
    return input;
}

} // namespace

// Allocations are summed afresh from all groups instead of being adjusted by the one that changed,
// so adding and removing a group share this one step. It must run after each change to itemGroups.
void SplitController::recalculateItemAllocations(SplitState &state)
{
    QHash<qint64, double> allocated;
    for (const ItemSplitGroup &group : std::as_const(state.itemGroups)) {
        for (const ItemSplitSelection &selection : group.selections)
            allocated[selection.billItemId] += selection.quantity;
    }
    for (SplitLine &line : state.splitLines) {
        const double quantity = std::isfinite(line.quantity) ? std::max(line.quantity, 0.0) : 0.0;
        line.allocatedQuantity = std::clamp(allocated.value(line.billItemId), 0.0, quantity);
        // A pick made earlier is cut back if the line no longer has that much to give.
        line.pickedQuantity = std::clamp(line.pickedQuantity, 0.0, line.remainingQty());
    }
}

// The first refusal that applies is shown and leaves groups and picks as they were. Taking the
// whole bill is refused only for the first group; a later one may use up the rest, because the
// bill is then already divided.
void SplitController::addCurrentItemGroup()
{
    const std::optional<ItemSplitGroup> group = currentItemGroup(m_state);
    QString refusal;
    if (!group)
        refusal = t("split.pick_items_first");
    else if (m_state.itemGroups.size() >= maxItemGroups)
        refusal = t("split.max_item_groups");
    else if (m_state.itemGroups.isEmpty() && itemGroupsConsumeWholeBill(m_state, {*group}))
        refusal = t("split.no_full_split");
    else if (groupCostsNothing(m_state, asInput(*group)))
        refusal = t("split.group_costs_nothing");
    if (!refusal.isEmpty()) {
        mutate([&refusal](SplitState &state) { state.errorText = refusal; });
        return;
    }
    // The group was copied from the picks beforehand, so they can be reset here. A line of 3 with
    // 2 picked ends with 2 allocated and 0 picked.
    mutate([&group](SplitState &state) {
        state.itemGroups.append(*group);
        for (SplitLine &line : state.splitLines)
            line.pickedQuantity = 0;
        recalculateItemAllocations(state);
        state.errorText.clear();
    });
}

void SplitController::removeItemGroup(int index)
{
    if (index < 0 || index >= m_state.itemGroups.size())
        return;
    mutate([index](SplitState &state) {
        state.itemGroups.removeAt(index);
        recalculateItemAllocations(state);
        state.errorText.clear();
    });
}

QCoro::Task<> SplitController::submitItemsSplit()
{
    if (!m_state.bill || m_state.bill->id <= 0)
        co_return;
    // Open picks join a local copy, so a submit that is refused leaves the stored groups and the
    // picks untouched.
    QList<ItemSplitGroup> groups = m_state.itemGroups;
    if (const std::optional<ItemSplitGroup> current = currentItemGroup(m_state))
        groups.append(*current);
    if (groups.isEmpty()) {
        mutate([this](SplitState &state) { state.errorText = t("split.pick_items_first"); });
        co_return;
    }
    const bool wholeBill = itemGroupsConsumeWholeBill(m_state, groups);
    // One group that takes everything is no split.
    if (wholeBill && groups.size() < 2) {
        mutate([this](SplitState &state) { state.errorText = t("split.no_full_split"); });
        co_return;
    }
    // Counted in whole thousandths so that subtraction is exact: 3000 less groups of 1000 and 500
    // leaves 1500 for the original bill.
    QHash<qint64, qint64> remaining;
    for (const SplitLine &line : m_state.splitLines)
        remaining[line.billItemId] += toMilli(line.quantity);
    QList<CheckoutSplitGroupInput> inputs;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        CheckoutSplitGroupInput input;
        input.groupType = QStringLiteral("item");
        input.payerLabel = QStringLiteral("P%1").arg(i + 1);
        for (const ItemSplitSelection &selection : groups[i].selections) {
            const qint64 milli = toMilli(selection.quantity);
            input.items.append({selection.billItemId, milli});
            remaining[selection.billItemId] -= milli;
        }
        inputs.append(input);
    }
    // The remainder is sent as a group of its own. This also gives a single picked group the
    // second group that submitBillGroups requires.
    if (!wholeBill) {
        CheckoutSplitGroupInput rest;
        rest.groupType = QStringLiteral("item");
        rest.payerLabel = t("split.original_bill");
        QSet<qint64> listed;
        for (const SplitLine &line : m_state.splitLines) {
            const qint64 left = remaining.value(line.billItemId);
            // What is left is summed per item id, so an id found on several lines may be listed
            // only once or its remainder would be sent twice.
            if (left > 0 && !listed.contains(line.billItemId)) {
                rest.items.append({line.billItemId, left});
                listed.insert(line.billItemId);
            }
        }
        inputs.append(rest);
    }
    // A group of free items would be a share that asks nothing.
    if (std::any_of(inputs.begin(), inputs.end(),
                    [this](const auto &input) { return groupCostsNothing(m_state, input); })) {
        mutate([this](SplitState &state) { state.errorText = t("split.group_costs_nothing"); });
        co_return;
    }
    // The order of the inputs matters: the returned bills are sorted by it, which puts the
    // original bill's remainder last.
    QCoro::Task<> sending = submitBillGroups(QStringLiteral("split-items-%1").arg(m_state.bill->id),
                                             inputs, SplitCheckoutMode::byItem);
    co_await std::move(sending);
}

} // namespace quorvale
