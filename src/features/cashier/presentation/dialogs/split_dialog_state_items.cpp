/*
 * Presents the two ways of splitting by bill lines: picking quantities into groups, and planning
 * groups from who ordered what. Both read the controller's state and send changes back to it by
 * row position, so the lists shown must keep the order of the lists they come from. For orderers,
 * each shared item carries its assignment as a short text value, which assignSharedItem() parses
 * back into a choice for the controller. The amounts shown for groups are estimates made for
 * display.
 */
#include "features/cashier/presentation/dialogs/split_dialog_state.h"

#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"

#include <algorithm>
#include <cmath>

// Splitting by item and by who ordered: the bill's lines to pick into groups, the orderers with
// their items, and the shared items to assign.

namespace quorvale {

namespace {

bool isWhole(double quantity)
{
    // The tolerance absorbs floating-point residue: 2.9999999999 is 1e-10 away from 3 and counts
    // as whole, while 2.5 does not.
    return std::fabs(quantity - std::round(quantity)) < 1e-9;
}

QString quantityLabel(double quantity)
{
    // Whole quantities are rounded, not cut, so 2.9999999999 reads "3" and not "2". Others keep up
    // to ten significant digits without trailing zeros, so 1.50 reads "1.5".
    if (isWhole(quantity))
        return QString::number(static_cast<qint64>(std::llround(quantity)));
    return QString::number(quantity, 'g', 10);
}

} // namespace

QVariantList SplitDialogState::itemLines() const
{
    QVariantList out;
    for (const SplitLine &line : m_controller->state().splitLines) {
        const double remaining = line.remainingQty();
        const bool whole = isWhole(remaining);
        // A line with nothing remaining must not look ticked, although 0 picked is not less than 0
        // remaining; hence the extra test in "checked". The picked text rounds both numbers, so it
        // is exact only for lines marked "whole".
        out.append(QVariantMap{
            {QStringLiteral("name"), line.name},
            {QStringLiteral("totalText"),
             posT(m_langCode, QStringLiteral("split.item_total"),
                  {{QStringLiteral("qty"), quantityLabel(remaining)},
                   {QStringLiteral("amount"), money(line.amountMinor)}})},
            {QStringLiteral("whole"), whole},
            {QStringLiteral("checked"), remaining > 0 && line.pickedQuantity >= remaining},
            {QStringLiteral("pickedText"),
             quantityLabel(std::round(line.pickedQuantity)) + QLatin1Char('/')
                 + quantityLabel(std::round(remaining))},
            {QStringLiteral("picking"), line.pickedQuantity > 0},
            {QStringLiteral("canLower"), line.pickedQuantity > 0},
            {QStringLiteral("canRaise"), line.pickedQuantity < remaining}});
    }
    return out;
}

bool SplitDialogState::canAddItemGroup() const
{
    const QList<SplitLine> &lines = m_controller->state().splitLines;
    return std::any_of(lines.begin(), lines.end(),
                       [](const SplitLine &line) { return line.pickedQuantity > 0; });
}

QVariantList SplitDialogState::itemGroupChips() const
{
    QVariantList out;
    const QList<ItemSplitGroup> &groups = m_controller->state().itemGroups;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        // The number is the group's position, not a lasting name: removing P1 turns P2 into P1.
        // The same position, counted from zero, is what removeItemGroup() takes.
        out.append(QVariantMap{{QStringLiteral("text"),
                                QStringLiteral("P%1 \u00b7 ").arg(i + 1)
                                    + money(groups[i].estimateMinor())}});
    }
    return out;
}

namespace {

QString itemQuantityLabel(const CheckoutBillItem &item)
{
    // Thousandths win when present, so 1500 gives 1.5; below 1 the plain quantity is used.
    const double quantity = item.quantityMilli >= 1 ? item.quantityMilli / 1000.0 : item.quantity;
    return quantityLabel(quantity);
}

// What a planned group is expected to cost: each item's share of its line, truncated.
qint64 estimateGroupMinor(const CheckoutBill &bill, const CheckoutSplitGroupInput &group)
{
    qint64 sum = 0;
    for (const CheckoutSplitGroupItemInput &entry : group.items) {
        for (const CheckoutBillItem &item : bill.items) {
            const qint64 milli = billItemQuantityMilli(item);
            // Multiplying before dividing keeps the fraction: 1000 of 3000 thousandths of a line
            // costing 1000 gives 333. Three such groups add up to 999, so estimates need not sum
            // to the line's amount. The test on the quantity also prevents a division by zero, and
            // an entry whose item is not on the bill adds nothing.
            if (item.id == entry.billItemId && milli >= 1)
                sum += item.amountMinor * entry.quantityMilli / milli;
        }
    }
    return sum;
}

QString assignmentValue(const SharedItemAssignment &assignment)
{
    // These texts must stay in step with parseAssignment(): an orderer with identity 42 becomes
    // "guest:42".
    switch (assignment.choice) {
    case SharedItemSplitChoice::shared:
        return QStringLiteral("shared");
    case SharedItemSplitChoice::equal:
        return QStringLiteral("equal");
    case SharedItemSplitChoice::orderer:
        return QStringLiteral("guest:%1").arg(assignment.guestIdentityId);
    }
    return QStringLiteral("shared");
}

SharedItemAssignment parseAssignment(const QString &value)
{
    if (value == QLatin1String("equal"))
        return {SharedItemSplitChoice::equal, 0};
    // Six is the length of "guest:", so "guest:42" gives 42, and a rest that is not a number gives
    // 0. Any unknown value gets the default assignment, as does "shared", which therefore depends
    // on that default being the shared choice.
    if (value.startsWith(QLatin1String("guest:")))
        return {SharedItemSplitChoice::orderer, value.mid(6).toLongLong()};
    return {};
}

} // namespace

