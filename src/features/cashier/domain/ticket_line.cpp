/*
 * Prices a ticket line, writes its option text, applies patches and derives the identity under
 * which equal choices meet. Amounts build on each other: the unit with options feeds the line
 * amount, which feeds the amount due, with a service total replacing the computed amount when
 * present. A pending line gets its id from ticketLineIdentity, so changing that format changes
 * which taps fall on the same line.
 */
#include "features/cashier/domain/ticket_line.h"

#include "features/cashier/domain/cashier_arithmetic.h"

#include <QStringList>

#include <algorithm>

namespace quorvale {

using namespace cashier;

qint64 TicketLine::unitWithOptionsMinor() const
{
    qint64 unit = unitPriceMinor;
    // Option and combo deltas belong to one unit, so amountMinor multiplies them by the quantity
    // along with the base price.
    for (const TicketLineOption &option : options)
        unit = addSaturating(unit, option.totalDeltaMinor());
    for (const TicketComboSelection &selection : comboSelections)
        unit = addSaturating(unit, selection.unitDeltaMinor());
    return unit;
}

qint64 TicketLine::amountMinor() const
{
    // Tests for presence, not for a value: a service total of 0 is used as it is, and quantity and
    // options are then ignored.
    if (serverTotalMinor)
        return *serverTotalMinor;
    return mulSaturating(quantity, unitWithOptionsMinor());
}

qint64 TicketLine::dueMinor() const
{
    if (isGift)
        return 0;
    // A discount above the amount is cut off at zero: amount 900 with discount 1200 gives 0, not
    // -300.
    return std::max<qint64>(0, subSaturating(amountMinor(), discountMinor));
}

QString TicketLine::displaySpecText() const
{
    QStringList texts;
    // pendingTicketLine fills specText from the same options, so adding it next to them would show
    // each one twice.
    if (options.isEmpty() && specText && !specText->isEmpty())
        texts.append(*specText);
    for (const TicketLineOption &option : options)
        texts.append(option.text());
    for (const TicketComboSelection &selection : comboSelections)
        texts.append(selection.displayText());
    return texts.join(QStringLiteral(" / "));
}

TicketLine TicketLine::copyWith(const TicketLinePatch &patch) const
{
    TicketLine out = *this;
    if (patch.name)
        out.name = *patch.name;
    if (patch.quantity)
        out.quantity = *patch.quantity;
    if (patch.discountMinor)
        out.discountMinor = *patch.discountMinor;
    if (patch.clearDiscountReason)
        out.discountReason.clear();
    else if (patch.discountReason)
        out.discountReason = *patch.discountReason;
    if (patch.isGift)
        out.isGift = *patch.isGift;
    // Code and reason are emptied together, while without the clear flag each can be replaced on
    // its own.
    if (patch.clearGiftReason) {
        out.giftReasonCode.clear();
        out.giftReason.clear();
    } else {
        if (patch.giftReasonCode)
            out.giftReasonCode = *patch.giftReasonCode;
        if (patch.giftReason)
            out.giftReason = *patch.giftReason;
    }
    if (patch.options)
        out.options = *patch.options;
    if (patch.comboSelections)
        out.comboSelections = *patch.comboSelections;
    return out;
}

namespace {

QString optionKey(const TicketLineOption &option)
{
    return QString::number(option.specOptionId) + u'x' + QString::number(option.quantity);
}

// Plain character-code order, so "10x1" sorts before "9x1".
QStringList sortedOptionKeys(const QList<TicketLineOption> &options)
{
    QStringList keys;
    keys.reserve(options.size());
    for (const TicketLineOption &option : options)
        keys.append(optionKey(option));
    // Sorting takes the picking order out of the key.
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

QString ticketLineIdentity(const QString &menuItemId, const ItemConfiguration &configuration)
{
    const QStringList optionKeys = sortedOptionKeys(configuration.options);
    QStringList comboKeys;
    comboKeys.reserve(configuration.comboSelections.size());
    for (const TicketComboSelection &selection : configuration.comboSelections) {
        // Combo option 12 taken twice with options 5 and 3 once each becomes "12x2[3x1.5x1]". The
        // brackets keep nested options tied to their combo choice.
        comboKeys.append(QString::number(selection.comboOptionId) + u'x'
            + QString::number(selection.quantity) + u'['
            + sortedOptionKeys(selection.options).join(u'.') + u']');
    }
    std::sort(comboKeys.begin(), comboKeys.end());
    // A dish without choices keeps its bare id as the identity.
    if (optionKeys.isEmpty() && comboKeys.isEmpty())
        return menuItemId;
    // Both bars are written even if one side is empty, so an option key cannot pass for a combo
    // key: "i1-2-3|7x1|" differs from "i1-2-3||7x1[]".
    return menuItemId + u'|' + optionKeys.join(u',') + u'|' + comboKeys.join(u',');
}

TicketLine pendingTicketLine(const MenuItem &item, const ItemConfiguration &configuration)
{
    // Discount, gift, submitted and service total keep their defaults, so the amount is computed
    // from the price and the options.
    TicketLine line;
    line.id = ticketLineIdentity(item.id, configuration);
    line.name = item.name;
    line.quantity = 1;
    line.unitPriceMinor = item.unitPriceMinor;
    line.menuId = item.menuId;
    line.categoryId = item.menuCategoryId;
    line.menuItemId = item.menuItemId;
    // Without options specText stays unset rather than becoming an empty text.
    if (!configuration.options.isEmpty()) {
        QStringList texts;
        for (const TicketLineOption &option : configuration.options)
            texts.append(option.text());
        line.specText = texts.join(QStringLiteral(" / "));
    }
    line.options = configuration.options;
    line.comboSelections = configuration.comboSelections;
    return line;
}

} // namespace quorvale
