#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quorvale::test {

// Reads an ESC/POS byte stream back as the lines a person would see on the paper, so tests can
// assert what was printed. Text is decoded through the code-table and Chinese-mode switches
// (code table 2 as code page 850, Chinese mode as GBK). A line printed with anything but the
// defaults starts with its attributes, "<center bold 2x2>Title"; bytes that are not text show as
// markers on lines of their own: "[QR data]", "[RASTER 384x120]", "[CUT]", and "[? 1b 99]" for
// a command the reader does not know. Undecodable text bytes show as "{x9f}".
class EscPosReader
{
public:
    static QStringList read(const QByteArray &bytes);
    static QString readText(const QByteArray &bytes) { return read(bytes).join(u'\n'); }
    // The columns each line of read() takes on the paper, counted from the bytes the printer
    // gets: a byte of text is one column, a double-byte Chinese character two, both times the
    // character width multiplier in force; markers take none.
    static QList<int> columns(const QByteArray &bytes);
};

} // namespace quorvale::test
