/*
 * Drives the currency functions through tables: each _data slot fills named columns, Qt Test runs
 * the slot of the same name once per row, and QFETCH reads the columns back by name. Amounts
 * travel as whole minor units in qint64, so 1280 with EUR means 12.80. The tables cover code
 * clean-up, digits and factors per currency, plain and display text, and parsing typed text back
 * into minor units. The last test takes the formatting route through a QML engine to show that
 * both sides give the same text.
 */
#include "quorvale_core/currency_metadata.h"
#include "quorvale_core/money_format.h"
#include "shared/format/pos_format.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTest>

// The QML module is linked in as a static plugin, and nothing else here refers to it. Without this
// line the import of Quorvale.Pos in the last test would not resolve.
Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

using namespace quorvale;

using OptionalMinor = std::optional<qint64>;
// Lets the table hold an optional amount as a column, so a rejected text can be told apart from a
// parsed zero.
Q_DECLARE_METATYPE(OptionalMinor)

class TestMoney : public QObject
{
    Q_OBJECT

private slots:
    void normalizeCurrencyCode_data();
    void normalizeCurrencyCode();
    void metadata_data();
    void metadata();
    void minorToMajorString_data();
    void minorToMajorString();
    void formatMoneyMinor_data();
    void formatMoneyMinor();
    void formatterBuiltOncePerCurrency();
    void tryParseMajorToMinor_data();
    void tryParseMajorToMinor();
    void qmlFormatsThroughCpp();
};

void TestMoney::normalizeCurrencyCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("expected");

    QTest::newRow("upper") << "USD" << "EUR" << "USD";
    QTest::newRow("lower with spaces") << "  gbp \t" << "EUR" << "GBP";
    QTest::newRow("null code") << QString() << "EUR" << "EUR";
    // The fallback goes through the same clean-up as the code: "pounds" is not three letters, and
    // "usd" then comes out as "USD".
    QTest::newRow("word falls back") << "pounds" << "usd" << "USD";
    QTest::newRow("symbol falls back") << "€" << "EUR" << "EUR";
    QTest::newRow("digits fall back") << "123" << " jpy " << "JPY";
    // A code that is too long is refused, not cut down to its first three letters.
    QTest::newRow("four letters") << "EURO" << "EUR" << "EUR";
    // With neither the code nor the fallback usable, EUR is the last resort.
    QTest::newRow("empty with malformed fallback") << "" << "12" << "EUR";
    // Three letters are not enough: they must be Latin ones. A check with QChar::isLetter would
    // let this row through.
    QTest::newRow("non-latin letters") << "ДОЛ" << "x" << "EUR";
}

void TestMoney::normalizeCurrencyCode()
{
    QFETCH(QString, code);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    // The namespace is spelled out because the slot has the same name and hides the free function
    // inside this class.
    QCOMPARE(quorvale::normalizeCurrencyCode(code, fallback), expected);
}

void TestMoney::metadata_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("minorUnit");
    QTest::addColumn<qint64>("roundingStep");
    QTest::addColumn<qint64>("factor");

    // The factor is ten to the power of the minor unit: 2 digits give 100, 0 give 1 and 3 give
    // 1000.
    QTest::newRow("USD") << "USD" << 2 << qint64(1) << qint64(100);
    QTest::newRow("usd spaced") << " usd " << 2 << qint64(1) << qint64(100);
    QTest::newRow("ZWG last of the two-digit group") << "ZWG" << 2 << qint64(1) << qint64(100);
    QTest::newRow("JPY") << "JPY" << 0 << qint64(1) << qint64(1);
    QTest::newRow("jpy lower") << "jpy" << 0 << qint64(1) << qint64(1);
    QTest::newRow("XPF") << "XPF" << 0 << qint64(1) << qint64(1);
    QTest::newRow("KWD") << "KWD" << 3 << qint64(1) << qint64(1000);
    QTest::newRow("BHD") << "BHD" << 3 << qint64(1) << qint64(1000);
    // The rounding step does not follow from the digits: CAD, HUF and DKK share two digits and
    // factor 100 with USD, yet have steps of 5, 5 and 50.
    QTest::newRow("CAD") << "CAD" << 2 << qint64(5) << qint64(100);
    QTest::newRow("HUF") << "HUF" << 2 << qint64(5) << qint64(100);
    QTest::newRow("DKK") << "DKK" << 2 << qint64(50) << qint64(100);
    // A well-formed code missing from the tables is no error; it gets two digits and step 1.
    QTest::newRow("unknown XYZ") << "XYZ" << 2 << qint64(1) << qint64(100);
    QTest::newRow("malformed 12 is EUR") << "12" << 2 << qint64(1) << qint64(100);
    QTest::newRow("empty is EUR") << "" << 2 << qint64(1) << qint64(100);
}

