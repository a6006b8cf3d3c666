#include "shared/presentation/pos_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>
#include <map>

namespace quorvale {

namespace {

// Draws on a 24x24 grid with a pen of the icon's colour; `solid` is a brush of the same colour.
struct Canvas {
    QPainter &p;
    QColor color;

    void pen(qreal width = 2) const
    {
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    }
    void solid() const
    {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
    }
    // Cuts lines out of what is drawn already (white details on a filled shape).
    void knockout(qreal width = 2) const
    {
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    }
    void normal() const { p.setCompositionMode(QPainter::CompositionMode_SourceOver); }
    void line(qreal x1, qreal y1, qreal x2, qreal y2) const { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); }
    void polyline(std::initializer_list<QPointF> points) const
    {
        p.drawPolyline(points.begin(), int(points.size()));
    }
    void dot(qreal x, qreal y, qreal r) const
    {
        solid();
        p.drawEllipse(QPointF(x, y), r, r);
    }
    void rect(qreal x, qreal y, qreal w, qreal h, qreal r = 1.5) const
    {
        p.drawRoundedRect(QRectF(x, y, w, h), r, r);
    }
    void circle(qreal x, qreal y, qreal r) const { p.drawEllipse(QPointF(x, y), r, r); }
    void arc(qreal x, qreal y, qreal r, qreal startDeg, qreal spanDeg) const
    {
        p.drawArc(QRectF(x - r, y - r, 2 * r, 2 * r), int(startDeg * 16), int(spanDeg * 16));
    }
};

QPainterPath receiptPath()
{
    QPainterPath path;
    path.moveTo(5, 2.5);
    path.lineTo(19, 2.5);
    path.lineTo(19, 21.5);
    // Torn bottom edge.
    const qreal xs[] = {16.67, 14.33, 12, 9.67, 7.33, 5};
    bool up = true;
    for (qreal x : xs) {
        path.lineTo(x, up ? 19.5 : 21.5);
        up = !up;
    }
    path.closeSubpath();
    return path;
}

QPainterPath cloudPath()
{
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

void eye(const Canvas &c)
{
    QPainterPath path;
    path.moveTo(2, 12);
    path.cubicTo(5, 6.5, 8.5, 5, 12, 5);
    path.cubicTo(15.5, 5, 19, 6.5, 22, 12);
    path.cubicTo(19, 17.5, 15.5, 19, 12, 19);
    path.cubicTo(8.5, 19, 5, 17.5, 2, 12);
    c.pen(1.9);
    c.p.drawPath(path);
    c.circle(12, 12, 3.2);
}

void printer(const Canvas &c)
{
    c.pen(1.8);
    c.polyline({{6.5, 8}, {6.5, 3}, {17.5, 3}, {17.5, 8}});
    c.p.drawRoundedRect(QRectF(2.5, 8, 19, 9), 1.5, 1.5);
    c.p.drawRect(QRectF(6.5, 14, 11, 7));
}

using Painter = std::function<void(const Canvas &)>;

const std::map<QString, Painter> &painters()
{
    static const std::map<QString, Painter> all = {
        {"check", [](const Canvas &c) { c.pen(2.4); c.polyline({{5, 12.5}, {10, 17.5}, {19.5, 7}}); }},
        {"check_circle",
         [](const Canvas &c) {
             c.pen(2);
             c.p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
             c.polyline({{7.5, 12.5}, {10.5, 15.5}, {16.5, 9}});
         }},
        {"close",
         [](const Canvas &c) {
             c.pen(2.2);
             c.line(6, 6, 18, 18);
             c.line(18, 6, 6, 18);
         }},
        {"language",
         [](const Canvas &c) {
             c.pen(1.8);
             c.p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
             c.p.drawEllipse(QPointF(12, 12), 4, 9.5);
             c.line(2.5, 12, 21.5, 12);
             c.line(4, 7.5, 20, 7.5);
             c.line(4, 16.5, 20, 16.5);
         }},
        {"arrow_drop_down",
         [](const Canvas &c) {
             c.solid();
             const QPointF tri[] = {{7, 10}, {17, 10}, {12, 15}};
             c.p.drawPolygon(tri, 3);
         }},
        {"backspace",
         [](const Canvas &c) {
             c.pen(1.9);
             const QPointF shape[] = {{8, 5}, {21, 5}, {21, 19}, {8, 19}, {2, 12}};
             c.p.drawPolygon(shape, 5);
             c.line(11.5, 9, 17, 15);
             c.line(17, 9, 11.5, 15);
         }},
        {"keyboard_capslock",
         [](const Canvas &c) {
             c.pen(2.2);
             c.polyline({{6, 14}, {12, 8}, {18, 14}});
             c.line(6, 18.5, 18, 18.5);
         }},
        {"space_bar", [](const Canvas &c) { c.pen(2.2); c.polyline({{4, 10}, {4, 15}, {20, 15}, {20, 10}}); }},
        {"clear_all",
         [](const Canvas &c) {
             c.pen(2.2);
             c.line(8, 7, 21, 7);
             c.line(5.5, 12, 18.5, 12);
             c.line(3, 17, 16, 17);
         }},
        {"dialpad",
         [](const Canvas &c) {
             for (qreal y : {3.5, 9.5, 15.5})
                 for (qreal x : {6.0, 12.0, 18.0})
                     c.dot(x, y, 1.9);
             c.dot(12, 21, 1.9);
         }},
        {"keyboard",
         [](const Canvas &c) {
             c.pen(1.8);
             c.p.drawRoundedRect(QRectF(2, 5, 20, 14), 2, 2);
             for (qreal y : {8.5, 12.0})
                 for (qreal x : {6.0, 9.5, 13.0, 16.5})
                     c.dot(x + 0.75, y, 1.1);
             c.pen(1.8);
             c.line(8, 15.8, 16, 15.8);
         }},
        {"badge",
         [](const Canvas &c) {
             c.pen(1.8);
             c.p.drawRoundedRect(QRectF(2.5, 7, 19, 14), 2, 2);
             c.p.drawRoundedRect(QRectF(9.5, 3, 5, 6), 1, 1);
             c.p.drawEllipse(QPointF(8.5, 13.2), 2, 2);
             c.line(5.5, 18, 11.5, 18);
             c.line(14, 12.5, 18.5, 12.5);
             c.line(14, 16, 18.5, 16);
         }},
        {"receipt",
         [](const Canvas &c) {
             c.pen(1.8);
             c.p.drawPath(receiptPath());
             c.line(8.5, 8, 15.5, 8);
             c.line(8.5, 11.5, 15.5, 11.5);
             c.line(8.5, 15, 12.5, 15);
         }},
        {"receipt_filled",
         [](const Canvas &c) {
             c.solid();
             c.p.drawPath(receiptPath());
             c.knockout(1.8);
             c.line(8.5, 8, 15.5, 8);
             c.line(8.5, 11.5, 15.5, 11.5);
             c.line(8.5, 15, 12.5, 15);
             c.normal();
         }},
        {"translate",
         [](const Canvas &c) {
             c.pen(1.8);
             // A character-like sign on the left, a Latin A on the right.
             c.line(2.5, 5.5, 12.5, 5.5);
             c.line(7.5, 3, 7.5, 5.5);
             QPainterPath stroke;
             stroke.moveTo(10.5, 5.5);
             stroke.cubicTo(9.5, 10, 6.5, 13, 3, 15);
             c.p.drawPath(stroke);
             c.line(5.5, 9, 11.5, 14);
             c.polyline({{12.5, 21}, {16.75, 10}, {21, 21}});
             c.line(14, 17, 19.5, 17);
         }},
        {"content_paste",
         [](const Canvas &c) {
             c.pen(1.8);
             c.p.drawRoundedRect(QRectF(4.5, 4, 15, 18), 2, 2);
             c.solid();
             c.p.drawRoundedRect(QRectF(8.5, 2, 7, 4.5), 1.2, 1.2);
         }},
        {"warning",
         [](const Canvas &c) {
             c.pen(1.9);
             const QPointF tri[] = {{12, 3}, {22, 20.5}, {2, 20.5}};
             c.p.drawPolygon(tri, 3);
             c.line(12, 9.5, 12, 14.5);
             c.dot(12, 17.4, 1.2);
         }},
        {"info",
         [](const Canvas &c) {
             c.pen(1.9);
             c.p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
             c.line(12, 11, 12, 17);
             c.dot(12, 7.6, 1.2);
         }},
        {"delete",
         [](const Canvas &c) {
             c.pen(1.9);
             c.line(4.5, 6.5, 19.5, 6.5);
             c.polyline({{9.5, 6.5}, {9.5, 3.5}, {14.5, 3.5}, {14.5, 6.5}});
             c.polyline({{6.5, 6.5}, {7.5, 20.5}, {16.5, 20.5}, {17.5, 6.5}});
             c.line(10.5, 10, 10.5, 17);
             c.line(13.5, 10, 13.5, 17);
         }},
        {"payments",
         [](const Canvas &c) {
             c.pen(1.8);
             c.p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 1.5, 1.5);
             c.p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
         }},
        {"credit_card",
         [](const Canvas &c) {
             c.pen(1.8);
             c.p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2, 2);
             c.line(2.5, 9.5, 21.5, 9.5);
             c.line(5.5, 15, 10, 15);
         }},
        {"print", [](const Canvas &c) { printer(c); }},
        {"point_of_sale",
         [](const Canvas &c) {
             c.pen(1.9);
             c.rect(6, 3, 12, 6, 1);          // display
             c.line(12, 9, 12, 11);
             c.rect(3, 11, 18, 10, 2);        // body
             c.solid();
             for (int row = 0; row < 2; ++row)
                 for (int col = 0; col < 3; ++col)
                     c.circle(7.5 + col * 4.5, 14.2 + row * 3.2, 1);
         }},
        {"sync",
         [](const Canvas &c) {
             c.pen(2);
             c.arc(12, 12, 7, 20, 150);
             c.arc(12, 12, 7, 200, 150);
             c.polyline({{5.2, 5.5}, {5.2, 9.6}, {9.3, 9.6}});
             c.polyline({{18.8, 18.5}, {18.8, 14.4}, {14.7, 14.4}});
         }},
        {"cloud_done",
         [](const Canvas &c) {
             c.pen(1.9);
             c.p.drawPath(cloudPath());
             c.polyline({{8.8, 13.2}, {11.2, 15.6}, {15.6, 11.2}});
         }},
        {"cloud_off",
         [](const Canvas &c) {
             c.pen(1.9);
             c.p.drawPath(cloudPath());
             c.line(3, 3, 21, 21);
         }},
        {"desktop",
         [](const Canvas &c) {
             c.pen(1.9);
             c.rect(2.5, 4, 19, 12.5, 1.5);
             c.line(12, 16.5, 12, 20);
             c.line(7.5, 20.5, 16.5, 20.5);
         }},
        {"link_off",
         [](const Canvas &c) {
             c.pen(2);
             c.p.drawRoundedRect(QRectF(2.5, 8, 8.5, 8), 4, 4);
             c.p.drawRoundedRect(QRectF(13, 8, 8.5, 8), 4, 4);
             c.line(3, 3, 21, 21);
         }},
        {"settings",
         [](const Canvas &c) {
             c.pen(1.9);
             c.circle(12, 12, 3);
             c.circle(12, 12, 7);
             for (int i = 0; i < 8; ++i) {
                 const qreal a = i * M_PI / 4;
                 c.line(12 + 7 * std::cos(a), 12 + 7 * std::sin(a), 12 + 9.5 * std::cos(a),
                        12 + 9.5 * std::sin(a));
             }
         }},
        {"login",
         [](const Canvas &c) {
             c.pen(2);
             c.polyline({{13, 3.5}, {19.5, 3.5}, {19.5, 20.5}, {13, 20.5}});
             c.line(3.5, 12, 14.5, 12);
             c.polyline({{10.5, 8}, {14.5, 12}, {10.5, 16}});
         }},
        {"lock",
         [](const Canvas &c) {
             c.pen(2);
             c.rect(4.5, 10.5, 15, 10.5, 2);
             QPainterPath shackle;
             shackle.moveTo(8, 10.5);
             shackle.lineTo(8, 7.5);
             shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
             shackle.lineTo(16, 10.5);
             c.p.drawPath(shackle);
             c.solid();
             c.circle(12, 15.7, 1.5);
         }},
        {"person",
         [](const Canvas &c) {
             c.pen(2);
             c.circle(12, 8, 4);
             QPainterPath body;
             body.moveTo(4.5, 20.5);
             body.cubicTo(4.5, 16, 8, 14, 12, 14);
             body.cubicTo(16, 14, 19.5, 16, 19.5, 20.5);
             c.p.drawPath(body);
         }},
        {"visibility", [](const Canvas &c) { eye(c); }},
        {"visibility_off",
         [](const Canvas &c) {
             eye(c);
             c.pen(2);
             c.line(3.5, 3.5, 20.5, 20.5);
         }},
        {"storefront",
         [](const Canvas &c) {
             c.pen(1.9);
             c.polyline({{3, 9}, {4.5, 3.5}, {19.5, 3.5}, {21, 9}});
             c.line(3, 9, 21, 9);
             c.polyline({{4.5, 11}, {4.5, 20.5}, {19.5, 20.5}, {19.5, 11}});
             c.rect(9.5, 14, 5, 6.5, 0.5);
         }},
        {"admin",
         [](const Canvas &c) {
             c.pen(1.9);
             c.p.drawPath(shieldPath());
             c.circle(12, 10, 2.3);
             QPainterPath body;
             body.moveTo(8, 17);
             body.cubicTo(8.5, 14.8, 10, 14, 12, 14);
             body.cubicTo(14, 14, 15.5, 14.8, 16, 17);
             c.p.drawPath(body);
         }},
        {"pin",
         [](const Canvas &c) {
             c.solid();
             for (int row = 0; row < 3; ++row)
                 for (int col = 0; col < 3; ++col)
                     c.circle(6 + col * 6, 5 + row * 5.5, 1.7);
             c.circle(12, 21.5, 1.7);
         }},
        {"code",
         [](const Canvas &c) {
             c.pen(2);
             c.rect(2.5, 6, 19, 12, 2);
             c.solid();
             for (int i = 0; i < 4; ++i)
                 c.circle(6.5 + i * 3.7, 12, 1.2);
         }},
        {"verified_user",
         [](const Canvas &c) {
             c.pen(1.9);
             c.p.drawPath(shieldPath());
             c.polyline({{8.5, 12}, {11, 14.5}, {15.8, 9.5}});
         }},
        {"error",
         [](const Canvas &c) {
             c.pen(2);
             c.circle(12, 12, 9.5);
             c.line(12, 7, 12, 13);
             c.solid();
             c.circle(12, 16.8, 1.2);
         }},
        {"print_disabled",
         [](const Canvas &c) {
             printer(c);
             // The slash is set off from the printer by a gap that shows what lies beneath.
             c.knockout(4.6);
             c.line(3, 3, 21, 21);
             c.normal();
             c.pen(1.8);
             c.line(3, 3, 21, 21);
         }},
        {"filter_alt",
         [](const Canvas &c) {
             c.pen(1.9);
             c.polyline({{3.5, 4.5}, {20.5, 4.5}, {14, 12.5}, {14, 19.5}, {10, 17.5}, {10, 12.5},
                         {3.5, 4.5}});
         }},
        {"hourglass",
         [](const Canvas &c) {
             c.pen(1.8);
             c.line(5.5, 2.5, 18.5, 2.5);
             c.line(5.5, 21.5, 18.5, 21.5);
             c.polyline({{7, 2.5}, {7, 7}, {12, 12}, {7, 17}, {7, 21.5}});
             c.polyline({{17, 2.5}, {17, 7}, {12, 12}, {17, 17}, {17, 21.5}});
             c.solid();
             const QPointF sand[] = {{9, 19.5}, {15, 19.5}, {12, 16.5}};
             c.p.drawPolygon(sand, 3);
         }},
    };
    return all;
}

} // namespace

PosIcon::PosIcon(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(m_size, m_size);
}

const QStringList &PosIcon::names()
{
    static const QStringList list = [] {
        QStringList out;
        for (const auto &[name, draw] : painters())
            out.append(name);
        return out;
    }();
    return list;
}

void PosIcon::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    if (!name.isEmpty() && !painters().contains(name))
        qWarning().noquote() << "PosIcon has no icon named" << name;
    emit nameChanged();
    update();
}

void PosIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void PosIcon::setSize(qreal size)
{
    if (qFuzzyCompare(size, m_size))
        return;
    m_size = size;
    setImplicitSize(size, size);
    emit sizeChanged();
}

void PosIcon::paint(QPainter *painter)
{
    const auto it = painters().find(m_name);
    if (it == painters().end())
        return;
    const qreal side = qMin(width(), height());
    if (side <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate((width() - side) / 2, (height() - side) / 2);
    painter->scale(side / 24.0, side / 24.0);
    it->second(Canvas{*painter, m_color});
    painter->restore();
}

} // namespace quorvale
