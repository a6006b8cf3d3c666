// Draws the ten pictures of the built-in demo menu (assets/menu/*.png): flat, friendly food
// drawings made of shapes only, so that they carry no one's artwork. Not run by CTest: build
// the target bench_draw_menu_pictures and run it with the output folder, for example
//   QT_QPA_PLATFORM=offscreen build/tests/bench_draw_menu_pictures assets/menu

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace {

// Pairs each file name with a function that paints one dish, and main runs through the list,
// giving every function a fresh image and saving the result as PNG. Shapes drawn later cover
// earlier ones, so the order of calls inside a function is the order of the layers. All helpers
// share the painter's pen and brush: background, bowl, plate and glass switch the pen off, while
// dots, slices and riceMound set only the brush and count on that. Code that turns a pen on must
// therefore switch it off again before calling them.
constexpr int width = 240;
// Apart from background(), the drawings use literal coordinates made for 240 by 180, so a change
// of either constant would not scale them.
constexpr int height = 180;

void background(QPainter &p, QColor colour)
{
    // Covers the whole canvas, so every drawing has to begin with this call: it would wipe out
    // what was painted before, and the image starts with undefined pixels.
    p.fillRect(0, 0, width, height, colour);
    p.setPen(Qt::NoPen);
    // A factor of 108 divides the brightness by 1.08, which gives a soft shadow in the tone of the
    // background.
    p.setBrush(colour.darker(108));
    p.drawEllipse(QPointF(width / 2.0, height / 2.0 + 12), 100, 56);
}

void bowl(QPainter &p, QColor rim, QColor inside)
{
    p.setPen(Qt::NoPen);
    p.setBrush(rim);
    QPainterPath body;
    body.moveTo(40, 88);
    // Both control points lie at y 160, but the curve only comes down to (88 + 3 * 160 + 3 * 160 +
    // 88) / 8 = 142, the bottom of the bowl.
    body.cubicTo(48, 160, 192, 160, 200, 88);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(inside);
    // The ellipse spans x 40 to 200, exactly the ends of the body's straight top edge, and so
    // hides that edge.
    p.drawEllipse(QPointF(120, 88), 80, 22);
}

void plate(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF7, 0xF7, 0xF2));
    p.drawEllipse(QPointF(120, 100), 96, 58);
    p.setBrush(QColor(0xEC, 0xEC, 0xE4));
    p.drawEllipse(QPointF(120, 100), 76, 44);
}

// Sets no pen: with one left on, each dot would get an outline.
void dots(QPainter &p, QColor colour, const QList<QPointF> &at, double radius)
{
    p.setBrush(colour);
    for (const QPointF &point : at)
        p.drawEllipse(point, radius, radius);
}

void slices(QPainter &p, QColor colour, const QList<QRectF> &at, double angle)
{
    p.setBrush(colour);
    for (const QRectF &rect : at) {
        // Saved and restored for each rectangle, because translate and rotate add up and would
        // carry over to the next slice.
        p.save();
        // With the origin moved to the centre, each slice turns about its own middle. QRectF(80,
        // 74, 34, 12) has its centre at (97, 80) and is drawn from (-17, -6). Positive angles, in
        // degrees, turn clockwise because y points down.
        p.translate(rect.center());
        p.rotate(angle);
        p.drawRoundedRect(
            QRectF(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()), 5, 5);
        p.restore();
    }
}

void riceMound(QPainter &p, QPointF centre, double rx, double ry)
{
    p.setBrush(QColor(0xFB, 0xF6, 0xE9));
    p.drawEllipse(centre, rx, ry);
    // The three grains are placed relative to the mound, so they move and spread with it: for
    // centre (120, 84), rx 60 and ry 18 they land at (90, 82), (140, 78) and (120, 90).
    dots(p, QColor(0xF0, 0xE8, 0xD2),
        { centre + QPointF(-rx / 2, -2), centre + QPointF(rx / 3, -ry / 3),
            centre + QPointF(0, ry / 3) },
        3);
}

