/*
 * Lays out the text of one receipt block and paints it into rasters for a thermal printer.
 * rowsForBlock builds rows whose paint functions own their layouts. rasterizeTextBlock stacks
 * these rows on one virtual canvas, asks rasterEnds where to cut it, and paints one slice at a
 * time. Lengths are in printer dots, one image pixel to a dot, and heights and breaks come from
 * one fixed line pitch, so cuts can fall between lines as drawn.
 */
#include "shared/printing/adapter/receipt_text_rasterizer.h"

#include "shared/printing/raster/thermal_image_rasterizer.h"
#include "shared/printing/transport/printer_transport_errors.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quorvale {

namespace {

constexpr qreal lineHeightFactor = 1.18;

const QStringList &fontFamilies()
{
    // Chinese first (its Latin glyphs serve Western text too), then the scripts that it lacks.
    // Debian names the simplified Chinese face "Noto Sans CJK SC".
    static const QStringList families { QStringLiteral("Noto Sans SC"),
        QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans Arabic"),
        QStringLiteral("Noto Sans Devanagari"), QStringLiteral("Noto Sans Thai"),
        QStringLiteral("Noto Sans"), QStringLiteral("Arial Unicode MS"),
        QStringLiteral("sans-serif") };
    return families;
}

int pixelSize(ESCPOSFontSize size)
{
    switch (size) {
    case ESCPOSFontSize::small:
        return 16;
    case ESCPOSFontSize::normal:
        return 20;
    case ESCPOSFontSize::large:
        return 30;
    case ESCPOSFontSize::xlarge:
        return 40;
    }
    return 20;
}

// One character from these right-to-left blocks turns the whole text, so a Latin name followed by
// an Arabic word is laid out from right to left. Single UTF-16 units are tested, so characters
// written as surrogate pairs do not count.
bool isRightToLeft(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFEFC);
    });
}

Qt::Alignment alignmentOf(ESCPOSAlign align)
{
    // Absolute: "left" means the left edge in right-to-left text as well.
    switch (align) {
    case ESCPOSAlign::left:
        return Qt::AlignAbsolute | Qt::AlignLeft;
    case ESCPOSAlign::center:
        return Qt::AlignHCenter;
    case ESCPOSAlign::right:
        return Qt::AlignAbsolute | Qt::AlignRight;
    }
    return Qt::AlignAbsolute | Qt::AlignLeft;
}

struct TextStyle {
    ESCPOSAlign align = ESCPOSAlign::left;
    bool bold = false;
    ESCPOSFontSize size = ESCPOSFontSize::normal;
};

// One text laid out either in exactly the given width or fitted to its content with the
// width as the most it may take.
class LaidOutText
{
public:
    enum class Width { exact, fitted };

    LaidOutText(const QString &text, const TextStyle &style, qreal width, Width mode)
    {
        QFont font;
        font.setFamilies(fontFamilies());
        font.setPixelSize(pixelSize(style.size));
        font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
        m_lineHeight = lineHeightFactor * pixelSize(style.size);

        QString prepared = text;
        // QTextLayout does not break at a line feed, only at a line separator. CRLF is folded
        // first, or a carriage return would stay at the end of the line.
        prepared.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextOption option(alignmentOf(style.align));
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(isRightToLeft(text) ? Qt::RightToLeft : Qt::LeftToRight);

        m_width = std::max<qreal>(width, 0);
        // Rounding up keeps a fractional natural width from being cut below what the text needs,
        // which could wrap its last word: 100.3 dots become 101, unless the limit is smaller.
        if (mode == Width::fitted)
            m_width = std::min(m_width, std::ceil(intrinsicWidth(prepared, font, option)));

        m_layout = std::make_shared<QTextLayout>(prepared, font);
        m_layout->setTextOption(option);
        m_layout->setCacheEnabled(true);
        m_layout->beginLayout();
        for (QTextLine line = m_layout->createLine(); line.isValid();
             line = m_layout->createLine()) {
            line.setLineWidth(m_width);
            // Each line is centred in a slot of m_lineHeight, so a taller fallback font shifts the
            // glyphs but not the pitch that height() and lineBreaks() count on. Here m_lines is
            // still the index of the current line.
            const qreal top = m_lines * m_lineHeight + (m_lineHeight - line.height()) / 2;
            line.setPosition(QPointF(0, top));
            ++m_lines;
        }
        m_layout->endLayout();
    }

    qreal width() const { return m_width; }
    qreal height() const { return m_lines * m_lineHeight; }
    // Only gaps between lines count: three normal lines, each 1.18 * 20 = 23.6 dots high, give
    // breaks at 23.6 and 47.2.
    QList<qreal> lineBreaks() const
    {
        QList<qreal> breaks;
        for (int i = 1; i < m_lines; ++i)
            breaks.append(i * m_lineHeight);
        return breaks;
    }
    void draw(QPainter &painter, QPointF topLeft, const QRectF &clip) const
    {
        m_layout->draw(&painter, topLeft, {}, clip);
    }

private:
    static qreal intrinsicWidth(const QString &text, const QFont &font, QTextOption option)
    {
        // Without wrapping, only explicit separators end a line, so the widest line is the width
        // the text would take with unlimited room. The option is a copy; the caller's wrap mode
        // stays.
        option.setWrapMode(QTextOption::NoWrap);
        QTextLayout layout(text, font);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal widest = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(1e6); // a line is only laid out once it has a width
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        return widest;
    }

