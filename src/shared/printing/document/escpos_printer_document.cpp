/*
 * Maps words from a print payload to alignments and font sizes, and maps those in turn to ESC/POS
 * parameters and command bytes. The public overloads for CBOR and parsed JSON values share one
 * template per setting, so both accept the same words and fall back to the same defaults. It also
 * supplies the shared separator block and the copy step that puts blocks into a document.
 */
#include "shared/printing/document/escpos_printer_document.h"

#include "shared/printing/document/print_payload_json.h"
#include "shared/printing/printer_text_chars.h"

#include <algorithm>

namespace quorvale {

namespace {

// The text of a value, which `holder` keeps alive when it has to be copied out.
QStringView textOf(const QCborValue &value, QString &holder)
{
    // toString returns a temporary, and a view of it would dangle. The caller's holder must
    // therefore outlive the returned view.
    holder = value.toString();
    return holder;
}

// The holder goes unused; the parameter is there so that the templates can call both overloads in
// the same way.
QStringView textOf(const PrintPayloadJsonValue &value, QString &)
{
    return value.stringView();
}

// Whether the trimmed text in lower case is `word`. Keywords are ASCII: ASCII text compares
// without a copy; other text is lowered as a whole, since a few non-ASCII letters lower to
// ASCII ones.
bool isKeyword(QStringView trimmed, QLatin1StringView word)
{
    if (std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; };
        // The sizes must be compared first, because std::equal reads as many characters from word
        // as trimmed has. Only the payload's side is lowered, so word itself must be given in
        // lower case.
        return trimmed.size() == word.size()
            && std::equal(trimmed.begin(), trimmed.end(), word.begin(),
                          [&](QChar c, char w) { return lower(c.unicode()) == w; });
    }
    return trimmed.toString().toLower() == word;
}

template<typename Value>
ESCPOSAlign alignFrom(const Value &value)
{
    if (!value.isString())
        return ESCPOSAlign::center;
    // Declared outside the call so that it lives as long as the view in word.
    QString holder;
    const QStringView word = trimmedPrinterText(textOf(value, holder));
    if (isKeyword(word, QLatin1StringView("left")))
        return ESCPOSAlign::left;
    if (isKeyword(word, QLatin1StringView("right")))
        return ESCPOSAlign::right;
    return ESCPOSAlign::center;
}

template<typename Value>
ESCPOSFontSize fontSizeFrom(const Value &value)
{
    if (!value.isString())
        return ESCPOSFontSize::normal;
    QString holder;
    const QStringView word = trimmedPrinterText(textOf(value, holder));
    // Whole words are compared, so "xlarge" cannot be taken for "large" and the order of the
    // checks does not matter.
    if (isKeyword(word, QLatin1StringView("small")))
        return ESCPOSFontSize::small;
    if (isKeyword(word, QLatin1StringView("large")))
        return ESCPOSFontSize::large;
    if (isKeyword(word, QLatin1StringView("xlarge")))
        return ESCPOSFontSize::xlarge;
    return ESCPOSFontSize::normal;
}

} // namespace

int escposAlignValue(ESCPOSAlign align)
{
    switch (align) {
    case ESCPOSAlign::left:
        return 0;
    case ESCPOSAlign::center:
        return 1;
    case ESCPOSAlign::right:
        return 2;
    }
    // Reached only by a value outside the enum; it gets the same centring as unknown text.
    return 1;
}

ESCPOSAlign escposAlignFromValue(const QCborValue &value)
{
    return alignFrom(value);
}

ESCPOSAlign escposAlignFromValue(const PrintPayloadJsonValue &value)
{
    return alignFrom(value);
}

QByteArrayView escposFontSizeBytes(ESCPOSFontSize size)
{
    switch (size) {
    case ESCPOSFontSize::small:
        // The length is given explicitly because the commands contain zero bytes, at which a
        // length taken from the terminator would stop. Every size sets both commands, so nothing
        // of the size printed before remains in force.
        return QByteArrayView("\x1b\x4d\x01\x1d\x21\x00", 6);
    case ESCPOSFontSize::normal:
        break;
    case ESCPOSFontSize::large:
        return QByteArrayView("\x1b\x4d\x00\x1d\x21\x11", 6);
    case ESCPOSFontSize::xlarge:
        // The high digit of the last byte is the width factor less one: 0x21 prints three times as
        // wide, 0x11 twice. escposFontSizeWidthFactor must be changed along with it.
        return QByteArrayView("\x1b\x4d\x00\x1d\x21\x21", 6);
    }
    return QByteArrayView("\x1b\x4d\x00\x1d\x21\x00", 6);
}

int escposFontSizeWidthFactor(ESCPOSFontSize size)
{
    switch (size) {
    case ESCPOSFontSize::small:
    case ESCPOSFontSize::normal:
        return 1;
    case ESCPOSFontSize::large:
        return 2;
    case ESCPOSFontSize::xlarge:
        return 3;
    }
    return 1;
}

ESCPOSFontSize escposFontSizeFromValue(const QCborValue &value)
{
    return fontSizeFrom(value);
}

ESCPOSFontSize escposFontSizeFromValue(const PrintPayloadJsonValue &value)
{
    return fontSizeFrom(value);
}

const ESCPOSDocumentBlock &ESCPOSDocumentBlock::dashedSeparator()
{
    // Built once on first use, and the reference stays valid from then on. The style goes into
    // text; the other fields keep their defaults.
    static const ESCPOSDocumentBlock separator{.type = QStringLiteral("separator"),
                                               .text = QStringLiteral("dashed")};
    return separator;
}

ESCPOSPrinterDocument ESCPOSPrinterDocument::withBlocks(QList<ESCPOSDocumentBlock> newBlocks) const
{
    // The original document stays as it is, and the copy keeps its title, lines and footer along
    // with the new blocks.
    ESCPOSPrinterDocument copy = *this;
    copy.blocks = std::move(newBlocks);
    return copy;
}

} // namespace quorvale
