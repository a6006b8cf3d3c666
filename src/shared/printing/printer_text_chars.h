#pragma once

#include <QString>
#include <QStringView>

// Character-level helpers shared by the printing code. Printer texts are handled as Unicode
// scalar values: a surrogate pair is one character, a lone surrogate is a character of its own
// value.
namespace quorvale {

// The character starting at `pos`; advances `pos` past it. `pos` must be inside the text.
inline char32_t nextPrinterChar(QStringView text, qsizetype &pos)
{
    const char16_t unit = text[pos].unicode();
    ++pos;
    if (QChar::isHighSurrogate(unit) && pos < text.size()) {
        const char16_t low = text[pos].unicode();
        if (QChar::isLowSurrogate(low)) {
            ++pos;
            return QChar::surrogateToUcs4(unit, low);
        }
    }
    return unit;
}

// The white space that trimming and wrapping remove (the Unicode White_Space set plus U+FEFF,
// as the service's own trimming does).
constexpr bool isPrinterWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
        || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// White space as script regular expressions read "\s": the set above without U+0085.
constexpr bool isPatternWhiteSpace(char32_t c)
{
    return c != 0x85 && isPrinterWhiteSpace(c);
}

// Line terminators, which "." in those patterns does not match.
constexpr bool isPatternLineTerminator(char32_t c)
{
    return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029;
}

// Views into `text` without that white space. None of the white space characters is a
// surrogate, so testing UTF-16 units is exact. A temporary QString would leave the view
// dangling, hence the deleted overloads; trimmedPrinterString copies.
QStringView trimmedPrinterText(QStringView text);
QStringView printerTextWithoutTrailingSpace(QStringView text);
QStringView printerTextWithoutLeadingSpace(QStringView text);
QStringView trimmedPrinterText(QString &&) = delete;
QStringView printerTextWithoutTrailingSpace(QString &&) = delete;
QStringView printerTextWithoutLeadingSpace(QString &&) = delete;
inline QString trimmedPrinterString(QStringView text)
{
    return trimmedPrinterText(text).toString();
}

} // namespace quorvale
