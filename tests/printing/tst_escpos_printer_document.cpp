/*
 * Checks how loosely typed CBOR values turn into an alignment or a font size, which command bytes
 * and width factors belong to the sizes, and how a document gains and loses its block list. The
 * two conversions are driven by tables and checked on the bare value first. Where the value has a
 * JSON form, they are checked again on what the payload parser hands back for it, because a parsed
 * member reaches the same functions by another route. Input that is not a known word must fall
 * back to center or normal and not fail.
 */
#include "shared/printing/document/escpos_printer_document.h"
#include "shared/printing/document/print_payload_json.h"

#include <QTest>

using namespace quorvale;
using namespace Qt::StringLiterals;

class TestEscPosPrinterDocument : public QObject
{
    Q_OBJECT
private slots:
    void alignFromValue_data()
    {
        QTest::addColumn<QCborValue>("value");
        QTest::addColumn<ESCPOSAlign>("align");
        // The word is trimmed and matched without regard to case, so " Right " counts as "right".
        QTest::newRow("padded any case") << QCborValue(u" Right "_s) << ESCPOSAlign::right;
        QTest::newRow("left") << QCborValue(u"LEFT"_s) << ESCPOSAlign::left;
        QTest::newRow("center") << QCborValue(u"center"_s) << ESCPOSAlign::center;
        QTest::newRow("unknown word") << QCborValue(u"start"_s) << ESCPOSAlign::center;
        // This is a string value of length zero, unlike the undefined value in the last row; both
        // must end at the default.
        QTest::newRow("empty") << QCborValue(QString()) << ESCPOSAlign::center;
        // 2 is also the number escposAlignValue() gives for right, yet a number in the payload is
        // not read as an alignment: words alone select one.
        QTest::newRow("number") << QCborValue(2) << ESCPOSAlign::center;
        QTest::newRow("null") << QCborValue(nullptr) << ESCPOSAlign::center;
        QTest::newRow("nothing") << QCborValue() << ESCPOSAlign::center;
    }

    void alignFromValue()
    {
        QFETCH(QCborValue, value);
        QFETCH(ESCPOSAlign, align);
        QCOMPARE(escposAlignFromValue(value), align);
        // An undefined value has no JSON text, so its row ends after the direct check; null does
        // go through the parser.
        if (const auto parsed = asParsedPayload(value))
            QCOMPARE(escposAlignFromValue(parsed->root().value(u"v")), align);
    }

    void fontSizeFromValue_data()
    {
        QTest::addColumn<QCborValue>("value");
        QTest::addColumn<ESCPOSFontSize>("size");
        QTest::newRow("upper case") << QCborValue(u"XLARGE"_s) << ESCPOSFontSize::xlarge;
        QTest::newRow("padded") << QCborValue(u" small\t"_s) << ESCPOSFontSize::small;
        QTest::newRow("large") << QCborValue(u"large"_s) << ESCPOSFontSize::large;
        QTest::newRow("unknown word") << QCborValue(u"medium"_s) << ESCPOSFontSize::normal;
        // U+017F folds to "s" but is its own lower case: not a keyword.
        QTest::newRow("long s") << QCborValue(u"\u017Fmall"_s) << ESCPOSFontSize::normal;
        QTest::newRow("empty") << QCborValue(QString()) << ESCPOSFontSize::normal;
        QTest::newRow("number") << QCborValue(3) << ESCPOSFontSize::normal;
        QTest::newRow("nothing") << QCborValue() << ESCPOSFontSize::normal;
    }

    void fontSizeFromValue()
    {
        QFETCH(QCborValue, value);
        QFETCH(ESCPOSFontSize, size);
        QCOMPARE(escposFontSizeFromValue(value), size);
        if (const auto parsed = asParsedPayload(value))
            QCOMPARE(escposFontSizeFromValue(parsed->root().value(u"v")), size);
    }

    void fontSizeCommandsAndFactors()
    {
        // Two ESC/POS commands make up the six bytes: 1b 4d n picks the font and 1d 21 n the
        // character size. The high half of that last byte is the width multiplier less one, the
        // low half the height multiplier less one. So 11 is 2 wide and 2 high, while 21 is 3 wide
        // but still 2 high, which agrees with the width factors below.
        QCOMPARE(escposFontSizeBytes(ESCPOSFontSize::small).toByteArray().toHex(),
                 QByteArray("1b4d011d2100"));
        QCOMPARE(escposFontSizeBytes(ESCPOSFontSize::normal).toByteArray().toHex(),
                 QByteArray("1b4d001d2100"));
        QCOMPARE(escposFontSizeBytes(ESCPOSFontSize::large).toByteArray().toHex(),
                 QByteArray("1b4d001d2111"));
        QCOMPARE(escposFontSizeBytes(ESCPOSFontSize::xlarge).toByteArray().toHex(),
                 QByteArray("1b4d001d2121"));
        QCOMPARE(escposFontSizeWidthFactor(ESCPOSFontSize::small), 1);
        QCOMPARE(escposFontSizeWidthFactor(ESCPOSFontSize::large), 2);
        QCOMPARE(escposFontSizeWidthFactor(ESCPOSFontSize::xlarge), 3);
        QCOMPARE(escposAlignValue(ESCPOSAlign::right), 2);
    }

    void withBlocksKeepsTheLegacyFields()
    {
        const ESCPOSPrinterDocument legacy{.title = u"T"_s,
                                           .subtitle = u"S"_s,
                                           .lines = {u"a"_s},
                                           .titleAlign = ESCPOSAlign::right,
                                           .fontSize = ESCPOSFontSize::large,
                                           .footer = u"F"_s};
        QVERIFY(!legacy.isStructured());
        const ESCPOSPrinterDocument structured =
            legacy.withBlocks({ESCPOSDocumentBlock::dashedSeparator()});
        QVERIFY(structured.isStructured());
        // Passing an empty list must give back a document equal to the first one, which shows that
        // the flat fields were carried through both calls.
        QCOMPARE(structured.withBlocks({}), legacy);
        const ESCPOSDocumentBlock &separator = structured.blocks.first();
        QCOMPARE(separator.type, u"separator"_s);
        QCOMPARE(separator.text, u"dashed"_s);
        QCOMPARE(separator.align, ESCPOSAlign::left);
        QCOMPARE(separator.size, ESCPOSFontSize::normal);
        QVERIFY(!separator.bold && !separator.raster);
    }

private:
    // The value as the member "v" of a parsed payload, the way printing reads it; nothing for
    // a value JSON has no text for.
    std::optional<PrintPayloadJson> asParsedPayload(const QCborValue &value)
    {
        if (value.isUndefined())
            return std::nullopt;
        // The text sits in a member, so it is still there while the caller reads the returned
        // payload. The next call overwrites it.
        m_payloadText = u"{\"v\":"_s + printPayloadJsonText(value.toJsonValue()) + u'}';
        return PrintPayloadJson::parse(m_payloadText);
    }

    QString m_payloadText;
};

QTEST_GUILESS_MAIN(TestEscPosPrinterDocument)
#include "tst_escpos_printer_document.moc"
