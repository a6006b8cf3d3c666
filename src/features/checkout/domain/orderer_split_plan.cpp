/*
 * Groups a bill's items by the guest who ordered them and turns that plan, with the cashier's
 * choices for the remaining items, into split groups. fromBill() builds the plan, and
 * availability() builds one too, just to count its persons. buildGroups() then shares out
 * quantities in thousandths, keyed by bill item id, and groupItems() lists them in a fixed order.
 * The order of persons carries through: ordinals, duplicate numbers and the spare thousandths of
 * an equal split all follow it.
 */
#include "features/checkout/domain/orderer_split_plan.h"


#include <algorithm>
#include <cmath>

namespace quorvale {

namespace {

// An item with the right actor type but a missing id counts as shared, so a person made from it
// has a guest identity id above 0.
bool belongsToPerson(const CheckoutBillItem &item)
{
    return item.orderedByActorType == QLatin1String("guest_identity")
        && item.orderedByParticipantId > 0 && item.orderedByGuestIdentityId > 0;
}

} // namespace

qint64 billItemQuantityMilli(const CheckoutBillItem &item)
{
    // Thousandths below 1 count as not given. A decimal quantity of 1.5 then gives 1500, and
    // 0.0625 gives 62.5, rounded to 63.
    if (item.quantityMilli >= 1)
        return item.quantityMilli;
    const double milli = item.quantity * 1000.0;
    // A quantity beyond any bill's is no quantity.
    if (!std::isfinite(milli) || std::fabs(milli) > 9.0e15)
        return 0;
    // The bound above keeps the value well inside qint64; llround() gives no dependable result for
    // a number that does not fit.
    return static_cast<qint64>(std::llround(milli));
}

qint64 OrdererSplitPerson::estimatedMinor() const
{
    qint64 sum = 0;
    for (const CheckoutBillItem &item : items)
        sum += item.amountMinor;
    return sum;
}

QString OrdererSplitPerson::displayLabel(const std::function<QString(int)> &fallback) const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return fallback ? fallback(ordinal) : QString();
    if (duplicateIndex >= 1)
        return trimmed + QLatin1Char(' ') + QString::number(duplicateIndex);
    return trimmed;
}

OrdererSplitPlan OrdererSplitPlan::fromBill(const CheckoutBill &bill)
{
    OrdererSplitPlan plan;
    QList<OrdererSplitPerson> persons;
    QHash<qint64, qsizetype> indexOf;
    for (const CheckoutBillItem &item : bill.items) {
        if (!belongsToPerson(item)) {
            plan.m_sharedItems.append(item);
            continue;
        }
        // Guests are told apart by identity id, not by name, so two guests called Ana stay two
        // persons.
        const auto found = indexOf.constFind(item.orderedByGuestIdentityId);
        if (found == indexOf.constEnd()) {
            OrdererSplitPerson person;
            person.guestIdentityId = item.orderedByGuestIdentityId;
            person.name = item.orderedByName.trimmed();
            person.participantStatus = item.participantStatus;
            person.items.append(item);
            // Taken before the append, the size is the index the person is about to get. These
            // indexes hold only until the sort below, and nothing reads them after it.
            indexOf.insert(person.guestIdentityId, persons.size());
            persons.append(person);
            continue;
        }
        OrdererSplitPerson &person = persons[*found];
        // The name stays that of the guest's first item, while the status is overwritten, so the
        // last item's wins.
        person.participantStatus = item.participantStatus;
        person.items.append(item);
    }
    // Code unit by code unit, so the order is the same on every terminal whatever its locale.
    std::stable_sort(persons.begin(), persons.end(),
                     [](const OrdererSplitPerson &a, const OrdererSplitPerson &b) {
                         const int byName = QString::compare(a.name.toLower(), b.name.toLower(),
                                                             Qt::CaseSensitive);
                         if (byName != 0)
                             return byName < 0;
                         // Ids are unique among the persons, so two of the same name still have
                         // one fixed order.
                         return a.guestIdentityId < b.guestIdentityId;
                     });
    QHash<QString, int> nameCount;
    for (const OrdererSplitPerson &person : std::as_const(persons)) {
        if (!person.name.isEmpty())
            ++nameCount[person.name.toLower()];
    }
    // The counts must be complete before the numbering, since the first of a repeated name already
    // gets a 1: Ana, ana and Bo become 1, 2 and 0. Persons without a name stay at 0.
    QHash<QString, int> seen;
    for (qsizetype i = 0; i < persons.size(); ++i) {
        OrdererSplitPerson &person = persons[i];
        person.ordinal = static_cast<int>(i) + 1;
        const QString lower = person.name.toLower();
        person.duplicateIndex =
            (!lower.isEmpty() && nameCount.value(lower) >= 2) ? ++seen[lower] : 0;
    }
    plan.m_persons = persons;
    return plan;
}

