#include "shared/printing/document/escpos_printer_document.h"

#include "shared/printing/printer_text_chars.h"

namespace quorvale {

namespace {

// The trimmed, lower-cased text of a value, or nothing when it is not text.
std::optional<QString> keyword(const QCborValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return trimmedPrinterString(value.toString()).toLower();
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
    return 1;
}

ESCPOSAlign escposAlignFromValue(const QCborValue &value)
{
    const auto word = keyword(value);
    if (word == QLatin1String("left"))
        return ESCPOSAlign::left;
    if (word == QLatin1String("right"))
        return ESCPOSAlign::right;
    return ESCPOSAlign::center;
}

QByteArrayView escposFontSizeBytes(ESCPOSFontSize size)
{
    switch (size) {
    case ESCPOSFontSize::small:
        return QByteArrayView("\x1b\x4d\x01\x1d\x21\x00", 6);
    case ESCPOSFontSize::normal:
        break;
    case ESCPOSFontSize::large:
        return QByteArrayView("\x1b\x4d\x00\x1d\x21\x11", 6);
    case ESCPOSFontSize::xlarge:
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
    const auto word = keyword(value);
    if (word == QLatin1String("small"))
        return ESCPOSFontSize::small;
    if (word == QLatin1String("large"))
        return ESCPOSFontSize::large;
    if (word == QLatin1String("xlarge"))
        return ESCPOSFontSize::xlarge;
    return ESCPOSFontSize::normal;
}

const ESCPOSDocumentBlock &ESCPOSDocumentBlock::dashedSeparator()
{
    static const ESCPOSDocumentBlock separator{.type = QStringLiteral("separator"),
                                               .text = QStringLiteral("dashed")};
    return separator;
}

ESCPOSPrinterDocument ESCPOSPrinterDocument::withBlocks(QList<ESCPOSDocumentBlock> newBlocks) const
{
    ESCPOSPrinterDocument copy = *this;
    copy.blocks = std::move(newBlocks);
    return copy;
}

} // namespace quorvale
