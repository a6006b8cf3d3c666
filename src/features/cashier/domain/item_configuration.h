#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorvale {

// A choice offered inside a dish's option group.
struct SpecOption {
    qint64 id = 0;
    QString name;
    qint64 priceDeltaMinor = 0;
    bool isDefault = false;
    qint64 maxQuantity = 0;

    bool operator==(const SpecOption &) const = default;
};

// One option group of a dish (or of a combo component): "single", "multiple" or "quantity".
struct SpecGroup {
    qint64 id = 0;
    QString name;
    QString selectionType = QStringLiteral("single");
    bool required = false;
    qint64 minSelect = 0;
    qint64 maxSelect = 1;
    QList<SpecOption> options;

    bool operator==(const SpecGroup &) const = default;
};

// One component a set dish offers in a combo group.
struct ComboOption {
    qint64 id = 0;
    qint64 componentMenuItemId = 0;
    QString name;
    QString description;
    qint64 priceDeltaMinor = 0;
    double quantityPerSet = 1.0;
    QString imageUrl;
    bool isDefault = false;
    bool soldOut = false;
    QList<SpecGroup> specGroups; // the component's own option groups

    bool operator==(const ComboOption &) const = default;
};

struct ComboGroup {
    qint64 id = 0;
    QString name;
    QString description;
    QString selectionType = QStringLiteral("single");
    bool required = false;
    qint64 minSelect = 0;
    qint64 maxSelect = 1;
    QList<ComboOption> options;

    bool operator==(const ComboGroup &) const = default;
};

// One chosen option, on a line or on a combo component.
struct TicketLineOption {
    qint64 specGroupId = 0; // 0 when no group is known
    qint64 specOptionId = 0; // what the service is sent
    QString name;
    qint64 priceDeltaMinor = 0; // per unit of the option
    int quantity = 1;

    static TicketLineOption fromSpecOption(
        const SpecOption &option, qint64 specGroupId, int quantity = 1);

    // Only the name can change (a catalog in another language renames it).
    TicketLineOption copyWith(const std::optional<QString> &name) const;

    // "Large", or "Large x2" from two on.
    QString text() const;
    // Price delta times quantity.
    qint64 totalDeltaMinor() const;

    bool operator==(const TicketLineOption &) const = default;
};

// One chosen option of a combo group.
struct TicketComboSelection {
    qint64 comboGroupId = 0;
    qint64 comboOptionId = 0;
    qint64 menuItemId = 0; // the component dish
    QString groupName;
    QString name;
    qint64 unitPriceMinor = 0; // the option's price delta
    double quantityPerSet = 1.0; // component quantity per unit of the line
    int quantity = 1; // times this option was chosen
    QString imageUrl;
    QList<TicketLineOption> options; // the component's options, with their real group ids

    static TicketComboSelection fromComboOption(const ComboGroup &group, const ComboOption &option,
        int quantity = 1, QList<TicketLineOption> options = {});

    // What the choice adds to one unit of the line, halves away from zero.
    qint64 unitDeltaMinor() const;
    // "Drink: Cola x2 (Large, No ice)".
    QString displayText() const;

    bool operator==(const TicketComboSelection &) const = default;
};

// What the item dialog returns for one dish; empty for a dish without groups.
struct ItemConfiguration {
    QList<TicketLineOption> options;
    QList<TicketComboSelection> comboSelections;

    bool isEmpty() const { return options.isEmpty() && comboSelections.isEmpty(); }
    bool operator==(const ItemConfiguration &) const = default;
};

} // namespace quorvale
