/*
 * Lays out key/value pairs, multi-column rows and indented details as lines of fixed character
 * columns. The line-by-line functions do the work: they build one line in a reusable buffer and
 * hand a view of it to the caller's sink. The list-returning functions run those same functions,
 * or the header's wrapping templates, and collect copies, so both forms give identical lines.
 * Widths are counted in printed columns, not UTF-16 units, so a padded line can hold fewer units
 * than its width.
 */
#include "shared/printing/escpos/escpos_print_job_layout.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace quorvale {

namespace {

QStringList collected(auto &&forEach)
{
    // Each view is copied at once, because the buffer behind it may be overwritten for the next
    // line.
    QStringList lines;
    forEach([&](QStringView line) { lines.append(line.toString()); });
    return lines;
}

int limited(int value, int low, int high)
{
    // Not std::clamp: a caller's width below `low` must not be undefined behaviour.
    return std::max(low, std::min(value, high));
}

// floor(width × percent / 100) on real numbers, saturated to int.
int shareOf(int width, int percent)
{
    // Doubles keep the product from overflowing int, and the clamp comes before the cast because
    // converting an out-of-range double to int is undefined.
    const double share = std::floor(double(width) * double(percent) / 100.0);
    return int(std::clamp(share, -2147483648.0, 2147483647.0));
}

// A line being laid out; most fit on the stack.
using LineBuffer = QVarLengthArray<char16_t, 160>;

QStringView viewOf(const LineBuffer &line)
{
    return QStringView(line.constData(), line.size());
}

void appendPadded(LineBuffer &out, QStringView text, int width, ESCPOSAlign align)
{
    // Text wider than the field gets no padding and is not cut, so callers wrap first where the
    // width must hold. Three columns centred in ten leave 7 spare: 3 before, 4 after.
    const int spare = limited(width - ESCPOSPrintJobLayout::displayWidth(text), 0,
                              std::max(width, 0));
    int before = 0;
    if (align == ESCPOSAlign::right)
        before = spare;
    else if (align == ESCPOSAlign::center)
        before = spare / 2;
    const qsizetype at = out.size();
    // The new units are left uninitialised; the two fills and the copy below write exactly spare +
    // text.size() of them.
    out.resize(at + spare + text.size());
    char16_t *next = std::fill_n(out.data() + at, before, u' ');
    next = std::copy_n(text.utf16(), text.size(), next);
    std::fill_n(next, spare - before, u' ');
}

} // namespace

QStringList ESCPOSPrintJobLayout::wrapDisplay(QStringView text, int width)
{
    return collected([&](auto onLine) { forEachHardWrappedLine(text, width, onLine); });
}

QStringList ESCPOSPrintJobLayout::wrapDisplayWords(QStringView text, int width)
{
    return collected([&](auto onLine) { forEachWordWrappedLine(text, width, onLine); });
}

QString ESCPOSPrintJobLayout::padDisplay(QStringView text, int width, ESCPOSAlign align)
{
    LineBuffer out;
    appendPadded(out, text, width, align);
    return QString(reinterpret_cast<const QChar *>(out.constData()), out.size());
}

QStringList ESCPOSPrintJobLayout::keyValueLines(QStringView key, QStringView value, int width)
{
    return collected([&](auto onLine) { forEachKeyValueLine(key, value, width, onLine); });
}

QStringList ESCPOSPrintJobLayout::columnLines(const QList<ESCPOSDocumentColumn> &columns,
                                              int width)
{
    return collected([&](auto onLine) { forEachColumnLine(columns, width, onLine); });
}

int ESCPOSPrintJobLayout::detailIndentWidth(const ESCPOSDocumentBlock &block, int width)
{
    if (block.type != QLatin1String("item") || block.columns.isEmpty())
        return 2;
    // At width 32, a first column of 25% indents by 8, one of 5% gives 1 and is raised to 2, and
    // one of 60% gives 19 and is capped at 16.
    return limited(shareOf(width, block.columns.first().widthPercent), 2, width / 2);
}

QStringList ESCPOSPrintJobLayout::detailLines(const ESCPOSDocumentBlock &block,
                                              QStringView detail, int width)
{
    return collected([&](auto onLine) { forEachDetailLine(block, detail, width, onLine); });
}

void ESCPOSPrintJobLayout::forEachKeyValueLine(QStringView key, QStringView value, int width,
                                               const LineSink &onLine)
{
    const int valueWidth = displayWidth(value);
    // One column is kept for the space between key and value. At width 32 a five-column value
    // leaves 26 for the key; a wider key is wrapped on lines of its own, with the value
    // right-aligned below.
    const int room = width - valueWidth - 1;
    LineBuffer line;
    if (room < 4 || room < displayWidth(key)) {
        forEachHardWrappedLine(key, width, onLine);
        appendPadded(line, value, width, ESCPOSAlign::right);
    } else {
        appendPadded(line, key, room, ESCPOSAlign::left);
        line.append(u' ');
        line.append(value.utf16(), value.size());
    }
    onLine(viewOf(line));
}

void ESCPOSPrintJobLayout::forEachColumnLine(const QList<ESCPOSDocumentColumn> &columns,
                                             int width, const LineSink &onLine)
{
    if (columns.isEmpty())
        return;
    QVarLengthArray<int, 8> widths;
    int given = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const bool last = i == columns.size() - 1;
        // The last column takes what is left, ignoring its own percentage, so rounding losses
        // don't shorten the row: three columns of 33% at width 32 get 10, 10 and 12.
        const int raw = last ? width - given : shareOf(width, columns[i].widthPercent);
        const int columnWidth = limited(raw, 1, width);
        widths.append(columnWidth);
        given += columnWidth;
    }
    // Each column's hard-wrapped pieces, as views into its text.
    QVarLengthArray<QVarLengthArray<QStringView, 4>, 8> pieces(columns.size());
    // Empty text still yields one piece, so a row of empty columns prints one line.
    qsizetype rows = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        forEachHardWrappedLine(columns[i].text, widths[i],
                               [&piece = pieces[i]](QStringView line) { piece.append(line); });
        rows = std::max(rows, pieces[i].size());
    }
    LineBuffer line;
    for (qsizetype row = 0; row < rows; ++row) {
        line.clear();
        for (qsizetype i = 0; i < columns.size(); ++i) {
            // A column that has run out of pieces is padded as empty text, which keeps the columns
            // after it in position.
            const QStringView piece = row < pieces[i].size() ? pieces[i][row] : QStringView();
            appendPadded(line, piece, widths[i], columns[i].align);
        }
        onLine(printerTextWithoutTrailingSpace(viewOf(line)));
    }
}

void ESCPOSPrintJobLayout::forEachDetailLine(const ESCPOSDocumentBlock &block,
                                             QStringView detail, int width,
                                             const LineSink &onLine)
{
    const int indent = detailIndentWidth(block, width);
    LineBuffer line;
    // The wrap width stays at least 1, since the word wrap passes text through uncut below that.
    forEachWordWrappedLine(detail, std::max(width - indent, 1), [&](QStringView wrapped) {
        line.clear();
        line.insert(line.cend(), indent, u' ');
        line.append(wrapped.utf16(), wrapped.size());
        onLine(viewOf(line));
    });
}

} // namespace quorvale
