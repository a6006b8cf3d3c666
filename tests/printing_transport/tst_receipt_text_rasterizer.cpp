/*
 * Checks how receipt text that cannot be printed through code pages is drawn as one-bit rasters. A
 * block is laid out as rows, the rows fill a canvas, and the canvas is cut into rasters of limited
 * height. The layout tests call these static steps directly and compare them with sizes worked out
 * from the font size and a line factor of 1.18. The later tests look at the finished dots and
 * heights, and the last one goes through the adapter, which decides block by block what has to be
 * drawn.
 */
#include "shared/printing/adapter/network_escpos_print_adapter.h"
#include "shared/printing/adapter/receipt_text_rasterizer.h"
#include "shared/printing/transport/printer_transport_errors.h"
#include "support/qcoro_test.h"

#include <QStandardPaths>
#include <QTest>

#include <cmath>

using namespace quorvale;
using namespace quorvale::test;
using Rasterizer = ReceiptTextRasterizer;

Q_DECLARE_METATYPE(QList<qreal>)
Q_DECLARE_METATYPE(QList<int>)

namespace {

// Makes a block with only text and alignment set. Tests that need a separator change the type
// afterwards and keep the text, which shows that the type decides and not the text.
ESCPOSDocumentBlock textBlock(const QString &text, ESCPOSAlign align = ESCPOSAlign::left)
{
    ESCPOSDocumentBlock block;
    block.type = QStringLiteral("text");
    block.text = text;
    block.align = align;
    return block;
}

// The leftmost and rightmost columns with ink, or {-1, -1}.
std::pair<int, int> inkColumns(const ESCPOSRasterImage &raster)
{
    int left = -1;
    int right = -1;
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.widthDots; ++x) {
            // Each dot is one bit, with the leftmost in the highest bit. Column 10, for example,
            // is in byte 1 under the mask 0x80 >> 2, which is 0x20.
            const auto byte = uchar(raster.bytes[y * raster.bytesPerRow() + x / 8]);
            if (byte & (0x80 >> (x % 8))) {
                // The start value -1 has to be replaced by the first column found, since a plain
                // minimum would keep it. The maximum below needs no such case, as -1 is less than
                // any column.
                left = left < 0 ? x : std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return { left, right };
}

} // namespace

class TestReceiptTextRasterizer : public QObject
{
    Q_OBJECT
private slots:
    // Sends QStandardPaths to separate test locations, so the run does not touch the user's own
    // settings or caches.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void keyValueGivesTheValueAtMostAboutHalf();
    void rowsOfBlocks();
    void alignmentDecidesWhereInkGoes_data();
    void alignmentDecidesWhereInkGoes();
    void rasterEnds_data();
    void rasterEnds();
    void tallTextContinuesInFurtherRasters();
    void blockWithoutTextFails();
    void unprintableBlocksBecomeRasters();
};

void TestReceiptTextRasterizer::keyValueGivesTheValueAtMostAboutHalf()
{
    // 58 mm paper: canvas 384, text width 368.
    const qreal width = Rasterizer::canvasWidth(58) - 16;
    QCOMPARE(width, 368.0);
    const auto wrapped = Rasterizer::keyValueLayout(QStringLiteral("Dirección"),
        QStringLiteral("Calle de Alcalá 123, 28009 Madrid, España, puerta 4"), false,
        ESCPOSFontSize::normal, width);
    // The long value is held to 48 % of the width: 368 * 0.48 = 176.64. A gap of 8 then leaves 368
    // - 176.64 - 8 = 183.36 for the key, and the next check allows for rounding.
    QVERIFY(qFuzzyCompare(wrapped.valueWidth, 176.64));
    QVERIFY(wrapped.keyWidth >= 183.36 - 1e-9);
    // One line is 20 * 1.18 = 23.6 high, so a height above 24.6 means at least a second line.
    QVERIFY(wrapped.height > 20 * 1.18 + 1); // the value wraps onto more lines

    const auto shortValue = Rasterizer::keyValueLayout(
        QStringLiteral("Total"), QStringLiteral("12,50"), true, ESCPOSFontSize::normal, width);
    // A short value takes only the width it needs, and the key gets everything else except the gap
    // of 8.
    QVERIFY(shortValue.valueWidth < 100);
    QVERIFY(qFuzzyCompare(shortValue.keyWidth, width - shortValue.valueWidth - 8));
    QVERIFY(qFuzzyCompare(shortValue.height, 20 * 1.18));
}

void TestReceiptTextRasterizer::rowsOfBlocks()
{
    ESCPOSDocumentBlock columns;
    columns.type = QStringLiteral("columns");
    // Both columns share one row and each detail line adds its own, so 1 + 2 = 3 rows.
    columns.columns = { { QStringLiteral("2"), 10, ESCPOSAlign::left, false },
        { QStringLiteral("ต้มยำ"), 90, ESCPOSAlign::left, false } };
    columns.details = { QStringLiteral("sin picante"), QStringLiteral("extra") };
    QCOMPARE(Rasterizer::rowsForBlock(columns, 560).size(), 3);

    ESCPOSDocumentBlock item = columns;
    item.type = QStringLiteral("item");
    QCOMPARE(Rasterizer::rowsForBlock(item, 560).size(), 3);

    // Empty text gives no rows at all, not one empty row. The separator below gives none either,
    // although it has text.
    QVERIFY(Rasterizer::rowsForBlock(textBlock(QString()), 560).isEmpty());
    ESCPOSDocumentBlock separator = textBlock(QStringLiteral("ภาษา"));
    separator.type = QStringLiteral("separator");
    QVERIFY(Rasterizer::rowsForBlock(separator, 560).isEmpty());

    // Three lines of a large text: three line heights of 30 * 1.18.
    ESCPOSDocumentBlock large = textBlock(QStringLiteral("a\nb\nc"));
    large.size = ESCPOSFontSize::large;
    const auto rows = Rasterizer::rowsForBlock(large, 560);
    QCOMPARE(rows.size(), 1);
    QVERIFY(qFuzzyCompare(rows[0].height, 3 * 30 * 1.18));
    // Three lines have two places between them where a raster may end without cutting through
    // letters.
    QCOMPARE(rows[0].breaks.size(), 2);
}

void TestReceiptTextRasterizer::alignmentDecidesWhereInkGoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ESCPOSAlign>("align");
    QTest::addColumn<bool>("inkOnTheLeft");
    QTest::newRow("Thai left") << "ภาษาไทย" << ESCPOSAlign::left << true;
    QTest::newRow("Thai right") << "ภาษาไทย" << ESCPOSAlign::right << false;
    // Right-to-left text keeps "left" as the left edge.
    QTest::newRow("Arabic left") << "مرحبا" << ESCPOSAlign::left << true;
    QTest::newRow("Arabic right") << "مرحبا" << ESCPOSAlign::right << false;
}

