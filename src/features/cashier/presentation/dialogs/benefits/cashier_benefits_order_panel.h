#pragma once

#include "features/cashier/presentation/dialogs/benefits/cashier_benefits_dialog.h"
#include "shared/presentation/pos_text_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

namespace quorvale {

// The amount a rounding takes off: what is left of `baseMinor` above the largest multiple of
// `unitMinor` not above it.
qint64 cashierRoundingBenefitMinor(qint64 baseMinor, qint64 unitMinor);
// A stored rate as the percentage field shows it: "15" for 1500, "12.50" for 1250; "10" for none.
QString cashierPercentageText(qint64 basisPoints);

// The Order tab of the benefits dialog: one fixed, percentage or rounding benefit on the whole
// order, previewed against what the ticket comes to. It exists while the tab is shown and starts
// from the ticket's stored order benefit.
class CashierBenefitsOrderPanelState : public CashierBenefitsPanelState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PosTextController *amountField READ amountField CONSTANT)
    Q_PROPERTY(PosTextController *percentageField READ percentageField CONSTANT)
    Q_PROPERTY(PosTextController *reasonField READ reasonField CONSTANT)
    // "fixed", "percentage" or "rounding".
    Q_PROPERTY(QString mode READ mode NOTIFY viewChanged)
    Q_PROPERTY(bool editable READ editable NOTIFY viewChanged)
    Q_PROPERTY(QString lockText READ lockText NOTIFY viewChanged)
    // {mode, label, selected} per choice.
    Q_PROPERTY(QVariantList modes READ modes NOTIFY viewChanged)
    Q_PROPERTY(QString currency READ currency NOTIFY viewChanged)
    Q_PROPERTY(QString amountLabel READ amountLabel NOTIFY viewChanged)
    Q_PROPERTY(QString percentageLabel READ percentageLabel NOTIFY viewChanged)
    // {value, label} per quick percentage.
    Q_PROPERTY(QVariantList quickPercentages READ quickPercentages NOTIFY viewChanged)
    // {unitMinor, label, selected} per rounding unit.
    Q_PROPERTY(QVariantList roundingUnits READ roundingUnits NOTIFY viewChanged)
    Q_PROPERTY(QString reasonLabel READ reasonLabel NOTIFY viewChanged)
    Q_PROPERTY(QString reasonHint READ reasonHint NOTIFY viewChanged)
    // {label, value, tone} per preview row; tone "plain", "benefit" or "total".
    Q_PROPERTY(QVariantList previewRows READ previewRows NOTIFY viewChanged)
    Q_PROPERTY(QString clearLabel READ clearLabel NOTIFY viewChanged)
    Q_PROPERTY(QString applyLabel READ applyLabel NOTIFY viewChanged)
    Q_PROPERTY(bool canClear READ canClear NOTIFY viewChanged)
    Q_PROPERTY(bool canApply READ canApply NOTIFY viewChanged)
public:
    enum class Mode { fixed, percentage, rounding };

    explicit CashierBenefitsOrderPanelState(QObject *parent = nullptr);

    PosTextController *amountField() { return &m_amount; }
    PosTextController *percentageField() { return &m_percentage; }
    PosTextController *reasonField() { return &m_reason; }

    QString mode() const;
    Mode modeValue() const { return m_mode; }
    bool editable() const;
    QString lockText() const;
    QVariantList modes() const;
    QString currency() const { return state().currency; }
    QString amountLabel() const;
    QString percentageLabel() const;
    QVariantList quickPercentages() const;
    QVariantList roundingUnits() const;
    QString reasonLabel() const;
    QString reasonHint() const;
    QVariantList previewRows() const;
    QString clearLabel() const;
    QString applyLabel() const;
    bool canClear() const;
    bool canApply() const;

    // What the ticket comes to before this benefit: the billable amount less a valid
    // promotion's discount.
    qint64 baseMinor() const;
    QList<qint64> roundingUnitValues() const;
    qint64 chosenRoundingUnit() const { return m_roundingUnit; }
    // The typed rate, 0 when it does not read.
    qint64 rateBasisPoints() const;
    // The benefit of the chosen mode, limited to the base.
    qint64 previewMinor() const;
    // The reason sent: the typed one, else the mode's own.
    QString reasonToSend() const;

    Q_INVOKABLE void chooseMode(const QString &mode);
    Q_INVOKABLE void choosePercentage(const QString &value);
    Q_INVOKABLE void chooseRoundingUnit(qint64 unitMinor);
    // Started from a button; nobody waits for them.
    Q_INVOKABLE void apply();
    Q_INVOKABLE void clear();

    QCoro::Task<> runApply();

private:
    void start() override;

    PosTextController m_amount;
    PosTextController m_percentage;
    PosTextController m_reason;
    Mode m_mode = Mode::fixed;
    qint64 m_roundingUnit = 0;
};

} // namespace quorvale
