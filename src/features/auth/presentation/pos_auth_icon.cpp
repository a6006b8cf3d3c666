/*
 * Draws named line icons from a static table that maps each name to a drawing function. paint()
 * looks up the name, fits a 24-unit grid into the largest centred square of the item and passes
 * the function a Pen with painter and colour. Each function picks stroke or fill before its
 * shapes, because that choice is painter state and holds until the next one. A new name or colour
 * asks for a repaint, while a new size changes the implicit size.
 */
#include "features/auth/presentation/pos_auth_icon.h"

#include "shared/presentation/pos_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <map>

namespace quorvale {

namespace {

// Holds the painter by reference, so it must not outlive the paint() call that made it. The const
// methods still change the painter's state.
struct Pen {
    QPainter &p;
    QColor color;

    void stroke(qreal width = 2) const
    {
        // The width is in grid units and scales with the icon: 2 becomes 4 pixels on a 48-pixel
        // item. Clearing the brush matters after fill(), or outlines would be filled too.
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    }
    void fill() const
    {
        // Without a pen a dot keeps its exact radius; an outline would add half its width.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
    }
    void line(qreal x1, qreal y1, qreal x2, qreal y2) const
    {
        p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    void lines(std::initializer_list<QPointF> points) const
    {
        p.drawPolyline(points.begin(), int(points.size()));
    }
    void rect(qreal x, qreal y, qreal w, qreal h, qreal r = 1.5) const
    {
        p.drawRoundedRect(QRectF(x, y, w, h), r, r);
    }
    void circle(qreal x, qreal y, qreal r) const { p.drawEllipse(QPointF(x, y), r, r); }
    void arc(qreal x, qreal y, qreal r, qreal startDeg, qreal spanDeg) const
    {
        // Qt counts arcs in sixteenths of a degree, from three o'clock and counterclockwise, so 20
        // degrees are passed as 320.
        p.drawArc(QRectF(x - r, y - r, 2 * r, 2 * r), int(startDeg * 16), int(spanDeg * 16));
    }
};

QPainterPath cloudPath()
{
    // Runs clockwise from the lower left. Closing the path draws the flat base from (18, 19) back
    // to (7, 19).
    QPainterPath path;
    path.moveTo(7, 19);
    path.cubicTo(3.5, 19, 2, 16.5, 2.5, 14.5);
    path.cubicTo(3, 12.5, 4.8, 11.2, 6.6, 11.3);
    path.cubicTo(7.3, 7.6, 10, 5.5, 13, 5.5);
    path.cubicTo(16.6, 5.5, 19, 8.2, 19.2, 11.3);
    path.cubicTo(21.2, 11.6, 22.4, 13.3, 22, 15.5);
    path.cubicTo(21.6, 17.6, 20, 19, 18, 19);
    path.closeSubpath();
    return path;
}

QPainterPath shieldPath()
{
    // Mirrored about x = 12; closing the path draws the upper left edge from (4, 5.5) to the tip.
    QPainterPath path;
    path.moveTo(12, 2.5);
    path.lineTo(20, 5.5);
    path.lineTo(20, 11);
    path.cubicTo(20, 16, 16.5, 19.8, 12, 21.5);
    path.cubicTo(7.5, 19.8, 4, 16, 4, 11);
    path.lineTo(4, 5.5);
    path.closeSubpath();
    return path;
}

// Shared by both visibility icons. It sets its own stroke, so a caller that wants another width
// must set it afterwards.
void eye(const Pen &c)
{
    QPainterPath path;
    path.moveTo(2, 12);
    path.cubicTo(5, 6.5, 8.5, 5, 12, 5);
    path.cubicTo(15.5, 5, 19, 6.5, 22, 12);
    path.cubicTo(19, 17.5, 15.5, 19, 12, 19);
    path.cubicTo(8.5, 19, 5, 17.5, 2, 12);
    c.stroke(1.9);
    c.p.drawPath(path);
    c.circle(12, 12, 3.2);
}

using Painter = std::function<void(const Pen &)>;

const std::map<QString, Painter> &painters()
{
    // Built once, on the first call. The map keeps its keys sorted, which also fixes the order of
    // names().
    static const std::map<QString, Painter> all = {
        {"point_of_sale",
         [](const Pen &c) {
             c.stroke(1.9);
             c.rect(6, 3, 12, 6, 1);          // display
             c.line(12, 9, 12, 11);
             c.rect(3, 11, 18, 10, 2);        // body
             c.fill();
             // Six keys in two rows, the last at (16.5, 17.4), inside the body.
             for (int row = 0; row < 2; ++row)
                 for (int col = 0; col < 3; ++col)
                     c.circle(7.5 + col * 4.5, 14.2 + row * 3.2, 1);
         }},
        {"sync",
         [](const Pen &c) {
             c.stroke(2);
             // The arcs cover 20 to 170 and 200 to 350 degrees, which leaves two gaps of 30
             // degrees for the arrow corners.
             c.arc(12, 12, 7, 20, 150);
             c.arc(12, 12, 7, 200, 150);
             c.lines({{5.2, 5.5}, {5.2, 9.6}, {9.3, 9.6}});
             c.lines({{18.8, 18.5}, {18.8, 14.4}, {14.7, 14.4}});
         }},
        {"cloud_done",
         [](const Pen &c) {
             c.stroke(1.9);
             c.p.drawPath(cloudPath());
             c.lines({{8.8, 13.2}, {11.2, 15.6}, {15.6, 11.2}});
         }},
        {"cloud_off",
         [](const Pen &c) {
             c.stroke(1.9);
             c.p.drawPath(cloudPath());
             c.line(3, 3, 21, 21);
         }},
        {"desktop",
         [](const Pen &c) {
             c.stroke(1.9);
             c.rect(2.5, 4, 19, 12.5, 1.5);
             c.line(12, 16.5, 12, 20);
             c.line(7.5, 20.5, 16.5, 20.5);
         }},
        {"link_off",
         [](const Pen &c) {
             c.stroke(2);
             // A radius of 4 is half the height of 8, so the ends become half circles.
             c.p.drawRoundedRect(QRectF(2.5, 8, 8.5, 8), 4, 4);
             c.p.drawRoundedRect(QRectF(13, 8, 8.5, 8), 4, 4);
             c.line(3, 3, 21, 21);
         }},
        {"settings",
         [](const Pen &c) {
             c.stroke(1.9);
             c.circle(12, 12, 3);
             c.circle(12, 12, 7);
             for (int i = 0; i < 8; ++i) {
                 // Eight teeth, 45 degrees apart, run from the outer ring at radius 7 to 9.5. For
                 // i = 1 the tooth goes from about (16.95, 16.95) to (18.72, 18.72).
                 const qreal a = i * M_PI / 4;
                 c.line(12 + 7 * std::cos(a), 12 + 7 * std::sin(a), 12 + 9.5 * std::cos(a),
                        12 + 9.5 * std::sin(a));
             }
         }},
        {"login",
         [](const Pen &c) {
             c.stroke(2);
             c.lines({{13, 3.5}, {19.5, 3.5}, {19.5, 20.5}, {13, 20.5}});
             c.line(3.5, 12, 14.5, 12);
             c.lines({{10.5, 8}, {14.5, 12}, {10.5, 16}});
         }},
        {"lock",
         [](const Pen &c) {
             c.stroke(2);
             c.rect(4.5, 10.5, 15, 10.5, 2);
             QPainterPath shackle;
             shackle.moveTo(8, 10.5);
             shackle.lineTo(8, 7.5);
             // Starts at 180 degrees, exactly where the line ended at (8, 7.5), and sweeps
             // clockwise over the top to (16, 7.5). A positive sweep would bend the shackle
             // downwards.
             shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
             shackle.lineTo(16, 10.5);
             c.p.drawPath(shackle);
             c.fill();
             c.circle(12, 15.7, 1.5);
         }},
        {"person",
         [](const Pen &c) {
             c.stroke(2);
             c.circle(12, 8, 4);
             QPainterPath body;
             body.moveTo(4.5, 20.5);
             body.cubicTo(4.5, 16, 8, 14, 12, 14);
             body.cubicTo(16, 14, 19.5, 16, 19.5, 20.5);
             c.p.drawPath(body);
         }},
        {"visibility", [](const Pen &c) { eye(c); }},
        {"visibility_off",
         [](const Pen &c) {
             eye(c);
             c.stroke(2);
             c.line(3.5, 3.5, 20.5, 20.5);
         }},
        {"storefront",
         [](const Pen &c) {
             c.stroke(1.9);
             c.lines({{3, 9}, {4.5, 3.5}, {19.5, 3.5}, {21, 9}});
             c.line(3, 9, 21, 9);
             c.lines({{4.5, 11}, {4.5, 20.5}, {19.5, 20.5}, {19.5, 11}});
             c.rect(9.5, 14, 5, 6.5, 0.5);
         }},
        {"admin",
         [](const Pen &c) {
             c.stroke(1.9);
             c.p.drawPath(shieldPath());
             c.circle(12, 10, 2.3);
             QPainterPath body;
             body.moveTo(8, 17);
             body.cubicTo(8.5, 14.8, 10, 14, 12, 14);
             body.cubicTo(14, 14, 15.5, 14.8, 16, 17);
             c.p.drawPath(body);
         }},
        {"pin",
         [](const Pen &c) {
             c.fill();
             for (int row = 0; row < 3; ++row)
                 for (int col = 0; col < 3; ++col)
                     c.circle(6 + col * 6, 5 + row * 5.5, 1.7);
             // Continues the row spacing, 5 + 3 * 5.5 = 21.5, with the middle column only.
             c.circle(12, 21.5, 1.7);
         }},
        {"code",
         [](const Pen &c) {
             c.stroke(2);
             c.rect(2.5, 6, 19, 12, 2);
             c.fill();
             // The dots sit at x = 6.5, 10.2, 13.9 and 17.6, nearly centred in the frame.
             for (int i = 0; i < 4; ++i)
                 c.circle(6.5 + i * 3.7, 12, 1.2);
         }},
        {"verified_user",
         [](const Pen &c) {
             c.stroke(1.9);
             c.p.drawPath(shieldPath());
             c.lines({{8.5, 12}, {11, 14.5}, {15.8, 9.5}});
         }},
        {"error",
         [](const Pen &c) {
             c.stroke(2);
             c.circle(12, 12, 9.5);
             c.line(12, 7, 12, 13);
             c.fill();
             c.circle(12, 16.8, 1.2);
         }},
    };
    return all;
}

} // namespace

PosAuthIcon::PosAuthIcon(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // setSize() would return early for the default value, so the implicit size has to be set here.
    setImplicitSize(m_size, m_size);
}

const QStringList &PosAuthIcon::names()
{
    static const QStringList list = [] {
        QStringList out;
        for (const auto &[name, draw] : painters())
            out.append(name);
        return out;
    }();
    return list;
}

void PosAuthIcon::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    // An unknown name is still stored and announced; the warning is its only trace besides the
    // blank icon. An empty name is a valid way to show nothing.
    if (!name.isEmpty() && !painters().contains(name))
        qWarning().noquote() << "PosAuthIcon has no icon named" << name;
    emit nameChanged();
    update();
}

void PosAuthIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void PosAuthIcon::setSize(qreal size)
{
    if (qFuzzyCompare(size, m_size))
        return;
    m_size = size;
    // Explicit width and height still win over this, and paint() follows the real item size, not
    // m_size.
    setImplicitSize(size, size);
    emit sizeChanged();
}

void PosAuthIcon::paint(QPainter *painter)
{
    const auto it = painters().find(m_name);
    const qreal side = qMin(width(), height());
    if (it == painters().end() || side <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Moves before scaling, so the offset is in item pixels. In a 48 by 30 item the side is 30,
    // the offset (9, 0) and the scale 1.25, which puts grid point (12, 12) at the centre (24, 15).
    painter->translate((width() - side) / 2, (height() - side) / 2);
    painter->scale(side / 24.0, side / 24.0);
    it->second(Pen{*painter, m_color});
    painter->restore();
}

QString posKitIconOr(const QString &name, const QString &fallback)
{
    // The fallback is returned unchecked, so the caller must pass a name that the kit draws.
    return PosIcon::names().contains(name) ? name : fallback;
}

} // namespace quorvale