void TestReceiptTextRasterizer::alignmentDecidesWhereInkGoes()
{
    QFETCH(QString, text);
    QFETCH(ESCPOSAlign, align);
    QFETCH(bool, inkOnTheLeft);
    const auto rasters = Rasterizer::rasterizeTextBlock(textBlock(text, align), 80);
    QCOMPARE(rasters.size(), 1);
    // Paper of 80 mm gives 576 dots, so 288 is the middle that the checks below use.
    QCOMPARE(rasters[0].widthDots, 576);
    const auto [left, right] = inkColumns(rasters[0]);
    QVERIFY2(left >= 0, "no ink: the fonts did not render");
    // Ink has to keep 8 dots away from the edge and stay within its half. The right limit, 576 - 8
    // + 1 = 569, lets the ink run one dot past the text area.
    if (inkOnTheLeft)
        QVERIFY2(
            left >= 8 && right < 288, qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
    else
        QVERIFY2(left > 288 && right < 576 - 8 + 1,
            qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
}

void TestReceiptTextRasterizer::rasterEnds_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QList<qreal>>("breaks");
    QTest::addColumn<QList<int>>("ends");
    // The ends are positions from the top of the canvas, not heights of single rasters. A height
    // of exactly 1200 still fits into one.
    QTest::newRow("fits in one") << 1200 << QList<qreal> {} << QList<int> { 1200 };
    QTest::newRow("no breaks: cut at the limit")
        << 2500 << QList<qreal> {} << QList<int> { 1200, 2400, 2500 };
    // From 0 the limit is 1200, and the last break before it, 1100.7, is rounded down to 1100.
    // From there the limit is 2300, which 2300.2 meets once rounded down. The remaining 200 dots
    // end at 2500.
    QTest::newRow("at the last break that fits")
        << 2500 << QList<qreal> { 500.5, 1100.7, 1300, 2300.2 } << QList<int> { 1100, 2300, 2500 };
    QTest::newRow("a break right at the limit")
        << 1300 << QList<qreal> { 1200 } << QList<int> { 1200, 1300 };
}

void TestReceiptTextRasterizer::rasterEnds()
{
    QFETCH(int, height);
    QFETCH(QList<qreal>, breaks);
    QFETCH(QList<int>, ends);
    QCOMPARE(Rasterizer::rasterEnds(height, breaks), ends);
}

void TestReceiptTextRasterizer::tallTextContinuesInFurtherRasters()
{
    QStringList lines;
    for (int i = 1; i <= 2000; ++i)
        lines.append(QStringLiteral("บรรทัด %1").arg(i));
    const auto rasters = Rasterizer::rasterizeTextBlock(textBlock(lines.join(u'\n')), 58);
    const qreal lineHeight = 20 * 1.18;
    // The margins above and below the text take 6 dots together, so the height is 2000 * 23.6 + 6
    // = 47206.
    const int canvasHeight = int(std::ceil(2000 * lineHeight + 6));
    // This is a lower bound: ending between lines makes rasters shorter than the limit, so more of
    // them may be needed than the height alone suggests.
    QVERIFY(rasters.size() >= canvasHeight / Rasterizer::maxRasterHeight + 1);
    int printed = 0;
    for (qsizetype i = 0; i < rasters.size(); ++i) {
        QCOMPARE(rasters[i].widthDots, 384);
        QVERIFY(rasters[i].height <= Rasterizer::maxRasterHeight);
        printed += rasters[i].height;
        // The first raster, for example, should end after 50 lines, near 50 * 23.6 + 3 = 1183,
        // because 51 lines would pass 1200. The 3 is the top margin. The last raster is left out
        // because it also holds the bottom margin.
        if (i + 1 < rasters.size()) {
            // Every raster but the last ends between two lines.
            const qreal lineIndex = (printed - 3) / lineHeight;
            QVERIFY2(std::abs(lineIndex - std::round(lineIndex)) * lineHeight < 1.0,
                qPrintable(QString::number(printed)));
        }
    }
    QCOMPARE(printed, canvasHeight); // nothing is cut off
}

void TestReceiptTextRasterizer::blockWithoutTextFails()
{
    ESCPOSDocumentBlock separator = textBlock(QStringLiteral("ภาษา"));
    separator.type = QStringLiteral("separator");
    try {
        // A block without rows has to throw, not return an empty list, so that its text cannot
        // vanish from a receipt unnoticed. The message names the block type.
        Rasterizer::rasterizeTextBlock(separator, 80);
        QFAIL("a block without rows was rasterised");
    } catch (const PrinterStateException &error) {
        QCOMPARE(error.text(),
            QStringLiteral("Unable to render unsupported receipt text for separator."));
    }
}

void TestReceiptTextRasterizer::unprintableBlocksBecomeRasters()
{
    NetworkESCPOSPrintAdapter adapter;
    ESCPOSDocumentBlock thai = textBlock(QStringLiteral("ต้มยำกุ้ง"), ESCPOSAlign::center);
    thai.size = ESCPOSFontSize::large;
    thai.bold = true;
    const ESCPOSDocumentBlock chinese = textBlock(QStringLiteral("麻婆豆腐"));
    const auto resolved = await(adapter.resolveDocumentForPrinting(
        ESCPOSPrinterDocument {}.withBlocks({ thai, chinese }), 80));
    QCOMPARE(resolved.blocks.size(), 2);
    const ESCPOSDocumentBlock &image = resolved.blocks[0];
    QCOMPARE(image.type, QStringLiteral("image"));
    QVERIFY(image.raster);
    QCOMPARE(image.align, ESCPOSAlign::center);
    QVERIFY(image.text.isEmpty() && image.imageUrl.isEmpty());
    // Size and boldness are already part of the drawn dots, so the image block goes back to the
    // defaults. The alignment is kept on the block.
    QCOMPARE(image.size, ESCPOSFontSize::normal);
    QVERIFY(!image.bold);
    QCOMPARE(resolved.blocks[1], chinese); // the code pages print Chinese

    // A legacy ticket that prints natively keeps its form; one that does not gets blocks.
    ESCPOSPrinterDocument legacy;
    // A legacy ticket has a title and lines in place of blocks.
    legacy.title = QStringLiteral("Mesa 4");
    legacy.lines = { QStringLiteral("1x Paella") };
    QCOMPARE(await(adapter.resolveDocumentForPrinting(legacy, 80)), legacy);
    legacy.lines.append(QStringLiteral("1x ต้มยำกุ้ง"));
    const auto structured = await(adapter.resolveDocumentForPrinting(legacy, 80));
    QVERIFY(structured.isStructured());
    const auto images = std::count_if(structured.blocks.cbegin(), structured.blocks.cend(),
        [](const auto &b) { return b.raster.has_value(); });
    // One Thai line turns the whole ticket into blocks, but only that line becomes an image; the
    // title and the paella line stay text.
    QCOMPARE(images, 1);
}

// Drawing text with fonts needs a GUI application object, which this macro creates when the test
// is built with Qt Gui.
QTEST_MAIN(TestReceiptTextRasterizer)
#include "tst_receipt_text_rasterizer.moc"
