#include "shared/printing/escpos/escpos_print_job_layout.h"

#include <algorithm>
#include <cmath>

namespace quorvale {

namespace {

QStringList collected(auto &&forEach)
{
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
    const double share = std::floor(double(width) * double(percent) / 100.0);
    return int(std::clamp(share, -2147483648.0, 2147483647.0));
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
    const int spare = limited(width - displayWidth(text), 0, std::max(width, 0));
    int before = 0;
    if (align == ESCPOSAlign::right)
        before = spare;
    else if (align == ESCPOSAlign::center)
        before = spare / 2;
    QString out;
    out.reserve(text.size() + spare);
    out.fill(u' ', before);
    out.append(text);
    out.append(QString(spare - before, u' '));
    return out;
}

QStringList ESCPOSPrintJobLayout::keyValueLines(QStringView key, QStringView value, int width)
{
    const int valueWidth = displayWidth(value);
    const int room = width - valueWidth - 1;
    if (room < 4 || room < displayWidth(key)) {
        QStringList lines = wrapDisplay(key, width);
        lines.append(padDisplay(value, width, ESCPOSAlign::right));
        return lines;
    }
    return {padDisplay(key, room, ESCPOSAlign::left) + u' ' + value.toString()};
}

QStringList ESCPOSPrintJobLayout::columnLines(const QList<ESCPOSDocumentColumn> &columns,
                                              int width)
{
    QStringList lines;
    if (columns.isEmpty())
        return lines;
    QList<int> widths;
    widths.reserve(columns.size());
    int given = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const bool last = i == columns.size() - 1;
        const int raw = last ? width - given : shareOf(width, columns[i].widthPercent);
        const int columnWidth = limited(raw, 1, width);
        widths.append(columnWidth);
        given += columnWidth;
    }
    QList<QStringList> pieces;
    pieces.reserve(columns.size());
    qsizetype rows = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        pieces.append(wrapDisplay(columns[i].text, widths[i]));
        rows = std::max(rows, pieces.back().size());
    }
    for (qsizetype row = 0; row < rows; ++row) {
        QString line;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QString piece = row < pieces[i].size() ? pieces[i][row] : QString();
            line += padDisplay(piece, widths[i], columns[i].align);
        }
        lines.append(printerTextWithoutTrailingSpace(line).toString());
    }
    return lines;
}

int ESCPOSPrintJobLayout::detailIndentWidth(const ESCPOSDocumentBlock &block, int width)
{
    if (block.type != QLatin1String("item") || block.columns.isEmpty())
        return 2;
    return limited(shareOf(width, block.columns.first().widthPercent), 2, width / 2);
}

QStringList ESCPOSPrintJobLayout::detailLines(const ESCPOSDocumentBlock &block,
                                              QStringView detail, int width)
{
    const int indent = detailIndentWidth(block, width);
    const QString prefix(indent, u' ');
    return collected([&](auto onLine) {
        forEachWordWrappedLine(detail, std::max(width - indent, 1),
                               [&](QStringView line) { onLine(prefix + line.toString()); });
    });
}

} // namespace quorvale
