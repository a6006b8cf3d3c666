#pragma once

#include "shared/printing/document/escpos_printer_document.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <functional>

class QPainter;

namespace quorvale {

// One laid-out line group of a rasterised block.
struct ReceiptTextRow {
    qreal height = 0;
    // Draws the row with its top-left at `offset`; only what falls into `clip` needs drawing.
    std::function<void(QPainter &painter, QPointF offset, const QRectF &clip)> paint;
    // Heights inside the row, between two of its text lines, where a raster may end.
    QList<qreal> breaks;
};

// Where the two parts of a key/value row go, in a text width w.
struct ReceiptKeyValueLayout {
    qreal keyWidth = 0;
    qreal valueWidth = 0; // the value's laid-out width v; it is drawn at w - v
    qreal height = 0;
};

// Renders the texts that the printer's code pages cannot print (Chinese, Arabic, Thai ...) into
// 1-bit rasters with the Noto fonts. Needs a GUI application (fonts).
class ReceiptTextRasterizer
{
public:
    static constexpr int maxRasterHeight = 1200;

    // 576 dots on paper wider than 58 mm, else 384; the text is 16 dots narrower.
    static int canvasWidth(int paperWidthMm);

    // The block's text as rasters, top to bottom, each at most maxRasterHeight rows high and
    // ending between two text lines where one can; a block with no text to draw fails with
    // PrinterStateException.
    static QList<ESCPOSRasterImage> rasterizeTextBlock(
        const ESCPOSDocumentBlock &block, int paperWidthMm);

    static QList<ReceiptTextRow> rowsForBlock(const ESCPOSDocumentBlock &block, qreal width);
    static ReceiptKeyValueLayout keyValueLayout(
        const QString &key, const QString &value, bool bold, ESCPOSFontSize size, qreal width);

    // Where the rasters of a canvas this high end: each at most maxRasterHeight rows below the
    // end before it, at the last of `breaks` (heights on the canvas) that fits, else at the
    // limit itself.
    static QList<int> rasterEnds(int canvasHeight, QList<qreal> breaks);
};

} // namespace quorvale