void noodles(QPainter &p, QColor colour)
{
    QPen pen(colour, 5, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // Without this the painter would fill the area between each wave and the line joining its
    // ends.
    p.setBrush(Qt::NoBrush);
    // Four strands at y 80, 86, 92 and 98. Each is a line through 30 points from x 62 to 178,
    // swinging 3 pixels up and down with a period of about 44 pixels (7 times 2 pi). Adding row
    // shifts each strand by one radian, so they do not run parallel.
    for (int row = 0; row < 4; ++row) {
        QPainterPath wave;
        const double y = 80 + row * 6;
        wave.moveTo(62, y);
        for (int x = 62; x <= 178; x += 4)
            wave.lineTo(x, y + 3 * std::sin(x / 7.0 + row));
        p.drawPath(wave);
    }
    // Callers go on with slices(), which needs the pen off.
    p.setPen(Qt::NoPen);
}

void glass(QPainter &p, QColor drink, double left = 88, double glassWidth = 64)
{
    p.setPen(Qt::NoPen);
    // An alpha of 170 out of 255 makes the glass about two thirds opaque, so the background shows
    // through.
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawRoundedRect(QRectF(left, 30, glassWidth, 120), 10, 10);
    p.setBrush(drink);
    // The drink is inset by 6 on both sides: a glass at 168 that is 40 wide holds a drink from 174
    // to 202.
    p.drawRoundedRect(QRectF(left + 6, 60, glassWidth - 12, 84), 8, 8);
}

const QList<std::pair<const char *, std::function<void(QPainter &)>>> &pictures()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The names become the file names, so a duplicate would overwrite the earlier picture.
    static const QList<std::pair<const char *, std::function<void(QPainter &)>>> all = {
        { "beef_rice",
            [](QPainter &p) {
                background(p, QColor(0xFF, 0xE8, 0xD6));
                bowl(p, QColor(0xC8, 0x4B, 0x31), QColor(0xFB, 0xF6, 0xE9));
                slices(p, QColor(0x8A, 0x4B, 0x2F),
                    { QRectF(80, 74, 34, 12), QRectF(112, 70, 34, 12), QRectF(140, 78, 30, 12) },
                    -12);
                dots(p, QColor(0x4C, 0xA6, 0x4C),
                    { QPointF(98, 90), QPointF(128, 86), QPointF(150, 92) }, 4);
            } },
        { "chicken_cutlet_rice",
            [](QPainter &p) {
                background(p, QColor(0xFF, 0xF3, 0xD1));
                plate(p);
                riceMound(p, QPointF(92, 100), 34, 24);
                slices(p, QColor(0xE0, 0x9A, 0x3A),
                    { QRectF(126, 82, 40, 14), QRectF(128, 100, 40, 14), QRectF(130, 118, 38, 14) },
                    8);
            } },
        { "tomato_beef_noodles",
            [](QPainter &p) {
                background(p, QColor(0xFF, 0xE0, 0xD9));
                bowl(p, QColor(0x2F, 0x5D, 0x8C), QColor(0xE2, 0x5B, 0x3A));
                noodles(p, QColor(0xF6, 0xD3, 0x6A));
                slices(p, QColor(0x7A, 0x3E, 0x28),
                    { QRectF(86, 76, 18, 18), QRectF(132, 78, 18, 18) }, 10);
            } },
        { "seafood_fried_rice",
            [](QPainter &p) {
                background(p, QColor(0xDD, 0xF0, 0xFF));
                plate(p);
                p.setBrush(QColor(0xF4, 0xD0, 0x6E));
                p.drawEllipse(QPointF(120, 98), 60, 34);
                QPen shrimp(QColor(0xF2, 0x7D, 0x6B), 7, Qt::SolidLine, Qt::RoundCap);
                p.setPen(shrimp);
                p.setBrush(Qt::NoBrush);
                // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. The
                // arc runs from 30 to 270 degrees and leaves a gap of 120 at the lower right,
                // which gives the curl.
                p.drawArc(QRectF(86, 80, 26, 22), 30 * 16, 240 * 16);
                p.drawArc(QRectF(128, 86, 26, 22), 30 * 16, 240 * 16);
                p.setPen(Qt::NoPen);
                dots(p, QColor(0x5F, 0xB0, 0x4E),
                    { QPointF(110, 112), QPointF(140, 106), QPointF(100, 96) }, 4);
            } },
        { "black_pepper_pasta",
            [](QPainter &p) {
                background(p, QColor(0xEF, 0xE9, 0xE1));
                plate(p);
                QPen pasta(QColor(0xEB, 0xC9, 0x7A), 5, Qt::SolidLine, Qt::RoundCap);
                p.setPen(pasta);
                p.setBrush(Qt::NoBrush);
                // The radii shrink from 48 by 26 to 18 by 11. A fifth ring would still fit at 8 by
                // 6, but from the sixth on the horizontal radius would be negative.
                for (int ring = 0; ring < 4; ++ring)
                    p.drawEllipse(QPointF(120, 100), 48 - ring * 10, 26 - ring * 5);
                p.setPen(Qt::NoPen);
                slices(p, QColor(0x5A, 0x33, 0x22),
                    { QRectF(96, 90, 26, 9), QRectF(128, 104, 26, 9) }, 20);
                dots(p, QColor(0x22, 0x22, 0x22),
                    { QPointF(106, 108), QPointF(134, 92), QPointF(118, 98), QPointF(146, 110) },
                    2);
            } },
        { "lemon_tea",
            [](QPainter &p) {
                background(p, QColor(0xFF, 0xF8, 0xCC));
                glass(p, QColor(0xE8, 0x9B, 0x2E, 220));
                p.setBrush(QColor(0xF8, 0xE0, 0x3C));
                // Drawn after the glass, the slice overlaps its right edge at x 152 and looks
                // stuck on the rim.
                p.drawEllipse(QPointF(150, 56), 24, 24);
                p.setBrush(QColor(0xFF, 0xF4, 0xA8));
                p.drawEllipse(QPointF(150, 56), 17, 17);
            } },
        { "americano",
            [](QPainter &p) {
                background(p, QColor(0xEC, 0xE3, 0xDA));
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0xFA, 0xFA, 0xF7));
                p.drawEllipse(QPointF(120, 128), 78, 22);
                p.drawRoundedRect(QRectF(78, 60, 84, 70), 22, 22);
                p.setBrush(QColor(0x4A, 0x2C, 0x1D));
                p.drawEllipse(QPointF(120, 66), 38, 10);
                QPen handle(QColor(0xFA, 0xFA, 0xF7), 9);
                p.setPen(handle);
                p.setBrush(Qt::NoBrush);
                // Only outlined, so the background shows through the handle. Its left part falls
                // on the cup, which ends at x 162, and merges with it because the colours are the
                // same.
                p.drawEllipse(QPointF(168, 92), 14, 16);
                p.setPen(Qt::NoPen);
            } },
        { "combo_meal",
            [](QPainter &p) {
                background(p, QColor(0xE4, 0xF4, 0xE4));
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0xB9, 0x7A, 0x4B));
                p.drawRoundedRect(QRectF(24, 56, 192, 100), 14, 14);
                p.setBrush(QColor(0xF7, 0xF7, 0xF2));
                p.drawEllipse(QPointF(66, 106), 36, 28);
                p.drawEllipse(QPointF(134, 110), 32, 24);
                // Same centre as the left dish, whose radii are 36 and 28, so a rim of 12 stays
                // visible around the rice.
                riceMound(p, QPointF(66, 106), 24, 16);
                p.setBrush(QColor(0xE0, 0x9A, 0x3A));
                p.drawRoundedRect(QRectF(116, 102, 36, 16), 6, 6);
                glass(p, QColor(0xE8, 0x9B, 0x2E, 220), 168, 40);
            } },
        { "fried_egg",
            [](QPainter &p) {
                background(p, QColor(0xFF, 0xF1, 0xE0));
                plate(p);
                p.setBrush(Qt::white);
                QPainterPath white;
                white.moveTo(80, 100);
                white.cubicTo(80, 60, 160, 62, 164, 96);
                // The second curve ends where the first began, at (80, 100), so the outline is
                // closed without closeSubpath().
                white.cubicTo(168, 130, 86, 140, 80, 100);
                p.drawPath(white);
                p.setBrush(QColor(0xF9, 0xB2, 0x1B));
                p.drawEllipse(QPointF(122, 98), 18, 17);
            } },
        { "rice",
            [](QPainter &p) {
                background(p, QColor(0xE6, 0xEE, 0xF8));
                bowl(p, QColor(0x3E, 0x6F, 0xB0), QColor(0xFB, 0xF6, 0xE9));
                riceMound(p, QPointF(120, 84), 60, 18);
            } },
    };
    return all;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // mkpath also succeeds when the folder already exists, so a repeated run replaces the pictures
    // in place.
    if (!QDir().mkpath(folder))
        return 1;
    for (const auto &[name, draw] : pictures()) {
        // The format has no transparency, so translucent colours are blended into the background
        // here and the PNG is opaque.
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
        // Ends the painting before the image is read for saving.
        painter.end();
        const QString path = QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png"));
        // The first failure ends the run with exit code 1; pictures already written stay in the
        // folder.
        if (!image.save(path, "PNG"))
            return 1;
    }
    return 0;
}
