/*
 * Derives what one payment method's card shows from its balance row, the opening flag, the
 * language and the two typed texts. No derived value is stored: countedMinor parses the current
 * text, differenceMinor builds on it, and the difference and reason parts follow from that. An
 * edit in either field or a new language emits the one changed signal, on which QML reads the
 * values again. Amounts stay integers in the currency's minor unit until they are formatted.
 */
#include "features/shifts/presentation/shift_payment_balance_input_card_state.h"

#include "features/shifts/presentation/shift_texts.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"

namespace quorvale {

ShiftPaymentBalanceInputCardState::ShiftPaymentBalanceInputCardState(ShiftPaymentMethodBalance row,
    bool opening, bool autofocus, QString langCode, QObject *parent)
    : QObject(parent)
    , m_row(std::move(row))
    , m_opening(opening)
    , m_autofocus(autofocus)
    , m_langCode(std::move(langCode))
{
    // The field starts on the system's figure as plain decimal text; a reload starts over.
    m_counted.setText(minorToMajorString(m_row.systemAmountMinor, m_row.currency));
    // Connected after the counted field got its first text, so that filling it does not emit
    // changed.
    connect(&m_counted, &PosTextController::textChanged, this,
        &ShiftPaymentBalanceInputCardState::changed);
    connect(&m_note, &PosTextController::textChanged, this, &ShiftPaymentBalanceInputCardState::changed);
}

void ShiftPaymentBalanceInputCardState::setLangCode(const QString &langCode)
{
    if (langCode == m_langCode)
        return;
    m_langCode = langCode;
    emit changed();
}

QString ShiftPaymentBalanceInputCardState::text(const char *en, const char *es, const char *zh) const
{
    return posAdhocTextForLang(
        m_langCode, QString::fromUtf8(en), QString::fromUtf8(es), QString::fromUtf8(zh));
}

QString ShiftPaymentBalanceInputCardState::label() const
{
    return shiftPaymentMethodLabel(m_langCode, m_row);
}

// A row that needs no count answers with the system's figure, whatever the field holds. For a
// counted row, nullopt means the text does not parse in the row's currency, which is not the same
// as a count of zero.
std::optional<qint64> ShiftPaymentBalanceInputCardState::countedMinor() const
{
    if (!requiresCount())
        return m_row.systemAmountMinor;
    return tryParseMajorToMinor(m_counted.text(), m_row.currency);
}

std::optional<qint64> ShiftPaymentBalanceInputCardState::differenceMinor() const
{
    if (!requiresCount())
        return std::nullopt;
    const std::optional<qint64> counted = countedMinor();
    if (!counted)
        return std::nullopt;
    // Negative when less was counted than the system holds: 9950 counted against 10000 gives -50,
    // and 10000 against 10000 gives 0, which is shown as a difference but asks for no reason.
    return *counted - m_row.systemAmountMinor;
}

QString ShiftPaymentBalanceInputCardState::systemFactLabel() const
{
    return m_opening ? text("System opening", "Apertura del sistema", "系统期初")
                     : text("Shift net handled", "Neto gestionado del turno", "本班经手净额");
}

QString ShiftPaymentBalanceInputCardState::systemFactAmount() const
{
    return formatMoneyMinor(m_row.systemAmountMinor, m_row.currency);
}

QString ShiftPaymentBalanceInputCardState::differenceLabel() const
{
    return text("Difference", "Diferencia", "差额");
}

QString ShiftPaymentBalanceInputCardState::differenceAmount() const
{
    // The zero stands in only where there is no difference to show; showsDifference is false then.
    return formatMoneyMinor(differenceMinor().value_or(0), m_row.currency);
}

QString ShiftPaymentBalanceInputCardState::countedLabel() const
{
    return text("Counted amount", "Importe contado", "实点金额");
}

QString ShiftPaymentBalanceInputCardState::countedError() const
{
    if (!requiresCount() || countedMinor())
        return {};
    const QString code = m_row.currency;
    return posAdhocTextForLang(m_langCode,
        QStringLiteral("Enter a non-negative amount using the ") + code
            + QStringLiteral(" precision"),
        QStringLiteral("Introduce un importe no negativo con la precisión de ") + code,
        QStringLiteral("请输入符合 ") + code + QStringLiteral(" 精度的非负金额"));
}

QString ShiftPaymentBalanceInputCardState::reasonLabel() const
{
    return text("Difference reason (required)", "Motivo de la diferencia (obligatorio)",
        "差异原因（必填）");
}

QString ShiftPaymentBalanceInputCardState::reasonHint() const
{
    return text("For example: a transfer was recorded after the last close",
        "Ej.: se registró una transferencia después del último cierre",
        "例如：上班次交班后补录了一笔转账");
}

QString ShiftPaymentBalanceInputCardState::reasonError() const
{
    // Looks at the note alone, so it also returns the error when the amounts agree; showsReason
    // tells whether the field matters. A note of blanks counts as empty.
    if (!m_note.text().trimmed().isEmpty())
        return {};
    return text("A reason is required when amounts differ",
        "Se requiere un motivo cuando los importes difieren", "金额不一致时必须填写原因");
}

QString ShiftPaymentBalanceInputCardState::policyText() const
{
    return shiftReconciliationPolicyText(m_langCode, m_row, m_opening);
}

} // namespace quorvale
