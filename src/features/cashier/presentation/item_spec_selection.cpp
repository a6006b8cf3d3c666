/*
 * Holds the choices made for one dish and applies the rules on them. The constructor picks
 * defaults, the tap and step methods change quantities within the group limits, and
 * missingRequired() tells what still blocks confirming. The state is three maps from ids to
 * quantities: m_spec for the dish's own groups, m_combo for combo options, and m_component for the
 * groups inside a combo option, keyed by that option's id. The results and the unit price are
 * derived from these maps by walking the dish's lists, so choices stored under an unchosen combo
 * option do not count.
 */
#include "features/cashier/presentation/item_spec_selection.h"

#include "features/cashier/domain/cashier_arithmetic.h"

#include <algorithm>

namespace quorvale {

namespace {

bool isType(const QString &selectionType, const char *type)
{
    return selectionType == QLatin1String(type);
}

// Counts pieces, where size() counts distinct options: for A twice and B once this gives 3 and
// size() gives 2.
int sumOf(const ItemSpecSelection::Quantities &choices)
{
    int sum = 0;
    for (const int quantity : choices)
        sum += quantity;
    return sum;
}

const SpecOption *specOption(const SpecGroup &group, qint64 optionId)
{
    for (const SpecOption &option : group.options) {
        if (option.id == optionId)
            return &option;
    }
    return nullptr;
}

// Serves the dish's groups and those of a combo option. The pointer leads into the given list, so
// it is valid only while that list is unchanged.
const SpecGroup *groupIn(const QList<SpecGroup> &groups, qint64 groupId)
{
    for (const SpecGroup &group : groups) {
        if (group.id == groupId)
            return &group;
    }
    return nullptr;
}

// Another option fits unless the group has an upper limit and holds that many already.
bool hasRoom(const ItemSpecSelection::Quantities &choices, qint64 maxSelect)
{
    return maxSelect < 1 || choices.size() < maxSelect;
}

// A chosen option goes; another one comes when it fits.
void toggle(ItemSpecSelection::Quantities &choices, qint64 optionId, qint64 maxSelect)
{
    if (choices.contains(optionId))
        choices.remove(optionId);
    else if (hasRoom(choices, maxSelect))
        choices.insert(optionId, 1);
}

// How many choices a required group asks for.
qint64 specNeed(const SpecGroup &group)
{
    return group.minSelect > 0 ? group.minSelect : 1;
}

} // namespace

ItemSpecSelection::ItemSpecSelection(MenuItem item)
    : m_item(std::move(item))
{
    m_spec = defaultSpecSelections(m_item.specGroups);
    for (const ComboGroup &group : std::as_const(m_item.comboGroups)) {
        // A minSelect of 1 or more counts even if the group is not marked required; a required
        // group without one needs 1. missingRequired() uses the same rule, and the two must stay
        // alike.
        const qint64 need = group.minSelect >= 1 ? group.minSelect : (group.required ? 1 : 0);
        if (need == 0)
            continue;
        // Pointers into m_item, which this loop does not change; sold-out options are never
        // preselected.
        QList<const ComboOption *> candidates;
        for (const ComboOption &option : group.options) {
            if (!option.soldOut)
                candidates.append(&option);
        }
        // Defaults come first and, the partition being stable, both parts keep the menu's order.
        // With A, B (default) and C, and a need of 2, the order becomes B, A, C, and B and A are
        // chosen.
        std::stable_partition(candidates.begin(), candidates.end(),
            [](const ComboOption *option) { return option->isDefault; });
        // A "single" group gets at most one option whatever its minimum. If too few options are
        // available the group stays short, and missingRequired() names it.
        const qsizetype count = isType(group.selectionType, "single")
            ? std::min<qsizetype>(1, candidates.size())
            : std::min<qsizetype>(need, candidates.size());
        for (qsizetype i = 0; i < count; ++i) {
            const ComboOption &option = *candidates.at(i);
            m_combo[group.id].insert(option.id, 1);
            m_component.insert(option.id, defaultSpecSelections(option.specGroups));
        }
    }
}

// Picks one option for each required group that has options: the first flagged as default, else
// the first in the list. Only one is picked even if minSelect is higher, so a group asking for 2
// stays incomplete until the user adds another. Optional groups get no entry.
ItemSpecSelection::GroupChoices ItemSpecSelection::defaultSpecSelections(
    const QList<SpecGroup> &groups)
{
    GroupChoices out;
    for (const SpecGroup &group : groups) {
        if (!group.required || group.options.isEmpty())
            continue;
        const auto flagged = std::find_if(group.options.cbegin(), group.options.cend(),
            [](const SpecOption &option) { return option.isDefault; });
        const SpecOption &chosen
            = flagged != group.options.cend() ? *flagged : group.options.first();
        out[group.id].insert(chosen.id, 1);
    }
    return out;
}

const SpecGroup *ItemSpecSelection::specGroup(qint64 groupId) const
{
    return groupIn(m_item.specGroups, groupId);
}

const ComboGroup *ItemSpecSelection::comboGroup(qint64 groupId) const
{
    for (const ComboGroup &group : m_item.comboGroups) {
        if (group.id == groupId)
            return &group;
    }
    return nullptr;
}

const ComboOption *ItemSpecSelection::comboOption(const ComboGroup &group, qint64 optionId)
{
    for (const ComboOption &option : group.options) {
        if (option.id == optionId)
            return &option;
    }
    return nullptr;
}

// Looks through all combo groups and returns the first match, so component choices rely on an
// option id occurring once in the dish.
const ComboOption *ItemSpecSelection::comboOption(qint64 optionId) const
{
    for (const ComboGroup &group : m_item.comboGroups) {
        if (const ComboOption *option = comboOption(group, optionId))
            return option;
    }
    return nullptr;
}

int ItemSpecSelection::specQuantity(qint64 groupId, qint64 optionId) const
{
    // value() gives an empty map or 0 for unknown ids and, unlike operator[], adds no entry.
    return m_spec.value(groupId).value(optionId);
}

int ItemSpecSelection::comboQuantity(qint64 groupId, qint64 optionId) const
{
    return m_combo.value(groupId).value(optionId);
}

int ItemSpecSelection::componentSpecQuantity(
    qint64 comboOptionId, qint64 groupId, qint64 optionId) const
{
    return m_component.value(comboOptionId).value(groupId).value(optionId);
}

void ItemSpecSelection::setQuantity(Quantities &choices, qint64 optionId, int quantity)
{
    if (quantity <= 0)
        choices.remove(optionId);
    else
        choices.insert(optionId, quantity);
}

// Changes one option's quantity, or leaves it as it was if a limit forbids the step. A step beyond
// maxQuantity is refused whole, not cut down: from 2 with a maximum of 3, a delta of 2 leaves 2.
void ItemSpecSelection::stepWithLimits(
    Quantities &choices, const SpecGroup &group, const SpecOption &option, int delta)
{
    const int old = choices.value(option.id);
    const int next = old + delta;
    if (next <= 0) {
        choices.remove(option.id);
        return;
    }
    // maxSelect limits how many distinct options the group holds, so it matters only when an
    // option is new; raising one already chosen takes no further place.
    if (old == 0 && !hasRoom(choices, group.maxSelect))
        return;
    // A maxQuantity of 0 means no upper limit for the option.
    if (option.maxQuantity > 0 && next > option.maxQuantity)
        return;
    choices.insert(option.id, next);
}

void ItemSpecSelection::tapSpecOption(qint64 groupId, qint64 optionId)
{
    const SpecGroup *group = specGroup(groupId);
    const SpecOption *option = group ? specOption(*group, optionId) : nullptr;
    if (!option)
        return;
    if (isType(group->selectionType, "quantity")) {
        stepSpecOption(groupId, optionId, 1);
        return;
    }
    Quantities &choices = m_spec[groupId];
    // Only "multiple" toggles. Any other type left here acts as a single choice: the tapped option
    // replaces the rest, and tapping it again keeps it.
    if (isType(group->selectionType, "multiple"))
        toggle(choices, optionId, group->maxSelect);
    else
        choices = { { optionId, 1 } };
    // Toggling may have removed the last option, and operator[] may have just created an empty
    // entry; either way the group's entry goes. `choices` refers into that entry and must not be
    // used afterwards.
    if (choices.isEmpty())
        m_spec.remove(groupId);
}

void ItemSpecSelection::stepSpecOption(qint64 groupId, qint64 optionId, int delta)
{
    const SpecGroup *group = specGroup(groupId);
    const SpecOption *option = group ? specOption(*group, optionId) : nullptr;
    if (!option)
        return;
    stepWithLimits(m_spec[groupId], *group, *option, delta);
    if (m_spec.value(groupId).isEmpty())
        m_spec.remove(groupId);
}

// Fills in defaults only on first contact with the option. Changes made to its components
// therefore survive when the option is deselected and chosen again.
void ItemSpecSelection::ensureComponentDefaults(const ComboOption &option)
{
    if (!m_component.contains(option.id))
        m_component.insert(option.id, defaultSpecSelections(option.specGroups));
}

void ItemSpecSelection::selectCombo(qint64 groupId, qint64 optionId)
{
    const ComboGroup *group = comboGroup(groupId);
    const ComboOption *option = group ? comboOption(*group, optionId) : nullptr;
    if (!option || option->soldOut)
        return;
    ensureComponentDefaults(*option);
    Quantities &choices = m_combo[groupId];
    // Here "single" replaces, "quantity" adds a piece, and any other type toggles, unlike
    // tapSpecOption(), where an unknown type acts as a single choice.
    if (isType(group->selectionType, "single")) {
        choices = { { optionId, 1 } };
    } else if (isType(group->selectionType, "quantity")) {
        // The limit is on pieces over the whole group: with maxSelect 3, A twice and B once
        // already fill it, and a tap on either adds nothing.
        if (group->maxSelect < 1 || sumOf(choices) < group->maxSelect)
            choices.insert(optionId, choices.value(optionId) + 1);
    } else {
        toggle(choices, optionId, group->maxSelect);
    }
    if (choices.isEmpty())
        m_combo.remove(groupId);
}

void ItemSpecSelection::stepCombo(qint64 groupId, qint64 optionId, int delta)
{
    const ComboGroup *group = comboGroup(groupId);
    const ComboOption *option = group ? comboOption(*group, optionId) : nullptr;
    // Being sold out blocks only adding; pieces already chosen can still be taken away.
    if (!option || (delta > 0 && option->soldOut))
        return;
    ensureComponentDefaults(*option);
    Quantities &choices = m_combo[groupId];
    const int next = choices.value(optionId) + delta;
    // The group limit is checked only for upward steps, so a full group can always be reduced.
    if (next <= 0)
        choices.remove(optionId);
    else if (!(delta > 0 && group->maxSelect > 0 && sumOf(choices) >= group->maxSelect))
        choices.insert(optionId, next);
    if (choices.isEmpty())
        m_combo.remove(groupId);
}

void ItemSpecSelection::selectComponentSpec(qint64 comboOptionId, qint64 groupId, qint64 optionId)
{
    const ComboOption *combo = comboOption(comboOptionId);
    const SpecGroup *group = combo ? groupIn(combo->specGroups, groupId) : nullptr;
    const SpecOption *option = group ? specOption(*group, optionId) : nullptr;
    if (!option)
        return;
    // This must come before the operator[] below, which would create an empty entry;
    // ensureComponentDefaults() would then take the option as already set up and its defaults
    // would be lost.
    ensureComponentDefaults(*combo);
    GroupChoices &component = m_component[comboOptionId];
    Quantities &choices = component[groupId];
    if (isType(group->selectionType, "single")) {
        choices = { { optionId, 1 } };
    } else if (isType(group->selectionType, "quantity")) {
        stepWithLimits(choices, *group, *option, 1);
    } else {
        toggle(choices, optionId, group->maxSelect);
    }
    // Removes only the inner group. The option's own entry stays, even when empty, so that the
    // defaults do not return over a choice the user has cleared.
    if (choices.isEmpty())
        component.remove(groupId);
}

void ItemSpecSelection::stepComponentSpec(
    qint64 comboOptionId, qint64 groupId, qint64 optionId, int delta)
{
    const ComboOption *combo = comboOption(comboOptionId);
    const SpecGroup *group = combo ? groupIn(combo->specGroups, groupId) : nullptr;
    const SpecOption *option = group ? specOption(*group, optionId) : nullptr;
    if (!option)
        return;
    ensureComponentDefaults(*combo);
    GroupChoices &component = m_component[comboOptionId];
    stepWithLimits(component[groupId], *group, *option, delta);
    if (component.value(groupId).isEmpty())
        component.remove(groupId);
}

// Finds the first gap in the order of the dish's lists: its own groups, then each combo group,
// followed by the components of that group's chosen options. A component gap carries both names,
// such as "Cola · Size".
QString ItemSpecSelection::missingRequired() const
{
    for (const SpecGroup &group : m_item.specGroups) {
        // Groups of options count distinct options, whatever their quantities, and their minimum
        // applies only when they are marked required.
        if (group.required && m_spec.value(group.id).size() < specNeed(group))
            return group.name;
    }
    for (const ComboGroup &group : m_item.comboGroups) {
        const Quantities choices = m_combo.value(group.id);
        // A "quantity" combo group counts pieces, so one option taken twice meets a minimum of 2;
        // the other types need two different options.
        const qint64 count
            = isType(group.selectionType, "quantity") ? sumOf(choices) : choices.size();
        const qint64 need = group.minSelect >= 1 ? group.minSelect : (group.required ? 1 : 0);
        if (count < need)
            return group.name;
        for (const ComboOption &option : group.options) {
            // Components of an option that is not chosen may be incomplete without blocking the
            // dish.
            if (!choices.contains(option.id))
                continue;
            const GroupChoices component = m_component.value(option.id);
            for (const SpecGroup &spec : option.specGroups) {
                if (spec.required && component.value(spec.id).size() < specNeed(spec))
                    return option.name + QStringLiteral(" · ") + spec.name;
            }
        }
    }
    return {};
}

// Walks the groups rather than the stored choices, so the output follows the menu's order and not
// the order of the taps.
QList<TicketLineOption> ItemSpecSelection::optionsOf(
    const QList<SpecGroup> &groups, const GroupChoices &choices)
{
    QList<TicketLineOption> out;
    for (const SpecGroup &group : groups) {
        const Quantities chosen = choices.value(group.id);
        for (const SpecOption &option : group.options) {
            if (const int quantity = chosen.value(option.id); quantity >= 1)
                out.append(TicketLineOption::fromSpecOption(option, group.id, quantity));
        }
    }
    return out;
}

QList<TicketLineOption> ItemSpecSelection::result() const
{
    return optionsOf(m_item.specGroups, m_spec);
}

// Component choices are taken up only together with their chosen option, so those kept for a
// deselected one stay out of the ticket.
QList<TicketComboSelection> ItemSpecSelection::comboResult() const
{
    QList<TicketComboSelection> out;
    for (const ComboGroup &group : m_item.comboGroups) {
        const Quantities chosen = m_combo.value(group.id);
        for (const ComboOption &option : group.options) {
            if (const int quantity = chosen.value(option.id); quantity >= 1)
                out.append(TicketComboSelection::fromComboOption(group, option, quantity,
                    optionsOf(option.specGroups, m_component.value(option.id))));
        }
    }
    return out;
}

ItemConfiguration ItemSpecSelection::configuration() const
{
    return { result(), comboResult() };
}

// Adds the deltas of the same lists that configuration() returns, so the shown price and the
// confirmed choices agree. A dish at 1000 with an option total of 150 and a combo delta of 200
// gives 1350.
qint64 ItemSpecSelection::unitMinor() const
{
    qint64 unit = m_item.unitPriceMinor;
    for (const TicketLineOption &option : result())
        unit = cashier::addSaturating(unit, option.totalDeltaMinor());
    for (const TicketComboSelection &selection : comboResult())
        unit = cashier::addSaturating(unit, selection.unitDeltaMinor());
    return unit;
}

} // namespace quorvale
