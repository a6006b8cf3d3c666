#pragma once

#include "features/shifts/domain/shift_payment_reconciliation.h"
#include "shared/presentation/pos_text_controller.h"

#include <QObject>
#include <QQmlEngine>

#include <optional>

namespace quorvale {

// One payment method's input card of the open and close dialogs: the two fields staff type in and
// every fact the card shows, derived again on each keystroke (the difference, the amber border,
// the reason field and the error texts).
class ShiftPaymentBalanceInputCardState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shift dialogs")
    Q_PROPERTY(qint64 paymentMethodId READ paymentMethodId CONSTANT)
    Q_PROPERTY(PosTextController *countedField READ countedField CONSTANT)
    Q_PROPERTY(PosTextController *noteField READ noteField CONSTANT)
    Q_PROPERTY(bool requiresCount READ requiresCount CONSTANT)
    Q_PROPERTY(bool autofocus READ autofocus CONSTANT)
    Q_PROPERTY(QString currency READ currency CONSTANT)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(bool showsSystemFact READ showsSystemFact CONSTANT)
    Q_PROPERTY(QString systemFactLabel READ systemFactLabel NOTIFY changed)
    Q_PROPERTY(QString systemFactAmount READ systemFactAmount CONSTANT)
    Q_PROPERTY(bool showsDifference READ showsDifference NOTIFY changed)
    Q_PROPERTY(bool hasDifference READ hasDifference NOTIFY changed)
    Q_PROPERTY(QString differenceLabel READ differenceLabel NOTIFY changed)
    Q_PROPERTY(QString differenceAmount READ differenceAmount NOTIFY changed)
    Q_PROPERTY(QString countedLabel READ countedLabel NOTIFY changed)
    Q_PROPERTY(QString countedError READ countedError NOTIFY changed)
    Q_PROPERTY(bool showsReason READ showsReason NOTIFY changed)
    Q_PROPERTY(QString reasonLabel READ reasonLabel NOTIFY changed)
    Q_PROPERTY(QString reasonHint READ reasonHint NOTIFY changed)
    Q_PROPERTY(QString reasonError READ reasonError NOTIFY changed)
    Q_PROPERTY(QString policyText READ policyText NOTIFY changed)
public:
    // Below this width inside the card its details stand above the input part.
    static constexpr qreal sideBySideWidth = 520;

    ShiftPaymentBalanceInputCardState(ShiftPaymentMethodBalance row, bool opening, bool autofocus,
        QString langCode, QObject *parent = nullptr);

    const ShiftPaymentMethodBalance &row() const { return m_row; }
    ShiftPaymentInput input() const { return { m_counted.text(), m_note.text() }; }
    void setLangCode(const QString &langCode);

    qint64 paymentMethodId() const { return m_row.paymentMethodId; }
    PosTextController *countedField() { return &m_counted; }
    PosTextController *noteField() { return &m_note; }
    bool requiresCount() const { return m_row.requiresCount(m_opening); }
    bool autofocus() const { return m_autofocus; }
    QString currency() const { return m_row.currency; }
    QString label() const;

    // The counted amount when it parses (the system amount for a row that is not counted).
    std::optional<qint64> countedMinor() const;
    // Counted minus system, only for a counted row whose text parses.
    std::optional<qint64> differenceMinor() const;

    bool showsSystemFact() const { return requiresCount() || !m_opening; }
    QString systemFactLabel() const;
    QString systemFactAmount() const;
    bool showsDifference() const { return differenceMinor().has_value(); }
    bool hasDifference() const { return differenceMinor().value_or(0) != 0; }
    QString differenceLabel() const;
    QString differenceAmount() const;
    QString countedLabel() const;
    QString countedError() const;
    bool showsReason() const { return requiresCount() && hasDifference(); }
    QString reasonLabel() const;
    QString reasonHint() const;
    QString reasonError() const;
    QString policyText() const;

    // Whether the details stand above the input part at this width inside the card.
    Q_INVOKABLE static bool stacksAt(qreal innerWidth) { return innerWidth < sideBySideWidth; }

signals:
    void changed();

private:
    QString text(const char *en, const char *es, const char *zh) const;

    ShiftPaymentMethodBalance m_row;
    bool m_opening;
    bool m_autofocus;
    QString m_langCode;
    PosTextController m_counted;
    PosTextController m_note;
};

} // namespace quorvale
