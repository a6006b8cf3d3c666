/*
 * Offers, prepares and submits the split of a bill by orderer, working on the controller's shared
 * split state. The cashier's placing of shared items is stored there first; submitting then builds
 * the groups from the plan and those placings, checks them, and only then hands them to
 * submitBillGroups. A failed check sends nothing and leaves an error text.
 */
#include "features/checkout/application/split_controller.h"

#include <algorithm>

// Splitting by who ordered: one bill per orderer, shared items placed where the cashier says.

namespace quorvale {

OrdererSplitAvailability SplitController::ordererAvailability() const
{
    // The party flag passed to the plan is true only for an order with a party id above 0.
    if (!m_state.bill || !m_state.order)
        return {OrdererSplitUnavailableReason::billLocked};
    return OrdererSplitPlan::availability(*m_state.bill, m_state.order->tableSessionPartyId > 0);
}

void SplitController::setSharedAssignment(qint64 billItemId, SharedItemAssignment assignment)
{
    // Only an item that already has an entry can be placed; an unknown id changes nothing, not
    // even the error text.
    if (!m_state.sharedAssignments.contains(billItemId))
        return;
    mutate([billItemId, assignment](SplitState &state) {
        state.sharedAssignments.insert(billItemId, assignment);
        state.errorText.clear();
    });
}

QString SplitController::ordererLabel(const OrdererSplitPerson &person) const
{
    return person.displayLabel([this](int ordinal) {
        return t("split.guest_n", {{QStringLiteral("number"), ordinal}});
    });
}

QCoro::Task<> SplitController::submitOrdererSplit()
{
    if (!m_state.bill || !m_state.ordererPlan || !ordererAvailability().isAvailable())
        co_return;
    const auto invalid = [this] {
        mutate([this](SplitState &state) {
            state.errorText = t("split.orderer_allocation_invalid");
        });
    };
    QList<CheckoutSplitGroupInput> groups;
    try {
        groups = m_state.ordererPlan->buildGroups(
            [this](const OrdererSplitPerson &person) { return ordererLabel(person); },
            m_state.sharedAssignments, t("split.shared_bill"));
    } catch (const UnknownSplitOrderer &) {
        invalid();
        co_return;
    }
    // A single group splits nothing, and one orderer left without items stops the whole split.
    if (groups.size() < 2
        || std::any_of(groups.begin(), groups.end(),
                       [](const CheckoutSplitGroupInput &group) { return group.items.isEmpty(); })) {
        invalid();
        co_return;
    }
    // A guest whose every item is free would get a share that asks nothing.
    if (std::any_of(groups.begin(), groups.end(),
                    [this](const auto &group) { return groupCostsNothing(m_state, group); })) {
        mutate([this](SplitState &state) { state.errorText = t("split.group_costs_nothing"); });
        co_return;
    }
    // The text depends on the bill alone: bill 42 gives "split-orderers-42" however its items are
    // placed.
    QCoro::Task<> sending = submitBillGroups(
        QStringLiteral("split-orderers-%1").arg(m_state.bill->id), groups,
        SplitCheckoutMode::byOrderer);
    co_await std::move(sending);
}

} // namespace quorvale
