/*
 * Pins down the byte stream the codec makes from text for a printer with a Western code page mode
 * and a Chinese double-byte mode. The encoding table gives the mode commands and characters
 * expected for a text, and whether the text could be written without loss. The other tests check
 * the character tables behind those choices, the removal of control characters, and the column
 * widths, which have to match what the encoder really writes.
 */
#include "shared/printing/escpos/escpos_printer_text_codec.h"

#include <QTest>

using namespace quorvale;

namespace {

// fromHex() skips characters that are not hex digits, so the spaces in the rows merely set
// commands apart from text.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

class TestEscPosPrinterTextCodec : public QObject
{
    Q_OBJECT
private slots:
    // In the rows, 1C2E leaves Chinese mode, 1C26 enters it and 1B74 n selects a code page, with
    // 02 for code page 850. Every stream ends with 1C2E1B7400, so the next text starts from a
    // known mode.
    void encodesEachTextWithItsModes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("encodable");

        QTest::newRow("ascii") << QStringLiteral("Total 12.50")
                               << hex("1C2E1B7400 546F74616C2031322E3530 1C2E1B7400") << true;
        // Without Chinese the whole text goes out under page 02, including its ASCII letters. The
        // mixed text below starts on page 00 and switches at the é.
        QTest::newRow("code page 850") << QStringLiteral("Café")
                                       << hex("1C2E1B7402 43616682 1C2E1B7400") << true;
        QTest::newRow("chinese") << QStringLiteral("牛肉面")
                                 << hex("1C2E1B7400 1C26 C5A3C8E2C3E6 1C2E1B7400") << true;
        QTest::newRow("western then chinese")
            << QStringLiteral("Café 牛肉")
            << hex("1C2E1B7400 436166 1C2E1B7402 8220 1C26 C5A3C8E2 1C2E1B7400") << true;
        // The space after the ideograph goes out as plain 20 while Chinese mode is still on; ASCII
        // does not cause a switch.
        QTest::newRow("chinese then western")
            << QStringLiteral("牛 é") << hex("1C2E1B7400 1C26 C5A320 1C2E1B7402 82 1C2E1B7400")
            << true;
        // A Chinese run ends the code page 850 run, so page 02 is selected again after it. The two
        // é around the space share one run: 82 20 82 with a single switch.
        QTest::newRow("code page 850 again after every chinese run")
            << QStringLiteral("é牛é é牛")
            << hex("1C2E1B7400 1C2E1B7402 82 1C26 C5A3 1C2E1B7402 8220 82 1C26 C5A3 1C2E1B7400")
            << true;
        // The euro sign is spelled out as the letters EUR (45 55 52) and counts as encodable. This
        // is why its display width below is 3.
        QTest::newRow("euro") << QStringLiteral("€5") << hex("1C2E1B7400 45555235 1C2E1B7400")
                              << true;
        // A character in neither table becomes "?" (3F), and that one replacement makes the whole
        // text not encodable.
        QTest::newRow("outside both tables")
            << QStringLiteral("São") << hex("1C2E1B7400 533F6F 1C2E1B7400") << false;
        QTest::newRow("only in gbk") << QStringLiteral("¤")
                                     << hex("1C2E1B7400 1C26 A1E8 1C2E1B7400") << true;
        // Tab, line feed and carriage return each become a space, while 01 and 7F vanish. The
        // literal is split before the E because a hex escape would otherwise take it as another
        // digit.
        QTest::newRow("controls become spaces or go")
            << QStringLiteral("A\tB\nC\rD\x01" "E\x7F")
            << hex("1C2E1B7400 4120422043204445 1C2E1B7400")
            << false;
        QTest::newRow("empty") << QString() << hex("1C2E1B7400 1C2E1B7400") << true;
        QTest::newRow("surrogate pair is one character")
            << QStringLiteral("a😀b") << hex("1C2E1B7400 613F62 1C2E1B7400") << false;
        QTest::newRow("lone surrogate")
            << (QStringLiteral("a") + QChar(0xD800)) << hex("1C2E1B7400 613F 1C2E1B7400") << false;
        // U+9FEF has no GBK bytes and prints as 3F, but it does not end the Chinese run.
        QTest::newRow("ideograph that gbk lacks stays chinese mode")
            << QStringLiteral("牛\u9FEF") << hex("1C2E1B7400 1C26 C5A33F 1C2E1B7400") << false;
        QTest::newRow("greek only in gbk") << QStringLiteral("α")
                                           << hex("1C2E1B7400 1C26 A6C1 1C2E1B7400") << true;
    }

