#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace quorvale {

// Turns one line of text into the bytes that print it on an ESC/POS printer: Western text
// through code page 850, Chinese text (and whatever else only GBK has) in the printer's
// double-byte Chinese mode. Every text leaves the printer in code table 0 with Chinese mode
// off, so no text depends on the one before.
class ESCPOSPrinterTextCodec
{
public:
    // TAB, LF and CR become a space; every other control character and DEL is removed.
    static QString sanitizePrinterText(QStringView text);

    // The bytes of one text, mode commands included; always ends in FS . ESC t 0.
    static QByteArray encodePrinterText(QStringView text);
    // The same, appended to `out` (the encoder's one buffer).
    static void appendPrinterText(QByteArray &out, QStringView text);

    // The character bytes of the three ways of writing a text (no sanitising, no final mode
    // reset).
    static QByteArray encodeWesternPrinterText(QStringView text);
    static QByteArray encodeGbkPrinterText(QStringView text);
    static QByteArray encodeMixedPrinterText(QStringView text);

    static bool containsCjk(QStringView text);
    static bool containsWesternExtended(QStringView text);
    static bool requiresGbkPrinterMode(char32_t character);
    static bool canEncodeRuneAsGbk(char32_t character);
    static bool isCodePage850Character(char32_t character);
    // Whether every character prints as itself (no "?"): printable ASCII, the euro sign, or a
    // character of code page 850 or GBK. Control characters fail.
    static bool canEncodePrinterText(QStringView text);

    // Columns a character takes on the paper: 2 for Hangul Jamo, CJK radicals to Yi, Hangul
    // syllables and compatibility ideographs, and for the other East Asian wide and fullwidth
    // characters that the printer's double-byte mode prints (fullwidth punctuation and digits);
    // 3 for the euro sign (printed as "EUR"; counting it as one would push a right-aligned amount
    // past the line's end and the printer would wrap its last digits); 1 for every other
    // character, also a wide one printed as a single "?" (an emoji).
    static int runeDisplayWidth(char32_t character)
    {
        if (character < 0x1100)
            return 1;
        return wideRuneDisplayWidth(character);
    }
    static bool isWideCharacter(char32_t character);
    static int displayWidth(QStringView text);

private:
    static int wideRuneDisplayWidth(char32_t character);
};

} // namespace quorvale
