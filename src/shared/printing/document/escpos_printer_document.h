#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCborValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The device-independent description of one paper ticket. Nothing here knows a printer: paper
// width and characters per line are applied by the encoder only.
namespace quorvale {

class PrintPayloadJsonValue;

enum class ESCPOSAlign { left, center, right };

// The parameter of ESC a.
int escposAlignValue(ESCPOSAlign align);
// "left" and "right" (trimmed, any case); every other text and any value that is not text give
// center.
ESCPOSAlign escposAlignFromValue(const QCborValue &value);
ESCPOSAlign escposAlignFromValue(const PrintPayloadJsonValue &value);

enum class ESCPOSFontSize { small, normal, large, xlarge };

// ESC M n followed by GS ! n.
QByteArrayView escposFontSizeBytes(ESCPOSFontSize size);
// How many times wider than normal a character of this size prints.
int escposFontSizeWidthFactor(ESCPOSFontSize size);
// "small", "large", "xlarge" (trimmed, any case); everything else gives normal.
ESCPOSFontSize escposFontSizeFromValue(const QCborValue &value);
ESCPOSFontSize escposFontSizeFromValue(const PrintPayloadJsonValue &value);

// A 1-bit picture exactly as GS v 0 takes it: `height` rows of ceil(widthDots / 8) bytes, most
// significant bit leftmost, a set bit is a black dot, unused bits of a row's last byte 0.
struct ESCPOSRasterImage {
    int widthDots = 1;
    int height = 1;
    QByteArray bytes{};

    int bytesPerRow() const { return (widthDots + 7) / 8; }
    bool operator==(const ESCPOSRasterImage &) const = default;
};

struct ESCPOSDocumentColumn {
    QString text{};
    int widthPercent = 0; // the last column of a row always takes the rest of the line
    ESCPOSAlign align = ESCPOSAlign::left;
    bool bold = false; // only read when the row is rasterised

    bool operator==(const ESCPOSDocumentColumn &) const = default;
};

struct ESCPOSDocumentBlock {
    // "text", "key_value", "columns", "item", "separator", "qr" or "image", compared exactly;
    // any other type is carried along and prints nothing.
    QString type{};
    QString text{}; // also the separator style and an image's fallback text
    QString left{};
    QString right{};
    ESCPOSAlign align = ESCPOSAlign::left;
    ESCPOSFontSize size = ESCPOSFontSize::normal;
    bool bold = false;
    QList<ESCPOSDocumentColumn> columns{};
    QStringList details{};
    QString data{}; // printed as its UTF-8 bytes
    QString imageUrl{};
    int imageWidthDots = 0; // 0: not given
    std::optional<ESCPOSRasterImage> raster{};

    // The shared "dashed" separator that the system inserts itself.
    static const ESCPOSDocumentBlock &dashedSeparator();

    bool operator==(const ESCPOSDocumentBlock &) const = default;
};

// Either a legacy ticket (title, subtitle, lines, footer) or, when `blocks` is not empty, a
// structured one whose legacy fields are not printed.
struct ESCPOSPrinterDocument {
    QString title{};
    QString subtitle{};
    QStringList lines{};
    ESCPOSAlign titleAlign = ESCPOSAlign::center;
    ESCPOSFontSize fontSize = ESCPOSFontSize::normal;
    QString footer{};
    QList<ESCPOSDocumentBlock> blocks{};

    bool isStructured() const { return !blocks.isEmpty(); }
    ESCPOSPrinterDocument withBlocks(QList<ESCPOSDocumentBlock> newBlocks) const;

    bool operator==(const ESCPOSPrinterDocument &) const = default;
};

} // namespace quorvale
