#pragma once

#include "features/cashier/domain/menu_models.h"

#include <QHash>
#include <QMap>

namespace quorvale {

// The choices of one dish while its configuration dialog is open: the dish's own options, the
// component chosen in each combo group, and each component's own options. It starts from the
// defaults, applies the rules of single, multiple and quantity groups with their limits, names
// the first missing required choice, prices one unit and gives the configuration in catalog
// order. Every stored quantity is 1 or more. Ids that the dish does not know change nothing.
//
// A selection type other than "single", "multiple" and "quantity" chooses one option in the
// dish's own groups, and toggles options in combo groups and component groups.
class ItemSpecSelection
{
public:
    // Option id to quantity.
    using Quantities = QMap<qint64, int>;
    // Group id to its choices.
    using GroupChoices = QHash<qint64, Quantities>;

    explicit ItemSpecSelection(MenuItem item);

    const MenuItem &item() const { return m_item; }
    const GroupChoices &specSelections() const { return m_spec; }
    const GroupChoices &comboSelections() const { return m_combo; }
    // By combo option id; kept while the option is deselected, counted only while selected.
    const QHash<qint64, GroupChoices> &componentSpecSelections() const { return m_component; }

    int specQuantity(qint64 groupId, qint64 optionId) const;
    int comboQuantity(qint64 groupId, qint64 optionId) const;
    int componentSpecQuantity(qint64 comboOptionId, qint64 groupId, qint64 optionId) const;

    // A tap on one of the dish's options: adds one in a quantity group, toggles in a multiple
    // group, chooses it alone otherwise.
    void tapSpecOption(qint64 groupId, qint64 optionId);
    // The stepper of a dish option (+1 or -1).
    void stepSpecOption(qint64 groupId, qint64 optionId, int delta);
    // A tap on a combo option's tile; a sold-out option is never chosen.
    void selectCombo(qint64 groupId, qint64 optionId);
    void stepCombo(qint64 groupId, qint64 optionId, int delta);
    // A component's own options, under the combo option that chose it.
    void selectComponentSpec(qint64 comboOptionId, qint64 groupId, qint64 optionId);
    void stepComponentSpec(qint64 comboOptionId, qint64 groupId, qint64 optionId, int delta);

    // The first required choice still missing: a group's name, or for a component's group the
    // option's name, " · " and the group's name; empty when nothing is missing.
    QString missingRequired() const;
    // One unit of the future ticket line with everything chosen.
    qint64 unitMinor() const;
    QList<TicketLineOption> result() const;
    QList<TicketComboSelection> comboResult() const;
    ItemConfiguration configuration() const;

    // The starting choices of a list of groups: in each required group with options, its
    // default option (else its first) once.
    static GroupChoices defaultSpecSelections(const QList<SpecGroup> &groups);

private:
    const SpecGroup *specGroup(qint64 groupId) const;
    const ComboGroup *comboGroup(qint64 groupId) const;
    static const ComboOption *comboOption(const ComboGroup &group, qint64 optionId);
    const ComboOption *comboOption(qint64 optionId) const;
    void ensureComponentDefaults(const ComboOption &option);
    static void setQuantity(Quantities &choices, qint64 optionId, int quantity);
    // Old quantity plus delta, with the group's option limit and the option's own limit.
    static void stepWithLimits(
        Quantities &choices, const SpecGroup &group, const SpecOption &option, int delta);
    static QList<TicketLineOption> optionsOf(
        const QList<SpecGroup> &groups, const GroupChoices &choices);

    MenuItem m_item;
    GroupChoices m_spec;
    GroupChoices m_combo;
    QHash<qint64, GroupChoices> m_component;
};

} // namespace quorvale