    void encodesEachTextWithItsModes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, encodable);
        QCOMPARE(ESCPOSPrinterTextCodec::encodePrinterText(text).toHex(' '), bytes.toHex(' '));
        QCOMPARE(ESCPOSPrinterTextCodec::canEncodePrinterText(text), encodable);
    }

    void codePage850TableHoldsTheLetterRowsOnly()
    {
        // Counting over U+0000 to U+FFFF catches a character added to or lost from the table even
        // when the samples below do not name it.
        int members = 0;
        for (char32_t c = 0; c <= 0xFFFF; ++c)
            members += ESCPOSPrinterTextCodec::isCodePage850Character(c) ? 1 : 0;
        QCOMPARE(members, 84);
        // The full code page 850 has these characters, but the codec's table leaves them out; that
        // is why "São" loses its ã.
        for (QChar c : QStringLiteral("¢¥ãÃ¤ðÐÊËÈıÍÎÏ■\u00A0─"))
            QVERIFY2(!ESCPOSPrinterTextCodec::isCodePage850Character(c.unicode()),
                     qPrintable(QString(c)));
        // Also in GBK, but written through code page 850.
        for (QChar c : QStringLiteral("éüê·±×÷°§")) {
            QVERIFY(ESCPOSPrinterTextCodec::isCodePage850Character(c.unicode()));
            QVERIFY(ESCPOSPrinterTextCodec::canEncodeRuneAsGbk(c.unicode()));
            QVERIFY(!ESCPOSPrinterTextCodec::requiresGbkPrinterMode(c.unicode()));
        }
    }

    void gbkTableEndsAtFE4F()
    {
        QVERIFY(!ESCPOSPrinterTextCodec::canEncodeRuneAsGbk(U'A'));
        QVERIFY(!ESCPOSPrinterTextCodec::canEncodeRuneAsGbk(0x20AC));
        QVERIFY(ESCPOSPrinterTextCodec::canEncodeRuneAsGbk(U'牛'));
        QVERIFY(ESCPOSPrinterTextCodec::requiresGbkPrinterMode(U'■'));
        // Needing Chinese mode is wider than having GBK bytes: this ideograph asks for the mode
        // although it prints as "?".
        QVERIFY(ESCPOSPrinterTextCodec::requiresGbkPrinterMode(0x9FEF));
        QVERIFY(!ESCPOSPrinterTextCodec::requiresGbkPrinterMode(U'ã'));
        QVERIFY(ESCPOSPrinterTextCodec::containsCjk(QStringLiteral("Table ■")));
        QVERIFY(!ESCPOSPrinterTextCodec::containsCjk(QStringLiteral("Café")));
        QVERIFY(ESCPOSPrinterTextCodec::containsWesternExtended(QStringLiteral("Café")));
        QVERIFY(!ESCPOSPrinterTextCodec::containsWesternExtended(QStringLiteral("São")));
    }

    void sanitizesControls()
    {
        // ESC (1B), the byte that opens many printer commands, has to go along with the other
        // controls.
        QCOMPARE(ESCPOSPrinterTextCodec::sanitizePrinterText(u"A\tB\nC\rD\x01" u"E\x7F\x1B"),
                 QStringLiteral("A B C DE"));
    }

    void displayWidths_data()
    {
        QTest::addColumn<uint>("character");
        QTest::addColumn<int>("width");
        // Many pairs sit on both sides of a range edge, such as 10FF and 1100 or D7AF and D7B0, so
        // a limit that is off by one shows up.
        const QList<QPair<uint, int>> cases{
            {'A', 1},    {0x10FF, 1}, {0x1100, 2}, {0x11FF, 2}, {0x1200, 1},  {0x2E7F, 1},
            {0x2E80, 2}, {0x6211, 2}, {0xA4CF, 2}, {0xA4D0, 1}, {0xAC00, 2},  {0xD7AF, 2},
            {0xD7B0, 1}, {0xF900, 2}, {0xFAFF, 2}, {0xFB00, 1}, {0xE9, 1},    {0x20AC, 3},
            // Fullwidth forms print two columns wide in the printer's double-byte mode.
            {0x3000, 2}, {0xFF01, 2}, {0xFF08, 2}, {0xFF14, 2}, {0xFF1A, 2},  {0xFF5E, 2},
            {0xFF61, 1}, {0xFFE5, 2}, {0x2192, 1}, {0xFFFD, 1}, {0xFE31, 2},
            // Wide characters the codec prints as a single "?".
            {0x1F600, 1}, {0x20000, 1}, {0x2614, 1}, {0xA960, 1}, {0xFFE6, 1},
            // Hangul syllables and ideographs GBK lacks keep their two columns.
            {0xD55C, 2}, {0x9FEF, 2},
        };
        for (const auto &[character, width] : cases)
            QTest::addRow("U+%04X", character) << character << width;
    }

    void displayWidths()
    {
        QFETCH(uint, character);
        QFETCH(int, width);
        QCOMPARE(ESCPOSPrinterTextCodec::runeDisplayWidth(character), width);
    }
};

QTEST_GUILESS_MAIN(TestEscPosPrinterTextCodec)
#include "tst_escpos_printer_text_codec.moc"