    std::shared_ptr<QTextLayout> m_layout;
    qreal m_width = 0;
    qreal m_lineHeight = 0;
    int m_lines = 0;
};

ReceiptTextRow singleRow(const QString &text, const TextStyle &style, qreal width, qreal indent = 0)
{
    auto laidOut = std::make_shared<LaidOutText>(text, style, width, LaidOutText::Width::exact);
    ReceiptTextRow row;
    row.height = laidOut->height();
    row.breaks = laidOut->lineBreaks();
    // The captured shared pointer keeps the layout alive after this function returns, and the row
    // can be painted once for each raster it touches.
    row.paint = [laidOut, indent](QPainter &painter, QPointF offset, const QRectF &clip) {
        laidOut->draw(painter, offset + QPointF(indent, 0), clip);
    };
    return row;
}

ReceiptTextRow columnRow(const ESCPOSDocumentBlock &block, qreal width)
{
    if (block.columns.isEmpty())
        return singleRow(block.text, { block.align, block.bold, block.size }, width);
    QList<qreal> widths;
    qreal taken = 0;
    // The last column takes what the others leave, and its own widthPercent is not read. In 560
    // dots, 50 and 20 percent give 280 and 112, and the last column gets 168.
    for (qsizetype i = 0; i + 1 < block.columns.size(); ++i) {
        const qreal share = std::clamp(block.columns[i].widthPercent, 0, 100) * width / 100;
        widths.append(share);
        taken += share;
    }
    widths.append(width - taken);
    for (qreal &w : widths)
        w = std::clamp<qreal>(w, 1, std::max<qreal>(width, 1));

    QList<std::shared_ptr<LaidOutText>> texts;
    qreal height = 0;
    for (qsizetype i = 0; i < block.columns.size(); ++i) {
        const ESCPOSDocumentColumn &column = block.columns[i];
        texts.append(std::make_shared<LaidOutText>(column.text,
            TextStyle { column.align, block.bold || column.bold, block.size }, widths[i],
            LaidOutText::Width::exact));
        height = std::max(height, texts.last()->height());
    }
    // breaks stays empty, so a cut falls inside this row only at the height limit.
    ReceiptTextRow row;
    row.height = height;
    row.paint = [texts, widths](QPainter &painter, QPointF offset, const QRectF &clip) {
        qreal x = 0;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            texts[i]->draw(painter, offset + QPointF(x, 0), clip);
            x += widths[i];
        }
    };
    return row;
}

ReceiptTextRow keyValueRow(const ESCPOSDocumentBlock &block, qreal width)
{
    // The value comes first because the key gets what it leaves. In 560 dots the value may take
    // 268.8; one that is 100 wide leaves the key 560 - 100 - 8 = 452.
    auto value = std::make_shared<LaidOutText>(block.right,
        TextStyle { ESCPOSAlign::right, block.bold, block.size }, 0.48 * width,
        LaidOutText::Width::fitted);
    const qreal valueWidth = value->width();
    const qreal keyWidth = std::clamp(width - valueWidth - 8, 0.3 * width, width);
    auto key = std::make_shared<LaidOutText>(block.left,
        TextStyle { ESCPOSAlign::left, block.bold, block.size }, keyWidth,
        LaidOutText::Width::exact);
    ReceiptTextRow row;
    row.height = std::max(key->height(), value->height());
    row.paint = [key, value, width](QPainter &painter, QPointF offset, const QRectF &clip) {
        key->draw(painter, offset, clip);
        value->draw(painter, offset + QPointF(width - value->width(), 0), clip);
    };
    return row;
}

} // namespace

int ReceiptTextRasterizer::canvasWidth(int paperWidthMm)
{
    return paperWidthMm > 58 ? 576 : 384;
}

