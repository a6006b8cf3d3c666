#pragma once

#include "features/cashier/domain/item_configuration.h"
#include "features/cashier/domain/menu_models.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvale {

struct TicketLinePatch;

// One line of the ticket: a pending line added from the menu, or a submitted line of a loaded
// order ("submitted-" + its order item id, which never equals a pending line's identity).
struct TicketLine {
    QString id;
    QString name;
    int quantity = 1;
    qint64 unitPriceMinor = 0; // without options
    qint64 menuId = 0;
    qint64 categoryId = 0; // the integer category id sent back with order lines
    qint64 menuItemId = 0;
    qint64 orderItemId = 0; // submitted lines
    qint64 giftAdjustmentId = 0; // submitted lines
    qint64 discountAdjustmentId = 0; // submitted lines
    qint64 discountMinor = 0;
    QString discountReason;
    std::optional<QString> specText {};
    std::optional<QString> note {};
    bool isGift = false;
    QString giftReasonCode;
    QString giftReason;
    bool submitted = false;
    std::optional<qint64> serverTotalMinor; // the service's line total, submitted lines
    QList<TicketLineOption> options;
    QList<TicketComboSelection> comboSelections;

    // One unit with its options and combo choices.
    qint64 unitWithOptionsMinor() const;
    // The service's total when it gave one, else quantity times the unit with options.
    qint64 amountMinor() const;
    // What the guest pays for the line: 0 for a gift, never below 0.
    qint64 dueMinor() const;
    // The option and combo texts joined by " / ".
    QString displaySpecText() const;

    // Ids, unit price, spec text, note, the submitted mark and the service total never change.
    TicketLine copyWith(const TicketLinePatch &patch) const;

    bool operator==(const TicketLine &) const = default;
};

struct TicketLinePatch {
    std::optional<QString> name {};
    std::optional<int> quantity {};
    std::optional<qint64> discountMinor {};
    std::optional<QString> discountReason {};
    std::optional<bool> isGift {};
    std::optional<QString> giftReasonCode {};
    std::optional<QString> giftReason {};
    std::optional<QList<TicketLineOption>> options {};
    std::optional<QList<TicketComboSelection>> comboSelections {};
    bool clearDiscountReason = false; // wins over a given reason
    bool clearGiftReason = false; // empties code and reason, wins over given ones
};

// The identity of a dish in a configuration: two taps of the same dish in the same
// configuration, picked in any order, make one line.
QString ticketLineIdentity(const QString &menuItemId, const ItemConfiguration &configuration);

// The pending line a tap on a dish adds.
TicketLine pendingTicketLine(const MenuItem &item, const ItemConfiguration &configuration);

} // namespace quorvale
