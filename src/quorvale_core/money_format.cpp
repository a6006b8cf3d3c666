#include "quorvale_core/money_format.h"

#include "quorvale_core/currency_metadata.h"

#include <QHash>

#include <algorithm>

namespace quorvale {

namespace {

quint64 magnitudeOf(qint64 value)
{
    // Unsigned negation keeps the most negative value exact.
    return value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
}

QString groupThousands(const QString &digits)
{
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += u',';
        grouped += digits.at(i);
    }
    return grouped;
}

// The whole part, then "." and the remainder padded to `digits` when the currency has decimals.
QString decimalText(quint64 magnitude, int digits, bool grouped)
{
    quint64 factor = 1;
    for (int i = 0; i < digits; ++i)
        factor *= 10;
    QString whole = QString::number(magnitude / factor);
    if (grouped)
        whole = groupThousands(whole);
    if (digits == 0)
        return whole;
    return whole + u'.' + QString::number(magnitude % factor).rightJustified(digits, u'0');
}

// The common sign of the currencies whose sign staff recognise; the others show their code.
QString commonCurrencySign(const QString &code)
{
    static const QHash<QString, QString> signs = [] {
        QHash<QString, QString> result;
        const auto add = [&result](const char *codes, const QString &sign) {
            for (const QString &code : QString::fromLatin1(codes).split(u' '))
                result.insert(code, sign);
        };
        add("USD AUD CAD NZD SGD ARS CLP COP MXN CUP BSD BBD BMD BZD FJD GYD JMD KYD LRD NAD SBD "
            "SRD TTD XCD UYU",
            QStringLiteral("$"));
        add("GBP FKP GIP SHP", QStringLiteral("£"));
        add("JPY CNY", QStringLiteral("¥"));
        add("KRW KPW", QStringLiteral("₩"));
        add("SEK NOK DKK ISK", QStringLiteral("kr"));
        add("EUR", QStringLiteral("€"));
        add("INR", QStringLiteral("₹"));
        add("ILS", QStringLiteral("₪"));
        add("VND", QStringLiteral("₫"));
        add("NGN", QStringLiteral("₦"));
        add("PHP", QStringLiteral("₱"));
        add("THB", QStringLiteral("฿"));
        add("UAH", QStringLiteral("₴"));
        add("RUB", QStringLiteral("₽"));
        add("TRY", QStringLiteral("₺"));
        add("KZT", QStringLiteral("₸"));
        add("MNT", QStringLiteral("₮"));
        add("LAK", QStringLiteral("₭"));
        add("CRC", QStringLiteral("₡"));
        add("PYG", QStringLiteral("₲"));
        add("GEL", QStringLiteral("₾"));
        add("AZN", QStringLiteral("₼"));
        add("BDT", QStringLiteral("৳"));
        add("KHR", QStringLiteral("៛"));
        add("HKD", QStringLiteral("HK$"));
        add("TWD", QStringLiteral("NT$"));
        add("BRL", QStringLiteral("R$"));
        add("ZAR", QStringLiteral("R"));
        add("PLN", QStringLiteral("zł"));
        add("CZK", QStringLiteral("Kč"));
        add("HUF", QStringLiteral("Ft"));
        add("MYR", QStringLiteral("RM"));
        add("CHF", QStringLiteral("CHF"));
        return result;
    }();
    return signs.value(code, code);
}

class MoneyFormatter
{
public:
    explicit MoneyFormatter(const QString &code)
        : m_sign(currencyDisplaySign(code))
        , m_digits(currencyMinorUnit(code))
    {
    }

    // Built from the integer amount, so large values keep every digit. en-US writes a negative
    // amount with a leading minus, not in parentheses.
    QString format(qint64 minor) const
    {
        const QString text = m_sign + decimalText(magnitudeOf(minor), m_digits, true);
        return minor < 0 ? u'-' + text : text;
    }

private:
    QString m_sign;
    int m_digits;
};

// Filled on first use of each currency and never emptied; only the UI thread formats money.
QHash<QString, MoneyFormatter> &formatterCache()
{
    static QHash<QString, MoneyFormatter> cache;
    return cache;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QString currencyDisplaySign(const QString &currencyCode)
{
    const QString code = normalizeCurrencyCode(currencyCode);
    // Rupiah amounts show the ISO code itself as their sign.
    return code == QLatin1String("IDR") ? code : commonCurrencySign(code);
}

QString minorToMajorString(qint64 minor, const QString &currencyCode)
{
    const QString text = decimalText(magnitudeOf(minor), currencyMinorUnit(currencyCode), false);
    return minor < 0 ? u'-' + text : text;
}

QString formatMoneyMinor(qint64 minor, const QString &currencyCode)
{
    const QString code = normalizeCurrencyCode(currencyCode);
    const QString key = u':' + code;
    auto &cache = formatterCache();
    auto it = cache.constFind(key);
    if (it == cache.constEnd())
        it = cache.insert(key, MoneyFormatter(code));
    return it->format(minor);
}

int moneyFormatterCount()
{
    return int(formatterCache().size());
}

std::optional<qint64> tryParseMajorToMinor(const QString &text, const QString &currencyCode)
{
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace() && c != QChar(0x00A0))
            compact += c;
    }
    if (compact.isEmpty())
        return std::nullopt;
    if (compact.contains(u',') && !compact.contains(u'.'))
        compact.replace(u',', u'.');

    // An optional "-", digits, and optionally "." with more digits; then negatives are refused.
    const bool negative = compact.startsWith(u'-');
    const QStringView body = QStringView(compact).sliced(negative ? 1 : 0);
    const qsizetype point = body.indexOf(u'.');
    const QStringView whole = point < 0 ? body : body.first(point);
    const QStringView fraction = point < 0 ? QStringView() : body.sliced(point + 1);
    if (whole.isEmpty() || !std::all_of(whole.begin(), whole.end(), isAsciiDigit)
        || !std::all_of(fraction.begin(), fraction.end(), isAsciiDigit)) {
        return std::nullopt;
    }
    if (negative)
        return std::nullopt;

    const int digits = currencyMinorUnit(currencyCode);
    if (fraction.size() > digits)
        return std::nullopt;

    // Leading zeros carry no value. With at most 16 significant whole digits and at most three
    // decimals the arithmetic below stays far inside 64 unsigned bits; anything longer is above
    // the limit anyway.
    QStringView significant = whole;
    while (significant.size() > 1 && significant.front() == u'0')
        significant = significant.sliced(1);
    if (significant.size() > 16)
        return std::nullopt;

    quint64 value = 0;
    for (const QChar c : significant)
        value = value * 10 + quint64(c.unicode() - u'0');
    for (int i = 0; i < digits; ++i) {
        value *= 10;
        if (i < fraction.size())
            value += quint64(fraction.at(i).unicode() - u'0');
    }
    if (value > quint64(maxTypedAmountMinor))
        return std::nullopt;
    return qint64(value);
}

} // namespace quorvale
