/*
 * Turns printer bytes into text lines by moving one cursor through them. The main loop ends a line
 * at a line feed and otherwise picks a handler by the byte under the cursor; that handler moves
 * the cursor past what it used. Commands change shared print state, which the text handler
 * consults for decoding and width and which becomes a prefix when a line ends. A list of column
 * counts grows in step with the lines, so one index fits both.
 */
#include "support/escpos_reader.h"

#include <QStringDecoder>

namespace quorvale::test {

namespace {

// Keeps a reference to the bytes, so the array must outlive the reader. The cursor and print state
// are not rewound, so each stream needs a new reader.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) { }

    // Every handler consumes at least one byte, even of a command that is cut off; the loop relies
    // on this to end.
    QStringList run()
    {
        while (m_pos < m_bytes.size()) {
            const quint8 byte = at(m_pos);
            switch (byte) {
            case 0x0A:
                ++m_pos;
                endLine();
                break;
            case 0x1B:
                escape();
                break;
            case 0x1D:
                groupSeparator();
                break;
            case 0x1C:
                fileSeparator();
                break;
            default:
                text();
                break;
            }
        }
        // Text after the last line feed still becomes a line.
        if (!m_line.isEmpty())
            endLine();
        return m_lines;
    }

    const QList<int> &lineColumns() const { return m_columns; }

private:
    // The cast keeps bytes from 0x80 up positive where char is signed, as the comparisons and
    // shifts need.
    quint8 at(qsizetype i) const { return quint8(m_bytes[i]); }
    bool has(qsizetype count) const { return m_pos + count <= m_bytes.size(); }

    void reset()
    {
        m_align = 0;
        m_bold = false;
        m_fontB = false;
        m_size = 0;
        m_codeTable = 0;
        m_chinese = false;
    }

    // Called when a line ends, so the prefix shows the state in force at that moment, not at each
    // character.
    QString attributes() const
    {
        QStringList parts;
        if (m_align == 1)
            parts << QStringLiteral("center");
        else if (m_align == 2)
            parts << QStringLiteral("right");
        if (m_bold)
            parts << QStringLiteral("bold");
        if (m_fontB)
            parts << QStringLiteral("small");
        // The high half of the byte is the width and the low half the height, each stored less
        // one: 0x10 gives 2x1 and 0x11 gives 2x2.
        if (m_size != 0)
            parts << QStringLiteral("%1x%2").arg((m_size >> 4) + 1).arg((m_size & 0x0F) + 1);
        return parts.isEmpty() ? QString() : u'<' + parts.join(u' ') + u'>';
    }

    // Both lists must grow together here and in marker(), or columns would no longer line up with
    // lines.
    void endLine()
    {
        m_lines << attributes() + m_line;
        m_columns << m_lineColumns;
        m_line.clear();
        m_lineColumns = 0;
    }

    // Markers stand on lines of their own; text already on the line is kept before them.
    void marker(const QString &text)
    {
        if (!m_line.isEmpty())
            endLine();
        m_lines << text;
        m_columns << 0;
    }

    void unknown(qsizetype length)
    {
        // The stream may end inside a command, so only the bytes that are left are shown and
        // skipped.
        const qsizetype available = std::min(length, m_bytes.size() - m_pos);
        marker(QStringLiteral("[? %1]").arg(
            QString::fromLatin1(m_bytes.mid(m_pos, available).toHex(' '))));
        m_pos += available;
    }

    void escape()
    {
        if (!has(2))
            return unknown(1);
        const quint8 command = at(m_pos + 1);
        if (command == '@') {
            reset();
            m_pos += 2;
            return;
        }
        if (!has(3))
            return unknown(2);
        const quint8 n = at(m_pos + 2);
        switch (command) {
        case 'a':
            // The remainder takes binary and ASCII digits alike: 1 and '1' (49) both give 1,
            // center.
            m_align = n % 3;
            break;
        case 'E':
            m_bold = n & 1;
            break;
        case 'M':
            m_fontB = n & 1;
            break;
        case 't':
            m_codeTable = n;
            break;
        default:
            return unknown(3);
        }
        m_pos += 3;
    }

    void groupSeparator()
    {
        if (!has(2))
            return unknown(1);
        const quint8 command = at(m_pos + 1);
        if (command == '!' && has(3)) {
            m_size = at(m_pos + 2);
            m_pos += 3;
        } else if (command == 'V' && has(3)) {
            const quint8 mode = at(m_pos + 2);
            // Modes 65 and 66 carry one more parameter byte, which would otherwise be read as
            // text.
            m_pos += (mode == 65 || mode == 66) && has(4) ? 4 : 3;
            marker(QStringLiteral("[CUT]"));
        } else if (command == '(' && has(5) && at(m_pos + 2) == 'k') {
            qrFunction();
        } else if (command == 'v' && has(8) && at(m_pos + 2) == '0') {
            raster();
        } else {
            // Also reached by a known command whose parameters are cut off; what follows these two
            // bytes is read as ordinary input.
            unknown(2);
        }
    }

