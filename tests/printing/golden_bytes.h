/*
 * Compares the bytes a test printed with a reference file and builds a readable report of the
 * first difference. goldenMismatch finds the file through goldenDirectory and compares the whole
 * streams; only on a mismatch does it call hexRows for the bytes and EscPosReader for the printed
 * lines. An empty result means a match, so a test can use the string directly as its failure
 * message. With the update variable set, the same call writes the files and compares nothing.
 */
#pragma once

#include "pos_tests_source_dir.h"
#include "support/escpos_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// Checked-in reference byte streams in tests/printing/golden/. Run a test with
// QUORVALE_UPDATE_GOLDEN=1 to rewrite the references from what the code prints now (then read
// the .txt beside each one before committing it).
namespace quorvale::test {

inline QString goldenDirectory()
{
    return QStringLiteral(POS_TESTS_SOURCE_DIR "/printing/golden");
}

// Gives one row per 16 bytes: the mark, the offset in hex and the bytes. Rows past the end of the
// stream are left out, so an empty stream gives no rows. `to` should lie a multiple of 16 after
// `from`, because the last row is not cut at it.
inline QString hexRows(const QByteArray &bytes, qsizetype from, qsizetype to, QChar mark)
{
    QString out;
    for (qsizetype row = from; row < std::min(to, bytes.size()); row += 16) {
        out += QStringLiteral("%1 %2  %3\n")
                   .arg(mark)
                   .arg(row, 6, 16, QLatin1Char('0'))
                   .arg(QString::fromLatin1(bytes.mid(row, 16).toHex(' ')));
    }
    return out;
}

// Empty when `actual` equals the reference `name`; otherwise where and how they differ: the
// bytes around the first difference in hex and the first differing printed lines.
inline QString goldenMismatch(const QByteArray &actual, const QString &name)
{
    const QString path = QDir(goldenDirectory()).filePath(name);
    if (qEnvironmentVariableIntValue("QUORVALE_UPDATE_GOLDEN") == 1) {
        QFile bin(path);
        QFile text(path + QStringLiteral(".txt"));
        if (!bin.open(QIODevice::WriteOnly) || !text.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write %1").arg(path);
        bin.write(actual);
        text.write(EscPosReader::readText(actual).toUtf8() + '\n');
        return QString();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("missing reference %1 (QUORVALE_UPDATE_GOLDEN=1 writes it)")
            .arg(path);
    const QByteArray expected = file.readAll();
    if (expected == actual)
        return QString();

    qsizetype offset = 0;
    // If one stream is a prefix of the other, this stops at the shorter length.
    while (offset < expected.size() && offset < actual.size() && expected[offset] == actual[offset])
        ++offset;
    // Rounds down to a row start and goes back two rows for context: offset 87 gives 80 - 32 = 48,
    // and offset 20 gives -16, raised to 0.
    const qsizetype from = std::max<qsizetype>(0, offset / 16 * 16 - 32);
    QString report = QStringLiteral("%1: %2 bytes expected, %3 printed, first difference at 0x%4\n")
                         .arg(name)
                         .arg(expected.size())
                         .arg(actual.size())
                         .arg(offset, 0, 16);
    report += hexRows(expected, from, from + 80, u'-');
    report += hexRows(actual, from, from + 80, u'+');

    const QStringList expectedLines = EscPosReader::read(expected);
    const QStringList actualLines = EscPosReader::read(actual);
    qsizetype line = 0;
    while (line < expectedLines.size() && line < actualLines.size()
           && expectedLines[line] == actualLines[line])
        ++line;
    // Different bytes can read back as equal lines; then there is no differing line to list.
    if (expectedLines == actualLines)
        return report + QStringLiteral("the printed lines are the same; a command differs\n");
    report += QStringLiteral("printed lines from line %1:\n").arg(line + 1);
    for (qsizetype i = line; i < std::min(line + 4, expectedLines.size()); ++i)
        report += QStringLiteral("- |%1|\n").arg(expectedLines[i]);
    for (qsizetype i = line; i < std::min(line + 4, actualLines.size()); ++i)
        report += QStringLiteral("+ |%1|\n").arg(actualLines[i]);
    return report;
}

} // namespace quorvale::test