// The checks run in order and the first that fails gives the reason, so a bill with several
// obstacles reports just one.
OrdererSplitAvailability OrdererSplitPlan::availability(const CheckoutBill &bill, bool isDineIn)
{
    using Reason = OrdererSplitUnavailableReason;
    if (!isDineIn)
        return {Reason::notDineIn};
    if (!bill.canContinue())
        return {Reason::billLocked};
    const QString splitMode = bill.splitMode.toLower();
    if ((!splitMode.isEmpty() && splitMode != QLatin1String("none")) || bill.parentBillId >= 1)
        return {Reason::billLocked};
    if (bill.hasAdjustments)
        return {Reason::hasAdjustments};
    const qsizetype persons = fromBill(bill).persons().size();
    if (persons < minPersons)
        return {Reason::insufficientOrderers};
    if (persons > maxPersons)
        return {Reason::tooManyOrderers};
    return {Reason::none};
}

QList<CheckoutSplitGroupInput>
OrdererSplitPlan::buildGroups(const std::function<QString(const OrdererSplitPerson &)> &labelOf,
                              const QHash<qint64, SharedItemAssignment> &assignments,
                              const QString &sharedLabel) const
{
    // Entry i belongs to m_persons[i], and the group loop at the end relies on that. Adding up
    // merges a person's rows that share a bill item id.
    QList<QHash<qint64, qint64>> personQuantities;
    QHash<qint64, qsizetype> personIndex;
    for (qsizetype i = 0; i < m_persons.size(); ++i) {
        QHash<qint64, qint64> quantities;
        for (const CheckoutBillItem &item : m_persons[i].items)
            quantities[item.id] += billItemQuantityMilli(item);
        personQuantities.append(quantities);
        personIndex.insert(m_persons[i].guestIdentityId, i);
    }
    QHash<qint64, qint64> shared;
    for (const CheckoutBillItem &item : m_sharedItems) {
        const qint64 q = billItemQuantityMilli(item);
        // An item without an entry gets the default assignment, which leaves it shared.
        const SharedItemAssignment assignment = assignments.value(item.id);
        switch (assignment.choice) {
        case SharedItemSplitChoice::shared:
            shared.insert(item.id, q);
            break;
        case SharedItemSplitChoice::orderer: {
            // An orderer choice left at guest id 0 finds no person of a plan made by fromBill()
            // and ends in the exception too. It is thrown before any group is built.
            const auto found = personIndex.constFind(assignment.guestIdentityId);
            if (found == personIndex.constEnd())
                throw UnknownSplitOrderer();
            personQuantities[*found][item.id] += q;
            break;
        }
        case SharedItemSplitChoice::equal: {
            const qint64 n = m_persons.size();
            if (n < 1)
                throw UnknownSplitOrderer();
            // The spare thousandths go one each to the first persons, so the parts add up to the
            // whole: 1000 among three gives base 333 and remainder 1, hence 334, 333 and 333. With
            // 2 among three the last part is 0 and gets no entry.
            const qint64 base = q / n;
            const qint64 remainder = q - base * n;
            for (qint64 j = 0; j < n; ++j) {
                const qint64 part = base + (j < remainder ? 1 : 0);
                if (part != 0)
                    personQuantities[j][item.id] += part;
            }
            break;
        }
        }
    }
    QList<CheckoutSplitGroupInput> groups;
    for (qsizetype i = 0; i < m_persons.size(); ++i) {
        CheckoutSplitGroupInput group;
        group.groupType = QStringLiteral("orderer");
        group.payerLabel = labelOf ? labelOf(m_persons[i]) : QString();
        group.orderedByGuestIdentityId = m_persons[i].guestIdentityId;
        group.items = groupItems(personQuantities[i]);
        groups.append(group);
    }
    if (!shared.isEmpty()) {
        CheckoutSplitGroupInput group;
        group.groupType = QStringLiteral("shared");
        group.payerLabel = sharedLabel;
        group.items = groupItems(shared);
        groups.append(group);
    }
    return groups;
}

QList<CheckoutSplitGroupItemInput> OrdererSplitPlan::groupItems(const QHash<qint64, qint64> &quantities)
{
    // A QHash has no dependable order, so the ids are sorted to give equal quantities the same
    // list each time.
    QList<qint64> ids = quantities.keys();
    std::sort(ids.begin(), ids.end());
    QList<CheckoutSplitGroupItemInput> items;
    for (const qint64 id : ids)
        items.append({id, quantities.value(id)});
    return items;
}

} // namespace quorvale