void TestMoney::metadata()
{
    QFETCH(QString, code);
    QFETCH(int, minorUnit);
    QFETCH(qint64, roundingStep);
    QFETCH(qint64, factor);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(currencyMetadata(code), (CurrencyMetadata{minorUnit, roundingStep}));
    QCOMPARE(currencyMinorUnit(code), minorUnit);
    QCOMPARE(currencyMinorFactor(code), factor);
}

void TestMoney::minorToMajorString_data()
{
    QTest::addColumn<qint64>("minor");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");

    QTest::newRow("EUR") << qint64(1280) << "EUR" << "12.80";
    // Whole-number division gives -5 / 100 = 0 and drops the sign, so the minus has to be written
    // apart from the digits.
    QTest::newRow("EUR small negative") << qint64(-5) << "EUR" << "-0.05";
    QTest::newRow("EUR negative") << qint64(-1999) << "EUR" << "-19.99";
    // This form has no thousands separators, unlike formatMoneyMinor. With them the text could not
    // be parsed back, as tryParseMajorToMinor refuses "1,234,50".
    QTest::newRow("EUR no grouping") << qint64(123456789) << "EUR" << "1234567.89";
    QTest::newRow("JPY") << qint64(1500) << "JPY" << "1500";
    QTest::newRow("jpy lower") << qint64(7) << "jpy" << "7";
    QTest::newRow("JPY negative") << qint64(-7) << "JPY" << "-7";
    QTest::newRow("KWD") << qint64(1234) << "KWD" << "1.234";
    // Zero still shows all the digits of its currency.
    QTest::newRow("BHD zero") << qint64(0) << "BHD" << "0.000";
    QTest::newRow("unknown code") << qint64(5) << "XYZ" << "0.05";
    // The smallest qint64 has no positive counterpart, so negating it as a qint64 would overflow.
    // The row pins all 19 digits of the result.
    QTest::newRow("most negative")
        << std::numeric_limits<qint64>::min() << "EUR" << "-92233720368547758.08";
}

void TestMoney::minorToMajorString()
{
    QFETCH(qint64, minor);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(quorvale::minorToMajorString(minor, code), expected);
}

void TestMoney::formatMoneyMinor_data()
{
    QTest::addColumn<qint64>("minor");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");

    QTest::newRow("EUR") << qint64(1280) << "EUR" << "€12.80";
    QTest::newRow("EUR grouped") << qint64(123456789) << "eur" << "€1,234,567.89";
    QTest::newRow("EUR negative minus, not parentheses") << qint64(-5) << "EUR" << "-€0.05";
    QTest::newRow("USD zero") << qint64(0) << "USD" << "$0.00";
    QTest::newRow("GBP") << qint64(100000) << "GBP" << "£1,000.00";
    QTest::newRow("JPY no decimals") << qint64(1234567) << "JPY" << "¥1,234,567";
    QTest::newRow("JPY negative") << qint64(-1500) << "JPY" << "-¥1,500";
    // A currency without a sign of its own shows its code directly before the digits, with no
    // space. Here 1234567 / 1000 gives 1,234 and 567 is left.
    QTest::newRow("KWD three decimals") << qint64(1234567) << "KWD" << "KWD1,234.567";
    QTest::newRow("KWD negative") << qint64(-1) << "KWD" << "-KWD0.001";
    QTest::newRow("IDR shows its code") << qint64(1200000) << "IDR" << "IDR12,000.00";
    QTest::newRow("unknown code shows itself") << qint64(250) << "XYZ" << "XYZ2.50";
    QTest::newRow("malformed code is EUR") << qint64(250) << "??" << "€2.50";
    // This is 2^53 + 1, which a double cannot hold: it would round to ...992 and show .92 at the
    // end. The amount must stay an integer all the way to the text.
    QTest::newRow("beyond double precision")
        << qint64(9007199254740993) << "EUR" << "€90,071,992,547,409.93";
}