QVariantList SplitDialogState::ordererPersons() const
{
    const SplitState &state = m_controller->state();
    QVariantList out;
    if (!state.ordererPlan)
        return out;
    for (const OrdererSplitPerson &person : state.ordererPlan->persons()) {
        QStringList lines;
        // At most three items are listed and the rest are counted: five items give three lines and
        // a "more" line with 2.
        for (qsizetype i = 0; i < person.items.size() && i < 3; ++i) {
            lines.append(itemQuantityLabel(person.items[i]) + QStringLiteral(" \u00d7 ")
                         + person.items[i].name);
        }
        if (person.items.size() > 3) {
            lines.append(posT(m_langCode, QStringLiteral("split.more_items"),
                              {{QStringLiteral("count"), person.items.size() - 3}}));
        }
        const QString status = person.participantStatus.toLower();
        out.append(QVariantMap{
            {QStringLiteral("label"), m_controller->ordererLabel(person)},
            {QStringLiteral("left"),
             status == QLatin1String("left") || status == QLatin1String("removed")},
            {QStringLiteral("lines"), lines},
            {QStringLiteral("estimate"), money(person.estimatedMinor())}});
    }
    return out;
}

QVariantList SplitDialogState::sharedItemRows() const
{
    const SplitState &state = m_controller->state();
    QVariantList out;
    if (!state.ordererPlan)
        return out;
    // One list serves all rows, as the choices do not depend on the item. "Keep shared" must stay
    // first, because position 0 is the fallback for "current" below.
    QVariantList choices{
        QVariantMap{{QStringLiteral("label"), text("split.keep_shared")},
                    {QStringLiteral("value"), QStringLiteral("shared")}},
        QVariantMap{{QStringLiteral("label"), text("split.equal_all_orderers")},
                    {QStringLiteral("value"), QStringLiteral("equal")}}};
    for (const OrdererSplitPerson &person : state.ordererPlan->persons()) {
        choices.append(QVariantMap{
            {QStringLiteral("label"),
             posT(m_langCode, QStringLiteral("split.assign_to_person"),
                  {{QStringLiteral("name"), m_controller->ordererLabel(person)}})},
            {QStringLiteral("value"), QStringLiteral("guest:%1").arg(person.guestIdentityId)}});
    }
    for (const CheckoutBillItem &item : state.ordererPlan->sharedItems()) {
        const QString value = assignmentValue(state.sharedAssignments.value(item.id));
        // Stays at 0 when no choice matches, for example when the assigned person is no longer in
        // the plan.
        int current = 0;
        for (qsizetype i = 0; i < choices.size(); ++i) {
            if (choices[i].toMap().value(QStringLiteral("value")).toString() == value)
                current = static_cast<int>(i);
        }
        out.append(QVariantMap{
            {QStringLiteral("current"), current},
            {QStringLiteral("text"), itemQuantityLabel(item) + QStringLiteral(" \u00d7 ") + item.name},
            {QStringLiteral("amount"), money(item.amountMinor)},
            {QStringLiteral("value"), assignmentValue(state.sharedAssignments.value(item.id))},
            {QStringLiteral("choices"), choices}});
    }
    return out;
}

QVariantList SplitDialogState::ordererSummary() const
{
    const SplitState &state = m_controller->state();
    QVariantList out;
    if (!state.ordererPlan || !state.bill)
        return out;
    // The groups are built before any row is added, so an assignment to an unknown orderer leaves
    // the summary empty instead of half filled.
    try {
        const QList<CheckoutSplitGroupInput> groups = state.ordererPlan->buildGroups(
            [this](const OrdererSplitPerson &person) { return m_controller->ordererLabel(person); },
            state.sharedAssignments, text("split.shared_bill"));
        for (const CheckoutSplitGroupInput &group : groups) {
            out.append(QVariantMap{{QStringLiteral("text"),
                                    group.payerLabel + QStringLiteral(" \u00b7 ")
                                        + money(estimateGroupMinor(*state.bill, group))}});
        }
    } catch (const UnknownSplitOrderer &) {
        // The start button says so when pressed.
    }
    return out;
}

void SplitDialogState::addItemGroup()
{
    m_controller->addCurrentItemGroup();
}

void SplitDialogState::removeItemGroup(int index)
{
    m_controller->removeItemGroup(index);
}

void SplitDialogState::assignSharedItem(int row, const QString &value)
{
    const auto &plan = m_controller->state().ordererPlan;
    // The plan may have gone or shrunk since the row was drawn, so the position is checked against
    // the current shared items.
    if (!plan || row < 0 || row >= plan->sharedItems().size())
        return;
    m_controller->setSharedAssignment(plan->sharedItems()[row].id, parseAssignment(value));
}

QString SplitDialogState::estimateText() const
{
    const SplitState &state = m_controller->state();
    // Adds the committed groups and the estimates of the lines themselves, then sets the sum
    // against the bill's total.
    qint64 estimate = 0;
    for (const ItemSplitGroup &group : state.itemGroups)
        estimate += group.estimateMinor();
    for (const SplitLine &line : state.splitLines)
        estimate += line.estimateMinor();
    return money(estimate) + QStringLiteral(" / ") + money(state.totalMinor());
}

} // namespace quorvale
