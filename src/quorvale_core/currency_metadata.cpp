/*
 * Looks up how many decimal places a currency has and the cash rounding step that goes with it. A
 * code is first normalized, then looked up in a table built once on first use. The minor unit and
 * the power-of-ten factor both come from that same lookup, so they cannot disagree about a
 * currency.
 */
#include "quorvale_core/currency_metadata.h"

#include <QHash>
#include <QStringList>

namespace quorvale {

namespace {

// Tests the shape only, not membership of the table: "ABC" passes, while "usd" fails until it has
// been upper-cased.
bool isCurrencyCode(const QString &text)
{
    if (text.size() != 3)
        return false;
    for (const QChar c : text) {
        if (c < u'A' || c > u'Z')
            return false;
    }
    return true;
}

QString upperTrimmed(const QString &text)
{
    return text.trimmed().toUpper();
}

const QHash<QString, CurrencyMetadata> &currencyTable()
{
    static const QHash<QString, CurrencyMetadata> table = [] {
        struct Group {
            CurrencyMetadata metadata;
            const char *codes;
        };
        // Each pair is minor digits, then rounding step in minor units: {2, 5} gives CHF two
        // decimals and a step of 0.05.
        const Group groups[] = {
            {{2, 1},
             "AED AFN ALL AMD AOA ARS AUD AWG AZN BAM BBD BDT BMD BND BOB BRL BSD BTN BWP BYN BZD "
             "CDF CNY COP CRC CUP CVE CZK DOP DZD EGP ERN ETB EUR FJD FKP GBP GEL GHS GIP GMD GTQ "
             "GYD HKD HNL HTG IDR ILS INR IRR JMD KES KGS KHR KPW KYD KZT LAK LBP LKR LRD LSL MAD "
             "MDL MGA MKD MMK MNT MOP MRU MUR MVR MWK MXN MYR MZN NAD NGN NIO NOK NPR NZD PAB PEN "
             "PGK PHP PKR PLN QAR RON RSD RUB SAR SBD SCR SDG SEK SGD SHP SLE SOS SRD SSP STN SYP "
             "SZL THB TJS TMT TOP TRY TTD TWD TZS UAH USD UYU UZS VES WST XCD XCG YER ZAR ZMW ZWG"},
            {{0, 1}, "BIF CLP DJF GNF ISK JPY KMF KRW PYG RWF UGX VND VUV XAF XOF XPF"},
            {{3, 1}, "BHD IQD JOD KWD LYD OMR TND"},
            {{2, 5}, "CAD CHF HUF"},
            {{2, 50}, "DKK"},
        };
        QHash<QString, CurrencyMetadata> result;
        for (const Group &group : groups) {
            // Pieces of a list are joined with a space at the end of each line; without it two
            // codes would fuse into one entry.
            const QStringList codes = QString::fromLatin1(group.codes).split(u' ');
            for (const QString &code : codes)
                result.insert(code, group.metadata);
        }
        return result;
    }();
    return table;
}

} // namespace

QString normalizeCurrencyCode(const QString &code, const QString &fallback)
{
    const QString candidate = upperTrimmed(code);
    if (isCurrencyCode(candidate))
        return candidate;
    const QString fallbackCandidate = upperTrimmed(fallback);
    if (isCurrencyCode(fallbackCandidate))
        return fallbackCandidate;
    return QStringLiteral("EUR");
}

CurrencyMetadata currencyMetadata(const QString &code)
{
    // A well-formed code without an entry gets the defaults {2, 1}, but a malformed one such as
    // "12" gets the entry of EUR.
    return currencyTable().value(normalizeCurrencyCode(code), CurrencyMetadata{});
}

int currencyMinorUnit(const QString &code)
{
    return currencyMetadata(code).minorUnit;
}

qint64 currencyMinorFactor(const QString &code)
{
    qint64 factor = 1;
    // Three digits give 10 * 10 * 10 = 1000; with zero digits, as for JPY, the loop never runs and
    // the factor stays 1.
    for (int i = 0; i < currencyMinorUnit(code); ++i)
        factor *= 10;
    return factor;
}

} // namespace quorvale
