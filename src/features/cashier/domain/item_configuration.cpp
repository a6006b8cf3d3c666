/*
 * Turns catalog choices into the records a ticket keeps, and derives their text and price deltas.
 * The factories copy names and prices by value, so later calculations need no catalog lookup. A
 * combo selection builds on its nested options, summing their totals and joining their texts.
 */
#include "features/cashier/domain/item_configuration.h"

#include "features/cashier/domain/cashier_arithmetic.h"

#include <QStringList>

namespace quorvale {

using namespace cashier;

TicketLineOption TicketLineOption::fromSpecOption(
    const SpecOption &option, qint64 specGroupId, int quantity)
{
    // Filled by position: the two ids share a type, so swapping them would still compile.
    return { specGroupId, option.id, option.name, option.priceDeltaMinor, quantity };
}

TicketLineOption TicketLineOption::copyWith(const std::optional<QString> &newName) const
{
    TicketLineOption out = *this;
    // An empty string still replaces the name; only nullopt keeps it.
    if (newName)
        out.name = *newName;
    return out;
}

QString TicketLineOption::text() const
{
    return quantity < 2 ? name : name + QStringLiteral(" x") + QString::number(quantity);
}

qint64 TicketLineOption::totalDeltaMinor() const
{
    return mulSaturating(priceDeltaMinor, quantity);
}

TicketComboSelection TicketComboSelection::fromComboOption(const ComboGroup &group,
    const ComboOption &option, int quantity, QList<TicketLineOption> options)
{
    TicketComboSelection out;
    out.comboGroupId = group.id;
    out.comboOptionId = option.id;
    out.menuItemId = option.componentMenuItemId;
    out.groupName = group.name;
    out.name = option.name;
    out.unitPriceMinor = option.priceDeltaMinor;
    out.quantityPerSet = option.quantityPerSet;
    out.quantity = quantity;
    out.imageUrl = option.imageUrl;
    out.options = std::move(options);
    return out;
}

qint64 TicketComboSelection::unitDeltaMinor() const
{
    qint64 perSet = 0;
    for (const TicketLineOption &option : options)
        perSet = addSaturating(perSet, option.totalDeltaMinor());
    perSet = addSaturating(perSet, unitPriceMinor);
    // Both quantities scale the nested options as well as the component's own delta, and rounding
    // happens once, at the end. With options totalling 100, a unit price of 150, 0.5 per set and
    // quantity 3, this gives 250 * 0.5 * 3 = 375.
    return roundHalfAwayFromZero(double(perSet) * quantityPerSet * double(quantity));
}

QString TicketComboSelection::displayText() const
{
    QString out = groupName + QStringLiteral(": ") + name;
    if (quantity >= 2)
        out += QStringLiteral(" x") + QString::number(quantity);
    // Without options, no empty parentheses are appended.
    if (!options.isEmpty()) {
        QStringList texts;
        for (const TicketLineOption &option : options)
            texts.append(option.text());
        out += QStringLiteral(" (") + texts.join(QStringLiteral(", ")) + u')';
    }
    return out;
}

} // namespace quorvale
