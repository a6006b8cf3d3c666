#include "shared/presentation/pos_icon.h"

#include <QPainter>
#include <QPainterPath>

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
        {"print",
         [](const Canvas &c) {
             c.pen(1.8);
             c.polyline({{6.5, 8}, {6.5, 3}, {17.5, 3}, {17.5, 8}});
             c.p.drawRoundedRect(QRectF(2.5, 8, 19, 9), 1.5, 1.5);
             c.p.drawRect(QRectF(6.5, 14, 11, 7));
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
