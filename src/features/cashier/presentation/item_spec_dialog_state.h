#pragma once

#include "features/cashier/presentation/item_spec_selection.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>

#include <optional>

class QQuickItem;

namespace quorvale {

// The item configuration dialog's state over one dish's choices: every text, chip, tile and
// price the dialog shows, and what each tap does. Confirming finishes the session with the
// configuration; Cancel, the header's close button and a tap outside dismiss it.
class ItemSpecDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showItemSpecDialog")
    Q_PROPERTY(QString langCode READ langCode CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    // {emoji, label, labelColor, fill, outline, boldLabel, tooltip} per chip.
    Q_PROPERTY(QVariantList tagChips READ tagChips CONSTANT)
    Q_PROPERTY(QVariantList allergenChips READ allergenChips CONSTANT)
    Q_PROPERTY(QString allergenHeading READ allergenHeading CONSTANT)
    // Per combo group: {id, name, description, requiredLabel, tiles: [{id, name, description,
    // priceText, picture, placeholder, soldOut, selected, quantity, showStepper,
    // componentGroups: [{id, heading, options: [{id, name, quantity, selected, pill}]}]}]}.
    Q_PROPERTY(QVariantList comboGroups READ comboGroups NOTIFY viewChanged)
    // Per option group of the dish: {id, name, note, noteIsRequired,
    // options: [{id, label, quantity, selected, pill}]}.
    Q_PROPERTY(QVariantList specGroups READ specGroups NOTIFY viewChanged)
    Q_PROPERTY(QString priceText READ priceText NOTIFY viewChanged)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY viewChanged)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY viewChanged)
    Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)
public:
    ItemSpecDialogState(
        MenuItem item, QString currency, QString langCode, QObject *parent = nullptr);

    const ItemSpecSelection &selection() const { return m_selection; }
    QString langCode() const { return m_langCode; }
    QString title() const;
    QString subtitle() const;
    QVariantList tagChips() const;
    QVariantList allergenChips() const;
    QString allergenHeading() const;
    QVariantList comboGroups() const;
    QVariantList specGroups() const;
    QString priceText() const;
    bool canConfirm() const;
    QString confirmLabel() const;
    QString cancelLabel() const;

    Q_INVOKABLE void tapSpecOption(qint64 groupId, qint64 optionId);
    Q_INVOKABLE void stepSpecOption(qint64 groupId, qint64 optionId, int delta);
    Q_INVOKABLE void selectCombo(qint64 groupId, qint64 optionId);
    Q_INVOKABLE void stepCombo(qint64 groupId, qint64 optionId, int delta);
    Q_INVOKABLE void selectComponentSpec(qint64 comboOptionId, qint64 groupId, qint64 optionId);
    Q_INVOKABLE void stepComponentSpec(
        qint64 comboOptionId, qint64 groupId, qint64 optionId, int delta);
    // Finishes with the configuration; refused while a required choice is missing.
    Q_INVOKABLE void confirm();

    // The footer keeps price and buttons on one row from this width on.
    Q_INVOKABLE static bool footerInOneRow(qreal width) { return width >= 400; }

signals:
    void viewChanged();

private:
    QString optionPrice(qint64 deltaMinor) const;

    ItemSpecSelection m_selection;
    QString m_currency;
    QString m_langCode;
};

// Opens the configuration dialog of a dish over the window of `context`; gives the confirmed
// configuration, or none when the dialog was cancelled or dismissed.
QCoro::Task<std::optional<ItemConfiguration>> showItemSpecDialog(
    QPointer<QQuickItem> context, MenuItem item, QString currency, QString langCode);

} // namespace quorvale
