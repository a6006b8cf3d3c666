/*
 * Checks ESC/POS printing on three levels: how text is laid out in lines, which bytes single
 * blocks and title-and-lines documents become, and how whole JSON tickets print. Layout tests
 * compare string lists and involve no printer bytes. Byte tests build the expected stream from
 * shared constants, and block tests go through blocksBody, which strips the opening and closing
 * bytes of the document. Where a readable result is enough, EscPosReader turns the stream back
 * into lines such as "<center bold 3x2>egg". Whole tickets run through ESCPOSPrintPayloadDecoder
 * and then the encoder.
 */
#include "golden_bytes.h"

#include "shared/printing/document/escpos_print_payload_decoder.h"
#include "shared/printing/escpos/escpos_print_job_encoder.h"
#include "shared/printing/escpos/escpos_print_job_layout.h"
#include "support/escpos_reader.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace quorvale;
using namespace quorvale::test;
using namespace Qt::StringLiterals;

namespace {

using Layout = ESCPOSPrintJobLayout;
const ESCPOSPrintJobEncoder encoder;

// fromHex skips characters that are not hex digits, so the spaces in the literals only group the
// bytes into commands.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Opening bytes of a document: ESC @ resets the printer, FS . leaves Chinese character mode and
// ESC t 0 selects code page 0. The last two commands return on both sides of the text in an ASCII
// line.
const QByteArray start = hex("1B40 1C2E1B7400");
// The same bytes as line("") gives: mode and code page set twice with no text between them, then
// the line feed.
const QByteArray emptyLine = hex("1C2E1B7400 1C2E1B7400 0A");
// Two empty lines, then FS . and the GS V feed-and-cut command. It is built from emptyLine and so
// must stay below it: objects at namespace scope in one source file are initialised in the order
// of their definitions.
const QByteArray finish = emptyLine + emptyLine + hex("1C2E 1D564200");
// ESC M 0 selects the standard font and GS ! 0 the single width and height.
const QByteArray fontNormal = hex("1B4D00 1D2100");

// An ASCII text line as the codec writes it.
QByteArray line(const QByteArray &text)
{
    return hex("1C2E1B7400") + text + hex("1C2E1B7400 0A");
}

// The other members keep their defaults, so each test sets just the fields it is about.
ESCPOSDocumentBlock block(const QString &type)
{
    return ESCPOSDocumentBlock{.type = type};
}

// Prints the blocks as one document and returns the bytes between the opening and the cut, so that
// block tests need not repeat the frame.
QByteArray blocksBody(const QList<ESCPOSDocumentBlock> &blocks, int paper = 80)
{
    const QByteArray all =
        encoder.encodeDocument(ESCPOSPrinterDocument{}.withBlocks(blocks), paper);
    // A missing frame gives a marker that equals no expected body. Cutting by length alone would
    // return shifted bytes and hide the cause.
    if (!all.startsWith(start) || !all.endsWith(finish))
        return "<no frame>";
    return all.mid(start.size(), all.size() - start.size() - finish.size());
}

} // namespace

