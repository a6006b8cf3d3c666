/*
 * Turns RGBA pixels into the packed 1-bit rows of a receipt raster. Each pixel is blended over
 * white and reduced to a grey level, while the bounding box of everything darker than paper is
 * collected. Otsu's method picks a threshold from that box alone, so wide white margins do not
 * sway it, and pixels at or below it form an ink mask. The last pass packs the mask into bits and,
 * when outlines are asked for, drops pixels whose whole neighbourhood is ink.
 */
#include "shared/printing/raster/thermal_image_rasterizer.h"

#include <array>
#include <stdexcept>

namespace quorvale {

namespace {

constexpr int paperGrey = 250; // lighter than this is no ink at all

// Blends one channel over white; the 127 rounds to the nearest integer. Channel 0 at alpha 128
// gives (0 + 32385 + 127) / 255 = 127, and alpha 0 gives 255 whatever the channel holds.
int overWhite(int channel, int alpha)
{
    return (channel * alpha + 255 * (255 - alpha) + 127) / 255;
}

// Denser ink gets a thicker outline: 2500 inked pixels in a 100 by 50 box are 0.5, so the radius
// is 2. The box must not be empty.
int outlineRadius(qint64 inkCount, const ThermalInkBox &box)
{
    const double density = double(inkCount) / (double(box.width()) * double(box.height()));
    if (density > 0.62)
        return 3;
    if (density > 0.42)
        return 2;
    if (density > 0.30)
        return 1;
    return 0;
}

// Whether the (2r + 1)² square around (x, y) lies inside the picture and is ink everywhere.
bool isInterior(const QByteArray &ink, int width, int height, int x, int y, int r)
{
    // Pixels within r of the picture's edge are never interior, which closes the outline there and
    // keeps the reads below in bounds.
    if (x < r || y < r || x + r >= width || y + r >= height)
        return false;
    for (int row = y - r; row <= y + r; ++row) {
        const char *line = ink.constData() + qsizetype(row) * width;
        for (int column = x - r; column <= x + r; ++column) {
            if (!line[column])
                return false;
        }
    }
    return true;
}

} // namespace

int otsuThreshold(const QByteArray &grey, const ThermalInkBox &box, int width)
{
    std::array<qint64, 256> histogram{};
    qint64 total = 0;
    double sum = 0;
    for (int y = box.top; y <= box.bottom; ++y) {
        const uchar *row = reinterpret_cast<const uchar *>(grey.constData()) + qsizetype(y) * width;
        for (int x = box.left; x <= box.right; ++x) {
            ++histogram[row[x]];
            ++total;
            sum += row[x];
        }
    }
    int threshold = 170;
    double best = -1;
    qint64 background = 0;
    double backgroundSum = 0;
    for (int t = 0; t <= 254; ++t) {
        // `background` is the class at or below t, the darker one, which the caller prints.
        background += histogram[t];
        backgroundSum += double(t) * double(histogram[t]);
        if (background == 0)
            continue;
        // A single grey level ends the loop here unscored, so 170 stands; the break also keeps
        // `foreground` from being zero.
        if (background == total)
            break;
        const double foreground = double(total - background);
        const double difference = backgroundSum / double(background)
            - (sum - backgroundSum) / foreground;
        const double score = foreground * double(background) * difference * difference;
        // On a tie the lowest t wins: equal counts of 0 and 200 score the same from t = 0 to 199,
        // so 0 is kept and then raised to 80.
        if (score > best) {
            threshold = t;
            best = score;
        }
    }
    return std::max(80, std::min(threshold, 225));
}

ESCPOSRasterImage rasterizeThermalBitmap(QByteArrayView rgba, int width, int height,
                                         bool outlineDenseAreas)
{
    if (width < 1 || height < 1 || rgba.size() / 4 < qint64(width) * qint64(height))
        throw std::invalid_argument("Invalid thermal logo bitmap");

    const qsizetype pixels = qsizetype(width) * height;
    QByteArray grey(pixels, Qt::Uninitialized);
    uchar *greyData = reinterpret_cast<uchar *>(grey.data());
    const auto *source = reinterpret_cast<const uchar *>(rgba.data());
    // Starts inverted, so the first inked pixel sets all four sides and a right of -1 still means
    // no ink.
    ThermalInkBox box{width, height, -1, -1};
    for (qsizetype i = 0; i < pixels; ++i) {
        const uchar *pixel = source + i * 4;
        const int alpha = pixel[3];
        const int value = (299 * overWhite(pixel[0], alpha) + 587 * overWhite(pixel[1], alpha)
                           + 114 * overWhite(pixel[2], alpha))
            / 1000;
        greyData[i] = uchar(value);
        if (value < paperGrey) {
            const int x = int(i % width);
            const int y = int(i / width);
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }

    ESCPOSRasterImage image{width, height, QByteArray()};
    const int stride = image.bytesPerRow();
    image.bytes = QByteArray(qsizetype(stride) * height, '\0');
    if (box.right < 0)
        return image;

    const int threshold = otsuThreshold(grey, box, width);
    QByteArray ink(pixels, '\0');
    char *inkData = ink.data();
    qint64 inkCount = 0;
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) {
            const qsizetype i = qsizetype(y) * width + x;
            if (greyData[i] <= threshold) {
                inkData[i] = 1;
                ++inkCount;
            }
        }
    }

    const int radius = outlineDenseAreas ? outlineRadius(inkCount, box) : 0;
    char *packed = image.bytes.data();
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) {
            if (!inkData[qsizetype(y) * width + x])
                continue;
            // Tested against the full mask, not the packed output, so dropping one pixel does not
            // change the verdict on its neighbours.
            if (radius > 0 && isInterior(ink, width, height, x, y, radius))
                continue;
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1 of the row.
            packed[qsizetype(y) * stride + x / 8] |= char(0x80 >> (x % 8));
        }
    }
    return image;
}

ESCPOSRasterImage rasterizeThermalLogo(QByteArrayView rgba, int width, int height)
{
    return rasterizeThermalBitmap(rgba, width, height, true);
}

} // namespace quorvale
