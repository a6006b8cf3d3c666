/*
 * Turns cash typed as text into a minor-unit amount and its relation to the due, and supplies the
 * texts and amounts a keypad can start from. fromInput() parses and sets the status once; covers()
 * and changeMinor() only read the stored fields, so changing one field alone leaves the rest
 * stale. exact() formats the due and sends it through the same parsing.
 */
#include "features/checkout/domain/cash_tender.h"

#include "quorvale_core/currency_metadata.h"
#include "quorvale_core/money_format.h"

#include <QRegularExpression>

namespace quorvale {

CashTenderState CashTenderState::fromInput(const QString &currency, qint64 dueMinor,
                                           const QString &text)
{
    CashTenderState tender;
    tender.dueMinor = dueMinor;
    tender.text = text;
    tender.receivedMinor = tryParseMajorToMinor(text, currency);
    // The missing amount is ruled out first, so the comparisons below can read it. With 1250 due,
    // 1000 is insufficient, 1250 exact and 2000 changeDue.
    if (!tender.receivedMinor)
        tender.status = CashTenderStatus::invalid;
    else if (*tender.receivedMinor < dueMinor)
        tender.status = CashTenderStatus::insufficient;
    else if (*tender.receivedMinor == dueMinor)
        tender.status = CashTenderStatus::exact;
    else
        tender.status = CashTenderStatus::changeDue;
    return tender;
}

CashTenderState CashTenderState::exact(qint64 dueMinor, const QString &currency)
{
    return fromInput(currency, dueMinor, formatCashTenderInput(dueMinor, currency));
}

qint64 CashTenderState::changeMinor() const
{
    const qint64 received = receivedMinor.value_or(0);
    return received > dueMinor ? received - dueMinor : 0;
}

QString formatCashTenderInput(qint64 minor, const QString &currency,
                              const QString &decimalSeparator)
{
    QString text = minorToMajorString(minor < 0 ? 0 : minor, currency);
    if (decimalSeparator != QLatin1String("."))
        text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

QList<qint64> cashTenderQuickAmounts(qint64 dueMinor, const QString &currency)
{
    QList<qint64> amounts;
    if (dueMinor < 1)
        return amounts;
    amounts.append(dueMinor);
    const qint64 factor = currencyMinorFactor(currency);
    const QList<qint64> steps = factor == 1
        ? QList<qint64>{500, 1000, 2000, 5000, 10000}
        : QList<qint64>{5 * factor, 10 * factor, 20 * factor, 50 * factor, 100 * factor};
    // For 1250 due and a factor of 100 the steps give 1500, 2000, 2000 and 5000; the repeated 2000
    // is skipped, and the fourth entry ends the loop.
    for (const qint64 step : steps) {
        if (amounts.size() >= 4)
            break;
        // A due that already is a round amount offers the next one up.
        const qint64 amount = (dueMinor / step + 1) * step;
        if (!amounts.contains(amount))
            amounts.append(amount);
    }
    return amounts;
}

bool cashTenderInputAccepted(const QString &text)
{
    if (text.isEmpty())
        return true;
    // ASCII digits only: a keypad never types other scripts' digits.
    static const QRegularExpression shape(QStringLiteral("^[0-9]{0,9}(?:\\.[0-9]{0,2})?$"));
    QString normalized = text;
    // "12,5" passes like "12.5", while "1,234" fails: its comma becomes a point with three
    // decimals after it.
    normalized.replace(QLatin1Char(','), QLatin1Char('.'));
    return shape.match(normalized).hasMatch();
}

} // namespace quorvale