void TestMoney::formatMoneyMinor()
{
    QFETCH(qint64, minor);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(quorvale::formatMoneyMinor(minor, code), expected);
}

// Formatters are kept per cleaned-up code, so "MUR" and " mur " share one. The counter belongs to
// the process and earlier rows have already raised it, hence the comparison with a starting value.
// The formatted texts are ignored, as only the count matters.
void TestMoney::formatterBuiltOncePerCurrency()
{
    // A code nothing else in this test formats.
    const int before = moneyFormatterCount();
    quorvale::formatMoneyMinor(100, QStringLiteral("MUR"));
    quorvale::formatMoneyMinor(-250, QStringLiteral(" mur "));
    QCOMPARE(moneyFormatterCount(), before + 1);
    quorvale::formatMoneyMinor(100, QStringLiteral("BTN"));
    QCOMPARE(moneyFormatterCount(), before + 2);
}

void TestMoney::tryParseMajorToMinor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::addColumn<OptionalMinor>("expected");
    const OptionalMinor absent;

    QTest::newRow("whole") << "12" << "EUR" << OptionalMinor(1200);
    // A separator with nothing after it is accepted, as a half-typed amount would have it.
    QTest::newRow("trailing comma") << "12," << "EUR" << OptionalMinor(1200);
    QTest::newRow("trailing point") << "12." << "EUR" << OptionalMinor(1200);
    QTest::newRow("decimal comma") << "12,5" << "EUR" << OptionalMinor(1250);
    QTest::newRow("cents") << "0.07" << "EUR" << OptionalMinor(7);
    QTest::newRow("leading zeros") << "007.50" << "EUR" << OptionalMinor(750);
    QTest::newRow("zero") << "0" << "EUR" << OptionalMinor(0);
    QTest::newRow("spaces around and inside") << "  1 000  " << "EUR" << OptionalMinor(100000);
    // The no-break space is dropped like a plain one, leaving 1000,5, and the single decimal is
    // filled up to 50 cents.
    QTest::newRow("no-break space and comma")
        << QStringLiteral("1\u00a0000,5") << "EUR" << OptionalMinor(100050);
    QTest::newRow("tab and newline") << "\t1\n2 " << "EUR" << OptionalMinor(1200);
    QTest::newRow("JPY") << "1500" << "JPY" << OptionalMinor(1500);
    QTest::newRow("JPY trailing point") << "1500." << "JPY" << OptionalMinor(1500);
    // Missing decimals are filled up to the currency's own digits: 1.5 becomes 1.500, or 1500
    // minor units.
    QTest::newRow("KWD") << "1.5" << "KWD" << OptionalMinor(1500);
    QTest::newRow("KWD three decimals") << "1.234" << "kwd" << OptionalMinor(1234);
    // The bound is 2^53 - 1, up to which a double holds every integer exactly. It applies to minor
    // units, so the largest major amount shifts with the currency's digits.
    QTest::newRow("largest within bound")
        << "90071992547409.91" << "EUR" << OptionalMinor(9007199254740991);
    // Leading zeros do not count towards the size, so a limit on the length of the text would be
    // wrong.
    QTest::newRow("largest with leading zeros")
        << "00000000000000090071992547409.91" << "EUR" << OptionalMinor(9007199254740991);
    QTest::newRow("JPY largest") << "9007199254740991" << "JPY" << OptionalMinor(9007199254740991);
    QTest::newRow("KWD largest")
        << "9007199254740.991" << "KWD" << OptionalMinor(9007199254740991);

    QTest::newRow("one cent above bound") << "90071992547409.92" << "EUR" << absent;
    QTest::newRow("JPY one above bound") << "9007199254740992" << "JPY" << absent;
    QTest::newRow("KWD one above bound") << "9007199254740.992" << "KWD" << absent;
    // Times 1000 this is about 9.99e18, above the qint64 maximum of about 9.22e18. The bound must
    // be checked before multiplying, or the overflow could pass for a small amount.
    QTest::newRow("16 nines in KWD") << "9999999999999999" << "KWD" << absent;
    QTest::newRow("huge beyond 64 bits")
        << "123456789012345678901234567890" << "EUR" << absent;
    QTest::newRow("empty") << "" << "EUR" << absent;
    QTest::newRow("only spaces") << QStringLiteral(" \u00a0 ") << "EUR" << absent;
    // A comma and a point together are refused, since no separator is ever taken as a thousands
    // mark.
    QTest::newRow("both separators") << "1.234,50" << "EUR" << absent;
    QTest::newRow("two commas") << "1,234,50" << "EUR" << absent;
    QTest::newRow("two points") << "1.2.3" << "EUR" << absent;
    QTest::newRow("negative") << "-3" << "EUR" << absent;
    // The sign itself is refused, even where the value would be zero.
    QTest::newRow("negative zero") << "-0" << "EUR" << absent;
    // At least one digit must come before the separator, though none need follow it.
    QTest::newRow("leading point") << ".5" << "EUR" << absent;
    QTest::newRow("plus sign") << "+5" << "EUR" << absent;
    QTest::newRow("lone point") << "." << "EUR" << absent;
    QTest::newRow("letters") << "12a" << "EUR" << absent;
    QTest::newRow("currency sign") << "€12" << "EUR" << absent;
    QTest::newRow("exponent") << "1e3" << "EUR" << absent;
    // QChar::isDigit accepts these characters, so the parser has to test for 0 to 9 itself.
    QTest::newRow("arabic-indic digits") << QStringLiteral("\u0661\u0662") << "EUR" << absent;
    QTest::newRow("too many decimals") << "0.005" << "EUR" << absent;
    // Decimals are counted as typed: 1.230 equals 1.23 but has three digits where EUR allows two.
    // Nothing is rounded or trimmed.
    QTest::newRow("trailing zero not forgiven") << "1.230" << "EUR" << absent;
    QTest::newRow("JPY decimal") << "5.0" << "JPY" << absent;
    QTest::newRow("KWD four decimals") << "1.2345" << "KWD" << absent;
}

void TestMoney::tryParseMajorToMinor()
{
    QFETCH(QString, text);
    QFETCH(QString, code);
    QFETCH(OptionalMinor, expected);
    QCOMPARE(quorvale::tryParseMajorToMinor(text, code), expected);
}

void TestMoney::qmlFormatsThroughCpp()
{
    QQmlEngine engine;
    // The module's files are compiled into resources, and the engine must be told to search for
    // imports there.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import Quorvale.Pos
        QtObject {
            property string display: PosFormat.formatMoneyMinor(-123456, "usd")
            property string edit: PosFormat.minorToMajorString(1234, "KWD")
        })",
                      QUrl());
    // The caller owns what create() returns, and it is null on an error. Declared last, the object
    // is destroyed before the component and the engine it depends on.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("display").toString(), QStringLiteral("-$1,234.56"));
    QCOMPARE(object->property("edit").toString(), QStringLiteral("1.234"));
}

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