QList<ReceiptTextRow> ReceiptTextRasterizer::rowsForBlock(
    const ESCPOSDocumentBlock &block, qreal width)
{
    QList<ReceiptTextRow> rows;
    const QString &type = block.type;
    if (type == QLatin1String("text") || type == QLatin1String("image")) {
        // Empty text gives no row, and neither does a type not handled below; rasterizeTextBlock
        // throws when there are no rows at all.
        if (!block.text.isEmpty()) {
            const bool bold = block.bold || type == QLatin1String("image");
            rows.append(singleRow(block.text, { block.align, bold, block.size }, width));
        }
    } else if (type == QLatin1String("key_value")) {
        rows.append(keyValueRow(block, width));
    } else if (type == QLatin1String("columns")) {
        rows.append(columnRow(block, width));
        for (const QString &detail : block.details) {
            rows.append(singleRow(
                QLatin1String("  ") + detail, { ESCPOSAlign::left, false, block.size }, width));
        }
    } else if (type == QLatin1String("item")) {
        rows.append(columnRow(block, width));
        qreal indent = 0;
        if (!block.columns.isEmpty()) {
            // Details start where the second column does: a first column of 10 percent in 560 dots
            // indents them by 56 and leaves 504. The second clamp leaves them one dot when the
            // first column takes the full width.
            indent = std::clamp(block.columns.first().widthPercent, 0, 100) * width / 100;
            indent = std::clamp<qreal>(indent, 0, std::max<qreal>(width - 1, 0));
        }
        for (const QString &detail : block.details) {
            rows.append(singleRow(
                detail, { ESCPOSAlign::left, false, block.size }, width - indent, indent));
        }
    }
    return rows;
}

ReceiptKeyValueLayout ReceiptTextRasterizer::keyValueLayout(
    const QString &key, const QString &value, bool bold, ESCPOSFontSize size, qreal width)
{
    // These are the measures of keyValueRow without the painting. The factors 0.48 and 0.3 and the
    // gap of 8 must change in both places, or the reported widths no longer match the drawn row.
    const LaidOutText valueText(
        value, { ESCPOSAlign::right, bold, size }, 0.48 * width, LaidOutText::Width::fitted);
    const qreal keyWidth = std::clamp(width - valueText.width() - 8, 0.3 * width, width);
    const LaidOutText keyText(
        key, { ESCPOSAlign::left, bold, size }, keyWidth, LaidOutText::Width::exact);
    return { keyWidth, valueText.width(), std::max(keyText.height(), valueText.height()) };
}

// The breaks need not be sorted, as the whole list is searched for the largest that fits. A canvas
// of 2500 with breaks at 1180 and 2370 ends at 1180, 2370 and 2500; without breaks it ends at
// 1200, 2400 and 2500. Each pass moves start forward, so the loop finishes.
QList<int> ReceiptTextRasterizer::rasterEnds(int canvasHeight, QList<qreal> breaks)
{
    QList<int> ends;
    int start = 0;
    while (canvasHeight - start > maxRasterHeight) {
        const int limit = start + maxRasterHeight;
        int end = limit;
        int best = start;
        for (const qreal position : breaks) {
            const int cut = int(std::floor(position));
            if (cut > best && cut <= limit)
                best = cut;
        }
        if (best > start)
            end = best;
        ends.append(end);
        start = end;
    }
    ends.append(canvasHeight);
    return ends;
}

QList<ESCPOSRasterImage> ReceiptTextRasterizer::rasterizeTextBlock(
    const ESCPOSDocumentBlock &block, int paperWidthMm)
{
    const int width = canvasWidth(paperWidthMm);
    const QList<ReceiptTextRow> rows = rowsForBlock(block, width - 16);
    if (rows.isEmpty()) {
        throw PrinterStateException(
            QStringLiteral("Unable to render unsupported receipt text for %1.").arg(block.type));
    }

    // Rows stand one below the other from (8, 3); a raster may end between two rows or two
    // lines of a row.
    QList<qreal> breaks;
    qreal total = 0;
    for (const ReceiptTextRow &row : rows) {
        if (total > 0)
            breaks.append(3 + total);
        for (const qreal inner : row.breaks)
            breaks.append(3 + total + inner);
        total += row.height;
    }
    // Three dots stay free above and below the rows: one normal line of 23.6 dots makes a canvas
    // of 30.
    const int canvasHeight = std::max(1, int(std::ceil(total + 6)));

    QList<ESCPOSRasterImage> rasters;
    int start = 0;
    for (const int end : rasterEnds(canvasHeight, breaks)) {
        const int height = end - start;
        // Four bytes per pixel leave no padding at the end of a scan line, so width and height are
        // enough to describe the buffer.
        QImage image(width, height, QImage::Format_RGBA8888);
        if (image.isNull())
            throw PrinterStateException(QStringLiteral("Unable to rasterize receipt text."));
        image.fill(Qt::white);
        {
            // The painter has its own scope so that it is finished with the image before the
            // pixels are read.
            QPainter painter(&image);
            painter.setPen(Qt::black);
            // Every slice draws in canvas coordinates: with start at 1180, canvas row 1180 lands
            // on image row 0.
            painter.translate(0, -start);
            const QRectF clip(0, start, width, height);
            qreal top = 3;
            for (const ReceiptTextRow &row : rows) {
                // Rows wholly outside the slice are skipped, but top must still grow past them. A
                // row that crosses a cut is painted for both rasters, and the image edge trims it.
                if (top < end && top + row.height > start)
                    row.paint(painter, QPointF(8, top), clip);
                top += row.height;
            }
        }
        rasters.append(rasterizeThermalBitmap(
            QByteArrayView(image.constBits(), image.sizeInBytes()), width, height));
        start = end;
    }
    return rasters;
}

} // namespace quorvale