    void qrFunction()
    {
        // The length is low byte first and counts what follows it: 5 and 1 give 5 + 256 = 261.
        const qsizetype length = at(m_pos + 3) | (at(m_pos + 4) << 8);
        if (!has(5 + length))
            return unknown(m_bytes.size() - m_pos);
        const QByteArray parameters = m_bytes.mid(m_pos + 5, length);
        m_pos += 5 + length;
        // Storing and printing are separate functions: this one only keeps the data, and the print
        // function below makes the marker. The data stays stored, so a second print shows it
        // again.
        if (parameters.size() >= 3 && parameters.startsWith("\x31\x50\x30")) {
            m_qrData = parameters.mid(3);
        } else if (parameters.size() >= 2 && parameters.startsWith("\x31\x51")) {
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString data = utf8.decode(m_qrData);
            marker(QStringLiteral("[QR %1]").arg(utf8.hasError()
                                                     ? QString::fromLatin1(m_qrData.toHex(' '))
                                                     : data));
        }
        // Model, module size and error correction leave no trace on paper.
    }

    void raster()
    {
        const int x = at(m_pos + 4) | (at(m_pos + 5) << 8);
        const int y = at(m_pos + 6) | (at(m_pos + 7) << 8);
        // Width is in bytes of eight dots: x = 48 and y = 120 mean 5760 data bytes and the label
        // 384x120. Widening before multiplying avoids int overflow for large sizes.
        const qsizetype size = qsizetype(x) * y;
        const QString label = QStringLiteral("[RASTER %1x%2").arg(x * 8).arg(y);
        if (!has(8 + size)) {
            marker(label + QStringLiteral(" truncated]"));
            m_pos = m_bytes.size();
            return;
        }
        m_pos += 8 + size;
        marker(label + u']');
    }

    void fileSeparator()
    {
        if (!has(2))
            return unknown(1);
        const quint8 command = at(m_pos + 1);
        if (command == '.')
            m_chinese = false;
        else if (command == '&')
            m_chinese = true;
        else
            return unknown(2);
        m_pos += 2;
    }

    void text()
    {
        const quint8 byte = at(m_pos);
        const int widthMultiplier = (m_size >> 4) + 1;
        if (byte < 0x20 || byte == 0x7F) {
            m_line += QStringLiteral("{x%1}").arg(byte, 2, 16, QLatin1Char('0'));
            ++m_pos;
        } else if (byte < 0x80) {
            m_line += QChar(byte);
            m_lineColumns += widthMultiplier;
            ++m_pos;
        } else if (m_chinese && has(2)) {
            // A new decoder for each pair keeps a bad pair from affecting the next one.
            QStringDecoder gbk("GBK");
            const QString decoded = gbk.decode(m_bytes.mid(m_pos, 2));
            if (decoded.size() == 1 && decoded[0] != QChar::ReplacementCharacter && !gbk.hasError())
                m_line += decoded;
            else
                m_line += QStringLiteral("{x%1}{x%2}")
                              .arg(byte, 2, 16, QLatin1Char('0'))
                              .arg(at(m_pos + 1), 2, 16, QLatin1Char('0'));
            // A pair counts even when it cannot be decoded; at double width it takes 2 * 2 = 4
            // columns.
            m_lineColumns += 2 * widthMultiplier;
            m_pos += 2;
        } else if (!m_chinese && m_codeTable == 2) {
            m_line += m_cp850.decode(m_bytes.mid(m_pos, 1));
            m_lineColumns += widthMultiplier;
            ++m_pos;
        } else {
            m_line += QStringLiteral("{x%1}").arg(byte, 2, 16, QLatin1Char('0'));
            ++m_pos;
        }
    }

    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
    QStringList m_lines;
    QList<int> m_columns;
    int m_lineColumns = 0;
    QString m_line;
    QByteArray m_qrData;
    QStringDecoder m_cp850{"IBM850"};
    int m_align = 0;
    bool m_bold = false;
    bool m_fontB = false;
    quint8 m_size = 0;
    int m_codeTable = 0;
    bool m_chinese = false;
};

} // namespace

QStringList EscPosReader::read(const QByteArray &bytes)
{
    return Reader(bytes).run();
}

QList<int> EscPosReader::columns(const QByteArray &bytes)
{
    // Runs the same parse as read(), so entry i belongs to line i.
    Reader reader(bytes);
    reader.run();
    return reader.lineColumns();
}

} // namespace quorvale::test