// Qt Test runs each private slot as a test, and one whose name ends in _data fills the table for
// the slot it is named after, which then runs once per row. The names and types in QFETCH must
// match those given to addColumn.
class TestEscPosPrintJobEncoder : public QObject
{
    Q_OBJECT
private slots:
    // Paper up to 58 mm has 32 columns and wider paper 48, with 59 as the first width on the wide
    // side. Large characters are two columns wide and xlarge three.
    void columnsPerFontSize_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<ESCPOSFontSize>("size");
        QTest::addColumn<int>("columns");
        QTest::newRow("80 small") << 80 << ESCPOSFontSize::small << 48;
        QTest::newRow("80 normal") << 80 << ESCPOSFontSize::normal << 48;
        QTest::newRow("80 large") << 80 << ESCPOSFontSize::large << 24;
        QTest::newRow("80 xlarge") << 80 << ESCPOSFontSize::xlarge << 16;
        QTest::newRow("59 normal") << 59 << ESCPOSFontSize::normal << 48;
        QTest::newRow("58 normal") << 58 << ESCPOSFontSize::normal << 32;
        QTest::newRow("58 large") << 58 << ESCPOSFontSize::large << 16;
        QTest::newRow("58 xlarge") << 58 << ESCPOSFontSize::xlarge << 10;
    }

    void columnsPerFontSize()
    {
        QFETCH(int, paper);
        QFETCH(ESCPOSFontSize, size);
        QFETCH(int, columns);
        // Integer division drops the part of a character that no longer fits: 32 / 3 gives 10
        // xlarge characters on 58 mm paper.
        QCOMPARE(Layout::charactersPerLine(paper) / Layout::fontWidthMultiplier(size), columns);
    }

    // Widths are printer columns, not characters: a Chinese character takes two, and an emoji
    // takes one although it is two UTF-16 units. Empty text still gives one empty line, whereas
    // text of nothing but whitespace gives none. Width 0 turns wrapping off and returns the text
    // untrimmed.
    void wordWrap_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        // "Fried rice" fills all 10 columns, but the space that would end the line is column 11,
        // so the break falls back to the space after "Fried". In the "fits exactly" row no text
        // follows the tenth column, and the line stays whole.
        QTest::newRow("space after a full line is no break")
            << u"Fried rice with egg"_s << 10
            << QStringList{u"Fried"_s, u"rice with"_s, u"egg"_s};
        QTest::newRow("long word cut") << u"ABCDEFGHIJKLMN"_s << 10
                                       << QStringList{u"ABCDEFGHIJ"_s, u"KLMN"_s};
        QTest::newRow("wide characters") << u"牛肉面牛肉"_s << 4
                                         << QStringList{u"牛肉"_s, u"面牛"_s, u"肉"_s};
        // A character that can never fit still gets a line of its own, so wrapping moves on and
        // loses nothing.
        QTest::newRow("wide character wider than the line") << u"牛肉"_s << 1
                                                             << QStringList{u"牛"_s, u"肉"_s};
        QTest::newRow("empty") << QString() << 10 << QStringList{QString()};
        QTest::newRow("blank") << u" \u3000\t"_s << 10 << QStringList();
        QTest::newRow("no width") << u" a b "_s << 0 << QStringList{u" a b "_s};
        // The no-break space after "cd" is trimmed at the end of the line, but as the next row
        // shows, it does not offer a place to break.
        QTest::newRow("trimmed and spaces collapsed at breaks")
            << u"  ab   cd\u00a0 ef  "_s << 5 << QStringList{u"ab"_s, u"cd"_s, u"ef"_s};
        QTest::newRow("only the ascii space breaks") << u"ab\u00a0cdefg"_s << 4
                                                     << QStringList{u"ab\u00a0c"_s, u"defg"_s};
        QTest::newRow("fits exactly") << u"abcd efghi"_s << 10 << QStringList{u"abcd efghi"_s};
        QTest::newRow("surrogate pair is one character")
            << u"😀😀😀"_s << 2 << QStringList{u"😀😀"_s, u"😀"_s};
    }

    void wordWrap()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        QCOMPARE(Layout::wrapDisplayWords(text, width), lines);
    }

    // Hard wrapping cuts at the column limit wherever that falls and keeps all spaces, unlike the
    // word wrap above. "a牛" is 1 + 2 = 3 columns, so the next wide character starts a new line.
    void hardWrap_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QString() << 4 << QStringList{QString()};
        QTest::newRow("cut") << u"abcdef"_s << 4 << QStringList{u"abcd"_s, u"ef"_s};
        QTest::newRow("nothing trimmed") << u" a  "_s << 2 << QStringList{u" a"_s, u"  "_s};
        QTest::newRow("wide") << u"a牛肉"_s << 3 << QStringList{u"a牛"_s, u"肉"_s};
        QTest::newRow("wider than the line") << u"牛肉"_s << 1 << QStringList{u"牛"_s, u"肉"_s};
    }

    void hardWrap()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        QCOMPARE(Layout::wrapDisplay(text, width), lines);
        // wrap and wrapDisplay must agree on every row, including those with wide characters.
        QCOMPARE(Layout::wrap(text, width), lines);
    }

    // When centring leaves an odd number of spare columns, the extra one goes to the right: "ab"
    // in 5 leaves 3, split 1 and 2. "牛" counts as two columns and is padded the same way. Text
    // that is already too long comes back uncut.
    void pad()
    {
        QCOMPARE(Layout::padDisplay(u"ab"_s, 5, ESCPOSAlign::left), u"ab   "_s);
        QCOMPARE(Layout::padDisplay(u"ab"_s, 5, ESCPOSAlign::right), u"   ab"_s);
        QCOMPARE(Layout::padDisplay(u"ab"_s, 5, ESCPOSAlign::center), u" ab  "_s);
        QCOMPARE(Layout::padDisplay(u"牛"_s, 5, ESCPOSAlign::center), u" 牛  "_s);
        QCOMPARE(Layout::padDisplay(u"abcdef"_s, 5, ESCPOSAlign::right), u"abcdef"_s);
    }

    // Key and value share a line when the key fits beside the value with a space between;
    // otherwise the key takes its own lines and the value follows, right-aligned.
    void keyValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one line") << u"Total"_s << u"12.50"_s << 48
                                  << QStringList{u"Total"_s + QString(38, u' ') + u"12.50"_s};
        // A value of 46 columns leaves 48 - 46 - 1 = 1 column for the key, too few for "Total".
        // The value then moves to the next line behind two spaces.
        const QString wideValue(46, u'9');
        QTest::newRow("room 1") << u"Total"_s << wideValue << 48
                                << QStringList{u"Total"_s, u"  "_s + wideValue};
        QTest::newRow("key longer than the room")
            << u"Service charge (10%)"_s << u"1.00"_s << 20
            << QStringList{u"Service charge (10%)"_s, u"                1.00"_s};
        QTest::newRow("long key hard-wrapped") << u"abcdefgh"_s << u"1"_s << 6
                                               << QStringList{u"abcdef"_s, u"gh"_s, u"     1"_s};
        // A value wider than the line is neither cut nor wrapped here, so this result can exceed
        // the requested width.
        QTest::newRow("value wider than the line")
            << u"K"_s << u"1234567"_s << 6 << QStringList{u"K"_s, u"1234567"_s};
        // The euro sign counts as three columns: 5 for the key, 7 spaces, 3 for the sign and 5 for
        // "64.90" make 20. Counting it as one would push the amount past the edge.
        QTest::newRow("euro amount ends in the last column as printed")
            << u"Total"_s << u"€64.90"_s << 20
            << QStringList{u"Total"_s + QString(7, u' ') + u"€64.90"_s};
        QTest::newRow("wide key") << u"合计"_s << u"8"_s << 10
                                  << QStringList{u"合计     8"_s};
    }

    void keyValue()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        QCOMPARE(Layout::keyValueLines(key, value, width), lines);
    }

    // Each column but the last gets its percentage of the line, rounded down, and the last gets
    // what remains, whatever its own share says. No column is narrower than 1. Cells are
    // hard-wrapped, short cells are filled with spaces to keep later columns in place, and spaces
    // at the end of a row are dropped.
    void columnRows_data()
    {
        QTest::addColumn<QList<ESCPOSDocumentColumn>>("columns");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        // 70% of 32 is 22.4, so 22 columns; the last column gets the other 10 instead of 40%,
        // which would be 12.
        QTest::newRow("70 and 40 on 32 give 22 and 10")
            << QList<ESCPOSDocumentColumn>{{u"Fried rice"_s, 70, ESCPOSAlign::left, false},
                                           {u"12.50"_s, 40, ESCPOSAlign::right, false}}
            << 32 << QStringList{u"Fried rice"_s + QString(17, u' ') + u"12.50"_s};
        // The first column takes all 32 and the last still gets its minimum of 1, so the row is 33
        // columns long.
        QTest::newRow("100 and 50 overflow the line")
            << QList<ESCPOSDocumentColumn>{{u"A"_s, 100, ESCPOSAlign::left, false},
                                           {u"B"_s, 50, ESCPOSAlign::left, false}}
            << 32 << QStringList{u"A"_s + QString(31, u' ') + u"B"_s};
        // The widths are 4, 10 and the remaining 6, although the last share is 0. "Beef noodles
        // large" is cut after 10 columns, in the middle of a word, and sets the height of two
        // rows.
        QTest::newRow("tallest column sets the rows")
            << QList<ESCPOSDocumentColumn>{{u"2x"_s, 20, ESCPOSAlign::left, false},
                                           {u"Beef noodles large"_s, 50, ESCPOSAlign::left, false},
                                           {u"9.90"_s, 0, ESCPOSAlign::right, false}}
            << 20 << QStringList{u"2x  Beef noodl  9.90"_s, u"    es large"_s};
        // A negative share is raised to 1 column, so "ab" takes two rows; "c" is centred in the
        // other 5.
        QTest::newRow("centre and negative share")
            << QList<ESCPOSDocumentColumn>{{u"ab"_s, -5, ESCPOSAlign::left, false},
                                           {u"c"_s, 0, ESCPOSAlign::center, false}}
            << 6 << QStringList{u"a  c"_s, u"b"_s};
        QTest::newRow("no columns") << QList<ESCPOSDocumentColumn>() << 32 << QStringList();
        QTest::newRow("empty texts") << QList<ESCPOSDocumentColumn>{{}, {}} << 8
                                     << QStringList{QString()};
    }

    void columnRows()
    {
        QFETCH(QList<ESCPOSDocumentColumn>, columns);
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        QCOMPARE(Layout::columnLines(columns, width), lines);
    }

    // Details are indented by the width of an item's first column: 10% of 48 is 4. The indent is
    // at least 2 (2% would round down to 0) and stops at 24, half the line, where 90% would give
    // 43. A "columns" block gets 2 whatever its shares are.
    void detailIndent_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("firstShare");
        QTest::addColumn<int>("indent");
        QTest::newRow("item 10%") << u"item"_s << 10 << 4;
        QTest::newRow("item 2%") << u"item"_s << 2 << 2;
        QTest::newRow("item 90%") << u"item"_s << 90 << 24;
        QTest::newRow("columns") << u"columns"_s << 50 << 2;
    }

    void detailIndent()
    {
        QFETCH(QString, type);
        QFETCH(int, firstShare);
        QFETCH(int, indent);
        ESCPOSDocumentBlock row = block(type);
        row.columns = {{u"x"_s, firstShare, ESCPOSAlign::left, false}};
        QCOMPARE(Layout::detailIndentWidth(row, 48), indent);
        // An item without columns has no first share to measure and falls back to the minimum
        // indent.
        QCOMPARE(Layout::detailIndentWidth(block(u"item"_s), 48), 2);
    }

    // 25% of 16 columns indents by 4 and leaves 12 for the text. "no onion" takes 8, and " please"
    // would make it 15, so it wraps. An empty detail still gives a line, holding just the indent.
    void detailLinesAreIndentedAndWordWrapped()
    {
        ESCPOSDocumentBlock row = block(u"item"_s);
        row.columns = {{u"2x"_s, 25, ESCPOSAlign::left, false}};
        QCOMPARE(Layout::detailLines(row, u"no onion please"_s, 16),
                 (QStringList{u"    no onion"_s, u"    please"_s}));
        QCOMPARE(Layout::detailLines(block(u"columns"_s), QString(), 16),
                 QStringList{u"  "_s});
    }

    // A default document prints its empty title as a blank line, centred and bold, and then two
    // rules with nothing between them. The absent subtitle and footer add no bytes. Font, bold and
    // alignment are reset before the first rule.
    void emptyLegacyDocument()
    {
        const QByteArray expected = start + hex("1B6101 1B4501") + fontNormal + emptyLine
            + fontNormal + hex("1B4500") + hex("1B6100") + line(QByteArray(48, '-'))
            + line(QByteArray(48, '-')) + finish;
        QCOMPARE(encoder.encodeDocument({}, 80).toHex(' '), expected.toHex(' '));
    }

    // The title takes the document's alignment and size; the lines below it print at normal size,
    // aligned left. A blank subtitle adds nothing, an empty line stays as a blank one, trailing
    // spaces of lines are dropped and the footer is trimmed and centred.
    void legacyDocument()
    {
        const ESCPOSPrinterDocument document{.title = u"Bar"_s,
                                             .subtitle = u" \t"_s,
                                             .lines = {u"1x Tea   "_s, QString()},
                                             .titleAlign = ESCPOSAlign::right,
                                             .fontSize = ESCPOSFontSize::large,
                                             .footer = u"  Thanks  "_s};
        const QByteArray rule = line(QByteArray(32, '-'));
        const QByteArray expected = start + hex("1B6102 1B4501 1B4D00 1D2111") + line("Bar")
            + fontNormal + hex("1B4500 1B6100") + rule + line("1x Tea") + emptyLine + rule
            + hex("1B6101") + line("Thanks") + hex("1B6100") + finish;
        QCOMPARE(encoder.encodeDocument(document, 58).toHex(' '), expected.toHex(' '));

        // A subtitle prints under the title in its alignment; long lines are cut, not wrapped
        // at words.
        ESCPOSPrinterDocument withSubtitle = document;
        withSubtitle.subtitle = u"Table 4"_s;
        withSubtitle.lines = {u"Fried rice with egg and extra chilli"_s};
        // EscPosReader puts the active styling in front of a line and nothing when it is plain.
        // The two empty strings before [CUT] are the blank lines of the closing bytes.
        QCOMPARE(EscPosReader::read(encoder.encodeDocument(withSubtitle, 58)),
                 (QStringList{u"<right bold 2x2>Bar"_s, u"<right>Table 4"_s, QString(32, u'-'),
                              u"Fried rice with egg and extra ch"_s, u"illi"_s,
                              QString(32, u'-'), u"<center>Thanks"_s, QString(), QString(),
                              u"[CUT]"_s}));
    }

    // A text block sets alignment, bold and size before its lines and resets them afterwards, so
    // styling cannot leak into the next block. Empty text prints one blank line, but text of
    // spaces prints none and leaves only the commands, because word wrapping returns no lines for
    // it.
    void textBlocks()
    {
        ESCPOSDocumentBlock empty = block(u"text"_s);
        QCOMPARE(blocksBody({empty}).toHex(' '),
                 (hex("1B6100 1B4500") + fontNormal + emptyLine + fontNormal
                  + hex("1B4500 1B6100"))
                     .toHex(' '));
        ESCPOSDocumentBlock blank = empty;
        blank.text = u"   "_s;
        QCOMPARE(blocksBody({blank}).toHex(' '),
                 (hex("1B6100 1B4500") + fontNormal + fontNormal + hex("1B4500 1B6100"))
                     .toHex(' '));
        ESCPOSDocumentBlock styled = empty;
        styled.text = u"Fried rice with egg"_s;
        styled.align = ESCPOSAlign::center;
        styled.size = ESCPOSFontSize::xlarge;
        styled.bold = true;
        // At xlarge, 58 mm paper holds 10 characters, so the text breaks at the same places as in
        // the first word wrap row.
        QCOMPARE(EscPosReader::read(blocksBody({styled}, 58)),
                 (QStringList{u"<center bold 3x2>Fried"_s, u"<center bold 3x2>rice with"_s,
                              u"<center bold 3x2>egg"_s}));
        // Type names are compared with case, and a block of unknown type prints nothing, not even
        // styling commands.
        QCOMPARE(blocksBody({block(u"Text"_s), block(u"unknown"_s)}), QByteArray());
    }

    // Neither block sends an alignment command, since padding with spaces already places the text.
    void keyValueAndColumnBlocks()
    {
        ESCPOSDocumentBlock total = block(u"key_value"_s);
        total.left = u"Total"_s;
        total.right = u"12.50"_s;
        total.bold = true;
        QCOMPARE(blocksBody({total}).toHex(' '),
                 (hex("1B4501") + fontNormal + line("Total" + QByteArray(38, ' ') + "12.50")
                  + fontNormal + hex("1B4500"))
                     .toHex(' '));

        ESCPOSDocumentBlock item = block(u"item"_s);
        item.size = ESCPOSFontSize::large;
        item.columns = {{u"2x"_s, 25, ESCPOSAlign::left, false},
                        {u"Noodles"_s, 50, ESCPOSAlign::left, false},
                        {u"9.90"_s, 25, ESCPOSAlign::right, false}};
        item.details = {u"no onion"_s};
        // Large text on 80 mm paper has 24 columns, split 6, 12 and 6. The detail keeps the item's
        // size and is indented by the 6 columns of the first cell.
        QCOMPARE(EscPosReader::read(blocksBody({item})),
                 (QStringList{u"<2x2>2x    Noodles       9.90"_s, u"<2x2>      no onion"_s}));
    }

    // Only the exact word "solid" gives a rule of equals signs; other text gives dashes.
    void separators()
    {
        ESCPOSDocumentBlock solid = block(u"separator"_s);
        solid.text = u"solid"_s;
        ESCPOSDocumentBlock other = solid;
        other.text = u"Solid"_s;
        QCOMPARE(blocksBody({solid, other, ESCPOSDocumentBlock::dashedSeparator()}, 58),
                 line(QByteArray(32, '=')) + line(QByteArray(32, '-'))
                     + line(QByteArray(32, '-')));
    }

    // A block without data prints nothing. Otherwise the centred commands select the model, set
    // the module size, store the data and print the symbol, in that order, because the printer
    // draws what was stored before. A blank line and the return to left alignment follow.
    void qrCode()
    {
        ESCPOSDocumentBlock qr = block(u"qr"_s);
        QCOMPARE(blocksBody({qr}), QByteArray());
        qr.data = u"abc"_s;
        const QByteArray expected = hex("1B6101 1D286B040031413200 1D286B0300314305"
                                        "1D286B0600315030 616263 1D286B0300315130")
            + emptyLine + hex("1B6100");
        QCOMPARE(blocksBody({qr}).toHex(' '), expected.toHex(' '));

        // The stored length counts UTF-8 bytes plus 3 command bytes, low byte first. "牛" is 3
        // bytes, so 3 + 300 + 3 = 306 = 0x0132, sent as 32 01. Counting characters would give 304
        // and cut the data short.
        qr.data = u"牛"_s + QString(300, u'x');
        const QByteArray body = blocksBody({qr});
        QVERIFY(body.contains(hex("1D286B 3201 315030 E7899B")));
    }

    // The largest QR symbol holds 2953 bytes, 4296 alphanumeric characters or 7089 digits, so the
    // limit depends on the content. "é" is two bytes in UTF-8, and 1477 of them make 2954, one too
    // many. In the last row 65534 + 3 = 65537 would wrap to 1 in the two-byte length field.
    void qrDataTooLongForASymbolPrintsAsText_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("asQr");
        QTest::newRow("bytes at capacity") << QString(2953, u'a') << true;
        QTest::newRow("bytes over capacity") << QString(2954, u'a') << false;
        QTest::newRow("utf-8 over capacity") << QString(1477, u'é') << false;
        QTest::newRow("digits at capacity") << QString(7089, u'7') << true;
        QTest::newRow("digits over capacity") << QString(7090, u'7') << false;
        QTest::newRow("alphanumeric at capacity") << QString(4296, u'A') << true;
        QTest::newRow("alphanumeric over capacity") << QString(4297, u'A') << false;
        QTest::newRow("length field would wrap") << QString(65534, u'a') << false;
    }

    void qrDataTooLongForASymbolPrintsAsText()
    {
        QFETCH(QString, data);
        QFETCH(bool, asQr);
        ESCPOSDocumentBlock qr = block(u"qr"_s);
        qr.data = data;
        const QStringList printed = EscPosReader::read(blocksBody({qr}));
        if (asQr) {
            // The line after the symbol is the blank one, still centred because the alignment is
            // reset after it.
            QCOMPARE(printed, (QStringList{u"[QR "_s + data + u']', u"<center>"_s}));
            return;
        }
        QVERIFY(!blocksBody({qr}).contains(hex("1D286B")));
        QVERIFY(!printed.isEmpty());
        QString joined;
        for (const QString &text : printed) {
            QVERIFY2(text.startsWith(u"<center>"_s), qPrintable(text));
            // Drops the 8 characters of "<center>". The joined lines must equal the data, so
            // wrapping may neither lose nor trim a character.
            joined += text.mid(8);
        }
        QCOMPARE(joined, data);
    }

    // An image block prints its raster if it has one, otherwise its text as a bold line, and
    // nothing when both are missing. The fallback text is not wrapped: it is longer than the 32
    // columns here yet stays a single line.
    void rasterAndImageBlocks()
    {
        ESCPOSDocumentBlock image = block(u"image"_s);
        QCOMPARE(blocksBody({image}), QByteArray());
        image.text = u"Quorvale Bistro with a name longer than a line"_s;
        image.align = ESCPOSAlign::right;
        QCOMPARE(blocksBody({image}, 58).toHex(' '),
                 (hex("1B6102 1B4501") + line(image.text.toLatin1()) + hex("1B4500 1B6100"))
                     .toHex(' '));

        // The header gives the width in bytes and the height in dots, low byte first: 576 / 8 = 72
        // = 0x48 and 100 = 0x64. The data must be 72 * 100 = 7200 bytes, and the text set above no
        // longer prints.
        image.raster = ESCPOSRasterImage{576, 100, QByteArray(7200, '\x5a')};
        const QByteArray body = blocksBody({image});
        const QByteArray head = hex("1B6102 1D763000 4800 6400");
        QCOMPARE(body.left(head.size()).toHex(' '), head.toHex(' '));
        QCOMPARE(body.mid(head.size(), 7200), QByteArray(7200, '\x5a'));
        QCOMPARE(body.mid(head.size() + 7200).toHex(' '), (emptyLine + hex("1B6100")).toHex(' '));

        // A width of 10 dots is rounded up to 2 bytes per row, which gives 600 bytes for 300 rows.
        // The height 300 = 0x012C needs both of its bytes, sent as 2C 01.
        image.raster = ESCPOSRasterImage{10, 300, QByteArray(600, '\0')};
        QVERIFY(blocksBody({image}).startsWith(hex("1B6102 1D763000 0200 2C01")));
    }

    // A block is native when each text it prints can be encoded. `row` puts "ã", which cannot, in
    // data and imageUrl to show that these two fields are not checked.
    void nativeEncodability()
    {
        ESCPOSDocumentBlock row = block(u"columns"_s);
        row.columns = {{u"Café"_s, 50, ESCPOSAlign::left, false}, {u"牛肉"_s, 50, {}, false}};
        row.data = u"São"_s;
        row.imageUrl = u"https://x/ã"_s;
        QVERIFY(encoder.canEncodeBlockNatively(row));
        for (QString ESCPOSDocumentBlock::*field :
             {&ESCPOSDocumentBlock::text, &ESCPOSDocumentBlock::left,
              &ESCPOSDocumentBlock::right}) {
            // Works on a fresh copy each time, so exactly one field is at fault in each pass.
            ESCPOSDocumentBlock changed = row;
            changed.*field = u"São"_s;
            QVERIFY(!encoder.canEncodeBlockNatively(changed));
        }
        ESCPOSDocumentBlock badColumn = row;
        badColumn.columns[1].text = u"a\tb"_s;
        QVERIFY(!encoder.canEncodeBlockNatively(badColumn));
        ESCPOSDocumentBlock badDetail = row;
        badDetail.details = {u"ok"_s, u"😀"_s};
        QVERIFY(!encoder.canEncodeBlockNatively(badDetail));
        QVERIFY(!encoder.canEncodeDocumentNatively(
            ESCPOSPrinterDocument{}.withBlocks({row, badDetail})));

        ESCPOSPrinterDocument legacy{.title = u"牛肉面"_s, .lines = {u"Crème brûlée"_s}};
        QVERIFY(encoder.canEncodeDocumentNatively(legacy));
        legacy.footer = u"Obrigada, São Paulo"_s;
        QVERIFY(!encoder.canEncodeDocumentNatively(legacy));
        // The footer is emptied so that the next refusal can come only from the control character
        // in the lines.
        legacy.footer.clear();
        legacy.lines.append(u"\u0001"_s);
        QVERIFY(!encoder.canEncodeDocumentNatively(legacy));
    }

    // The conversion turns title, subtitle, lines and footer into blocks and leaves the original
    // fields in place. The title keeps its spaces and takes the document's alignment and size,
    // subtitle and footer are trimmed, and lines are copied unchanged, even a blank one.
    void legacyAsBlocks()
    {
        const ESCPOSPrinterDocument legacy{.title = u" Kitchen "_s,
                                           .subtitle = u" Table 4 "_s,
                                           .lines = {u"2x Rice"_s, u" "_s},
                                           .titleAlign = ESCPOSAlign::right,
                                           .fontSize = ESCPOSFontSize::large,
                                           .footer = u" Thanks "_s};
        const ESCPOSPrinterDocument structured = encoder.structuredLegacyDocument(legacy);
        QCOMPARE(structured.withBlocks({}), legacy);
        const auto text = [](QString value, ESCPOSAlign align, ESCPOSFontSize size, bool bold) {
            return ESCPOSDocumentBlock{.type = u"text"_s,
                                       .text = value,
                                       .align = align,
                                       .size = size,
                                       .bold = bold};
        };
        const ESCPOSDocumentBlock &dashed = ESCPOSDocumentBlock::dashedSeparator();
        QCOMPARE(structured.blocks,
                 (QList<ESCPOSDocumentBlock>{
                     text(u" Kitchen "_s, ESCPOSAlign::right, ESCPOSFontSize::large, true),
                     text(u"Table 4"_s, ESCPOSAlign::right, ESCPOSFontSize::normal, false),
                     dashed,
                     text(u"2x Rice"_s, ESCPOSAlign::left, ESCPOSFontSize::normal, false),
                     text(u" "_s, ESCPOSAlign::left, ESCPOSFontSize::normal, false),
                     dashed,
                     text(u"Thanks"_s, ESCPOSAlign::center, ESCPOSFontSize::normal, false)}));
        // A document that already has blocks comes back unchanged, so converting twice does not
        // double the ticket.
        QCOMPARE(encoder.structuredLegacyDocument(structured), structured);

        // An empty document still gives the title block and two separators; the subtitle and
        // footer are left out.
        const ESCPOSPrinterDocument bare = encoder.structuredLegacyDocument({});
        QCOMPARE(bare.blocks.size(), 3);
        QCOMPARE(bare.blocks[0].align, ESCPOSAlign::center);
    }

    // The page names one of two layouts, not the width it was given: 112 is reported as 80mm and
    // 40 as 58mm.
    void testPage_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<QString>("paperLine");
        QTest::newRow("80") << 80 << u"Paper: 80mm / 48 cols"_s;
        QTest::newRow("wide") << 112 << u"Paper: 80mm / 48 cols"_s;
        QTest::newRow("58") << 58 << u"Paper: 58mm / 32 cols"_s;
        QTest::newRow("narrow") << 40 << u"Paper: 58mm / 32 cols"_s;
    }

    void testPage()
    {
        QFETCH(int, paper);
        QFETCH(QString, paperLine);
        const ESCPOSPrinterDocument page = encoder.testPageDocument(paper, u"Front desk"_s);
        QCOMPARE(page.title, u"Quorvale POS"_s);
        QCOMPARE(page.subtitle, u"Printer test"_s);
        QCOMPARE(page.titleAlign, ESCPOSAlign::center);
        QCOMPARE(page.fontSize, ESCPOSFontSize::normal);
        QVERIFY(page.footer.isEmpty() && page.blocks.isEmpty());
        // QCOMPARE leaves the test on failure, so the indexing below cannot run past the end of
        // the list.
        QCOMPARE(page.lines.size(), 4);
        QCOMPARE(page.lines[0], u"Terminal: Front desk"_s);
        // The time comes from the clock, so the test checks its form: date, time and milliseconds,
        // with no zone suffix.
        static const QRegularExpression time(
            u"^Time: [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}$"_s);
        QVERIFY2(time.match(page.lines[1]).hasMatch(), qPrintable(page.lines[1]));
        QCOMPARE(page.lines[2], paperLine);
        QCOMPARE(page.lines[3],
                 u"If you can read this ticket, the network printer is connected."_s);
    }

    // A Chinese receipt written with fullwidth punctuation and digits, as a restaurant's
    // receipt settings give it: no line may run past the paper's edge, or the printer wraps it.
    // Key-value lines end exactly at the edge, also around characters printed as "?" (an emoji,
    // an ideograph GBK lacks).
    void chineseReceiptFitsThePaper_data()
    {
        QTest::addColumn<int>("paper");
        QTest::newRow("58 mm") << 58;
        QTest::newRow("80 mm") << 80;
    }

    void chineseReceiptFitsThePaper()
    {
        QFETCH(int, paper);
        // Fullwidth characters take two columns each: "订单号：" is 8 and "＃Ａ－１０１" is 12, which leaves
        // 12 spaces between them on 58 mm paper.
        const QByteArray payload = R"({"document": {"blocks": [
            {"type": "text", "text": "港湾面馆（海港店）", "align": "center", "size": "large",
             "bold": true},
            {"type": "text", "text": "地址：海港路１２号　电话：０２１－５５５１２３４",
             "align": "center"},
            {"type": "separator", "text": "solid"},
            {"type": "key_value", "left": "订单号：", "right": "＃Ａ－１０１"},
            {"type": "key_value", "left": "桌号（大厅）：", "right": "Ｈ２"},
            {"type": "key_value", "left": "收银员：", "right": "李娜（Ｃ１００）"},
            {"type": "key_value", "left": "A😀B", "right": "1.00"},
            {"type": "key_value", "left": "套餐𠀀☔", "right": "2.00"},
            {"type": "columns", "bold": true, "columns": [
              {"text": "数量", "width": 15}, {"text": "菜品", "width": 55},
              {"text": "金额", "width": 30, "align": "right"}]},
            {"type": "item", "columns": [
              {"text": "４", "width": 15}, {"text": "牛肉面（大碗）加辣", "width": 55},
              {"text": "€１２８．００", "width": 30, "align": "right"}],
             "details": ["备注：少盐，不要香菜！", "套餐：小菜（凉拌黄瓜）＋饮料"]},
            {"type": "item", "columns": [
              {"text": "１", "width": 15}, {"text": "午市套餐（Ａ）", "width": 55},
              {"text": "€２９．８０", "width": 30, "align": "right"}]},
            {"type": "separator"},
            {"type": "key_value", "left": "小计（含税）：", "right": "€１５７．８０"},
            {"type": "key_value", "left": "优惠（满３０减３）：", "right": "－€３．００"},
            {"type": "key_value", "left": "合计：", "right": "€１５４．８０", "size": "large",
             "bold": true},
            {"type": "text", "text": "谢谢惠顾！欢迎再次光临～（请保留小票，７天内可开发票）",
             "align": "center"}
        ]}})";
        POSLocalQueueTask task;
        task.type = POSLocalQueueType::printJob;
        task.entityId = u"7001"_s;
        task.payloadJson = QString::fromUtf8(payload);
        const QByteArray bytes =
            encoder.encodeDocument(ESCPOSPrintPayloadDecoder::documentFromTask(task), paper);

        const QStringList lines = EscPosReader::read(bytes);
        const QList<int> columns = EscPosReader::columns(bytes);
        // Both lists must have one entry per printed line, since the loops below use the same
        // index for the two.
        QCOMPARE(columns.size(), lines.size());
        // Finding the dish exactly once shows that the payload was decoded; an empty ticket would
        // pass the width check below.
        QVERIFY(lines.filter(u"牛肉面"_s).size() == 1);
        const int paperColumns = Layout::charactersPerLine(paper);
        for (qsizetype i = 0; i < lines.size(); ++i)
            QVERIFY2(columns[i] <= paperColumns,
                     qPrintable(u"%1 columns on %2 mm paper: %3"_s.arg(columns[i]).arg(paper).arg(
                         lines[i])));
        for (const QString &value : {u"＃Ａ－１０１"_s, u"Ｈ２"_s, u"李娜（Ｃ１００）"_s, u"1.00"_s,
                                     u"2.00"_s}) {
            // Takes the first line ending in the value, so a value added here must not also end an
            // earlier line. "1.00" and "2.00" belong to the keys with the emoji and the rare
            // ideograph.
            const auto line = std::find_if(lines.cbegin(), lines.cend(),
                                           [&](const QString &l) { return l.endsWith(value); });
            QVERIFY2(line != lines.cend(), qPrintable(value));
            const qsizetype at = line - lines.cbegin();
            QVERIFY2(columns[at] == paperColumns,
                     qPrintable(u"%1 of %2 columns: %3"_s.arg(columns[at]).arg(paperColumns).arg(
                         lines[at])));
        }
    }

    // Whole tickets decoded from the payloads in golden/ and printed on both paper widths,
    // against checked-in byte streams.
    void goldenTickets_data()
    {
        QTest::addColumn<QString>("payloadFile");
        QTest::addColumn<int>("paper");
        const QDir golden(goldenDirectory());
        const QStringList payloads = golden.entryList({u"*.json"_s}, QDir::Files, QDir::Name);
        // Without this check a wrong directory would leave the table empty and no ticket would be
        // compared.
        QVERIFY(!payloads.isEmpty());
        for (const QString &payload : payloads) {
            for (int paper : {58, 80})
                QTest::addRow("%s %d", qPrintable(payload), paper)
                    << golden.filePath(payload) << paper;
        }
    }

    void goldenTickets()
    {
        QFETCH(QString, payloadFile);
        QFETCH(int, paper);
        QFile file(payloadFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        POSLocalQueueTask task;
        task.type = POSLocalQueueType::printJob;
        task.entityId = u"5150"_s;
        task.payloadJson = QString::fromUtf8(file.readAll());
        const QByteArray bytes =
            encoder.encodeDocument(ESCPOSPrintPayloadDecoder::documentFromTask(task), paper);
        // completeBaseName drops just the last suffix: "a.b.json" on 58 mm paper is compared with
        // "a.b.58.bin".
        const QString reference = QFileInfo(payloadFile).completeBaseName()
            + QStringLiteral(".%1.bin").arg(paper);
        const QString mismatch = goldenMismatch(bytes, reference);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
};

// Runs on QCoreApplication, so no display is needed. The moc include below is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEscPosPrintJobEncoder)
#include "tst_escpos_print_job_encoder.moc"
