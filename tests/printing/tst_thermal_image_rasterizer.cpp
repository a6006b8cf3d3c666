/*
 * Feeds small synthetic RGBA pictures to the rasterizer and checks the resulting one-bit image dot
 * by dot. Picture builds the pixel buffer and runs it through either the bitmap or the logo path,
 * and dot() reads single bits back. The tests follow the steps of the conversion: what counts as
 * paper, how transparency is flattened, how the threshold between ink and paper is chosen, and how
 * dense logos are reduced to outlines. The last ones cover buffers whose length does not fit the
 * given size.
 */
#include "shared/printing/raster/thermal_image_rasterizer.h"

#include <QTest>

#include <stdexcept>

using namespace quorvale;

namespace {

struct Rgba {
    uchar r, g, b, a;
};

// Holds four bytes per pixel, row after row without padding, as the rasterizer expects them. A new
// picture is opaque white, which means bare paper.
class Picture
{
public:
    Picture(int width, int height, Rgba fill = {255, 255, 255, 255})
        : m_width(width), m_height(height)
    {
        // The product is widened before multiplying, so a large size does not overflow int.
        m_bytes.resize(qsizetype(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                set(x, y, fill);
        }
    }

    // The coordinates must lie inside the picture, since they go straight into the buffer offset.
    void set(int x, int y, Rgba colour)
    {
        char *pixel = m_bytes.data() + (qsizetype(y) * m_width + x) * 4;
        pixel[0] = char(colour.r);
        pixel[1] = char(colour.g);
        pixel[2] = char(colour.b);
        pixel[3] = char(colour.a);
    }
    // Right and bottom belong to the area: 10, 5 to 19, 14 covers 10 x 10 pixels.
    void fill(int left, int top, int right, int bottom, Rgba colour)
    {
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x)
                set(x, y, colour);
        }
    }

    ESCPOSRasterImage bitmap() const { return rasterizeThermalBitmap(m_bytes, m_width, m_height); }
    ESCPOSRasterImage logo() const { return rasterizeThermalLogo(m_bytes, m_width, m_height); }

private:
    int m_width;
    int m_height;
    QByteArray m_bytes;
};

constexpr Rgba black{0, 0, 0, 255};

// A row is packed eight dots to a byte with the leftmost in the highest bit. For x = 10 that is
// byte 1 of the row and mask 0x80 >> 2 = 0x20.
bool dot(const ESCPOSRasterImage &image, int x, int y)
{
    return quint8(image.bytes[qsizetype(y) * image.bytesPerRow() + x / 8]) & (0x80 >> (x % 8));
}

// Stops at widthDots, so padding bits at the end of a row do not count.
int dotCount(const ESCPOSRasterImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.widthDots; ++x)
            count += dot(image, x, y) ? 1 : 0;
    }
    return count;
}

} // namespace

class TestThermalImageRasterizer : public QObject
{
    Q_OBJECT
private slots:
    void paperOnlyGivesAnEmptyRasterOfFullSize_data()
    {
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("alpha");
        QTest::newRow("transparent black") << 0 << 0;
        QTest::newRow("white") << 255 << 255;
        QTest::newRow("almost white") << 251 << 255;
    }

    void paperOnlyGivesAnEmptyRasterOfFullSize()
    {
        QFETCH(int, red);
        QFETCH(int, alpha);
        const Picture picture(13, 7, {uchar(red), 255, 255, uchar(alpha)});
        for (const ESCPOSRasterImage &image : {picture.bitmap(), picture.logo()}) {
            QCOMPARE(image.widthDots, 13);
            QCOMPARE(image.height, 7);
            // 13 dots need 2 bytes a row, and 7 rows make 14. An image without ink keeps its size
            // and is not cropped to nothing.
            QCOMPARE(image.bytes, QByteArray(14, '\0'));
        }
    }

    void singleGreyLevelIsAllInkAndALogoKeepsItsBorder()
    {
        const Picture picture(16, 16, {100, 100, 100, 255});
        // One grey level offers nothing to split, so the threshold stays at 170 and 100 falls on
        // the ink side.
        QCOMPARE(picture.bitmap().bytes, QByteArray(32, '\xff'));

        const ESCPOSRasterImage logo = picture.logo();
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // A fully covered box is outlined with the widest radius, 3: dots 0 to 2 and 13 to
                // 15 stay, 3 to 12 are cleared.
                const bool border = x < 3 || y < 3 || x > 12 || y > 12;
                QVERIFY2(dot(logo, x, y) == border,
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
        // Above the default threshold nothing is ink, although it is not paper either.
        QCOMPARE(dotCount(Picture(8, 2, {200, 200, 200, 255}).bitmap()), 0);
    }

    void alphaCompositesOverWhite()
    {
        // Black at alpha 128 is grey 127; a 128 grey beside it falls on the paper side of the
        // split between the two.
        Picture picture(2, 1);
        picture.set(0, 0, {0, 0, 0, 128});
        picture.set(1, 0, {128, 128, 128, 255});
        const ESCPOSRasterImage image = picture.bitmap();
        // With just 127 and 128 present the threshold is the lower level, 127, so a grey equal to
        // the threshold must count as ink.
        QVERIFY(dot(image, 0, 0));
        QVERIFY(!dot(image, 1, 0));
    }

    void rowsArePaddedWithZeroBits()
    {
        const ESCPOSRasterImage image = Picture(10, 2, black).bitmap();
        QCOMPARE(image.bytesPerRow(), 2);
        // Ten black dots fill ff and the top two bits of c0; the six bits left over stay zero.
        QCOMPARE(image.bytes.toHex(' '), QByteArray("ff c0 ff c0"));
    }

    void onlyTheInkBoxCounts()
    {
        // The threshold comes from the box only: the light grey outside it would move a split
        // over the whole picture, and it never becomes ink.
        Picture picture(40, 20, {240, 240, 240, 255});
        picture.fill(0, 0, 39, 19, {255, 255, 255, 255});
        picture.fill(10, 5, 19, 14, {60, 60, 60, 255});
        picture.fill(20, 5, 29, 14, {160, 160, 160, 255});
        const ESCPOSRasterImage image = picture.bitmap();
        // The ink is the 10 x 10 block of grey 60; the block of grey 160 beside it falls on the
        // paper side.
        QCOMPARE(dotCount(image), 100);
        QVERIFY(dot(image, 10, 5) && dot(image, 19, 14) && !dot(image, 20, 5));
    }

    void otsuThreshold_data()
    {
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<int>("threshold");
        // Any threshold from 30 to 219 separates these two levels equally well. The earliest, 30,
        // wins and is then raised to the lower limit of 80.
        QTest::newRow("earliest of equal splits, limited below") << QList<int>{30, 220} << 80;
        QTest::newRow("two levels") << QList<int>{100, 200} << 100;
        // The split at 240 is brought down to the upper limit of 225.
        QTest::newRow("limited above") << QList<int>{240, 245} << 225;
        QTest::newRow("one level keeps 170") << QList<int>{7, 7} << 170;
        // A split after 90 gives group means 90 and 186, weighted 1 x 5 x 96² = 46080. After 150
        // the means are 130 and 210 and the weight is 3 x 3 x 80² = 57600, so 150 wins.
        QTest::newRow("three levels") << QList<int>{90, 150, 150, 210, 210, 210} << 150;
    }

    void otsuThreshold()
    {
        QFETCH(QList<int>, levels);
        QFETCH(int, threshold);
        QByteArray grey;
        for (int level : levels)
            grey.append(char(level));
        const int width = int(grey.size());
        // The box starts at row 1. If the white row were counted, the single level 7 would gain a
        // second one and no longer keep 170.
        grey.prepend(QByteArray(width, char(255))); // a row outside the box
        // The qualified name is needed because the test method of the same name hides the
        // function.
        QCOMPARE(quorvale::otsuThreshold(grey, ThermalInkBox{0, 1, width - 1, 1}, width),
                 threshold);
    }

    // The box is 20 x 10: a solid block of `solid` columns on the left and two dots in the
    // right corners, so the density is (solid x 10 + 2) / 200.
    void denseLogosPrintAsOutlines_data()
    {
        QTest::addColumn<int>("solid");
        QTest::addColumn<int>("radius");
        QTest::newRow("density 0.26: none") << 5 << 0;
        QTest::newRow("density 0.36: 1") << 7 << 1;
        QTest::newRow("density 0.51: 2") << 10 << 2;
        QTest::newRow("density 0.71: 3") << 14 << 3;
    }

    void denseLogosPrintAsOutlines()
    {
        QFETCH(int, solid);
        QFETCH(int, radius);
        Picture picture(20, 10);
        picture.fill(0, 0, solid - 1, 9, black);
        // The two corner dots stretch the ink box to the full 20 x 10. Without them the box would
        // shrink to the block, with density 1 in each row of the table.
        picture.set(19, 0, black);
        picture.set(19, 9, black);

        const ESCPOSRasterImage logo = picture.logo();
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < solid; ++x) {
                // A dot is cleared when the block reaches at least the radius beyond it on all
                // four sides. With 10 columns and radius 2 that is x and y from 2 to 7.
                const bool interior = radius > 0 && x >= radius && y >= radius
                    && x + radius < solid && y + radius < 10;
                QVERIFY2(dot(logo, x, y) == !interior,
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
        // Thin parts have no interior, so the single dots survive at every radius.
        QVERIFY(dot(logo, 19, 0) && dot(logo, 19, 9));
        // Text is never outlined.
        QCOMPARE(dotCount(picture.bitmap()), solid * 10 + 2);
    }

    void refusesTooFewPixels_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<qsizetype>("bytes");
        QTest::newRow("one byte short") << 576 << 1200 << qsizetype(576 * 1200 * 4 - 1);
        QTest::newRow("no width") << 0 << 10 << qsizetype(400);
        QTest::newRow("negative height") << 10 << -1 << qsizetype(400);
        // 65536 x 65536 x 4 is 2 to the power 34, which is 0 in 32-bit arithmetic; the 16 bytes
        // would then look like enough.
        QTest::newRow("size overflows") << 65536 << 65536 << qsizetype(16);
    }

    void refusesTooFewPixels()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(qsizetype, bytes);
        const QByteArray rgba(bytes, char(255));
        try {
            rasterizeThermalBitmap(rgba, width, height);
            // Reached when nothing was thrown; it records the failure and leaves the test.
            QFAIL("accepted");
        } catch (const std::invalid_argument &error) {
            QCOMPARE(QByteArray(error.what()), QByteArray("Invalid thermal logo bitmap"));
        }
    }

    void extraBytesAreIgnored()
    {
        // Two pixels need 8 bytes and the buffer has 11. The result is one byte, 80, with just the
        // first dot set.
        QByteArray rgba(2 * 1 * 4 + 3, char(0));
        rgba[3] = char(255); // first pixel opaque black, second transparent
        const ESCPOSRasterImage image = rasterizeThermalBitmap(rgba, 2, 1);
        QCOMPARE(image.bytes.toHex(), QByteArray("80"));
    }
};

QTEST_GUILESS_MAIN(TestThermalImageRasterizer)
#include "tst_thermal_image_rasterizer.moc"
