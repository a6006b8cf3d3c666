/*
 * Paints a named icon in one colour, as a glyph of the icon font or as a path drawn in code. A
 * name is looked up among the drawings first, then mapped through the aliases and searched in the
 * codepoint table. These tables and the font family are built on first use and shared by all
 * icons. The setters store a value, notify and request a repaint; paint() resolves the name anew
 * each time and flips directional icons when the layout is mirrored.
 */
#include "shared/presentation/pos_icon.h"
#include "core/pos_logging.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <functional>

namespace quorvale {

namespace {

struct Codepoint {
    const char *name;
    // One UTF-16 unit, so a codepoint above 0xFFFF does not fit; paint() relies on this when it
    // makes a single QChar of it.
    char16_t value;
};

const Codepoint kCodepoints[] = {
#include "pos_icon_codepoints.inc"
};

// Built once, on the first lookup. If a name occurs twice in the list, the later entry wins,
// because insert() replaces the value.
const QHash<QString, char16_t> &codepoints()
{
    static const QHash<QString, char16_t> table = [] {
        QHash<QString, char16_t> out;
        out.reserve(int(std::size(kCodepoints)));
        for (const Codepoint &entry : kCodepoints)
            out.insert(QString::fromLatin1(entry.name), entry.value);
        return out;
    }();
    return table;
}

// The terminal's own names for icons of the font.
const QHash<QString, QString> &aliases()
{
    // Applied once, with no chains, and only for the font lookup. So "receipt_filled" gives the
    // font's "receipt" glyph, while "receipt" itself is found among the drawings before the font
    // is asked.
    static const QHash<QString, QString> table {
        { QStringLiteral("admin"), QStringLiteral("admin_panel_settings") },
        { QStringLiteral("desktop"), QStringLiteral("desktop_windows") },
        { QStringLiteral("hourglass"), QStringLiteral("hourglass_top") },
        { QStringLiteral("receipt_filled"), QStringLiteral("receipt") },
    };
    return table;
}

// Icons the font has only in another style, drawn on a 24-unit grid.
using Drawing = std::function<void(QPainter &, const QColor &)>;
const QHash<QString, Drawing> &drawings()
{
    static const QHash<QString, Drawing> table {
        { QStringLiteral("receipt"),
            [](QPainter &p, const QColor &color) {
                // The pen width is in grid units and scales with the icon: 1.8 becomes 3.6 pixels
                // at a side of 48.
                p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.setBrush(Qt::NoBrush);
                QPainterPath paper;
                paper.moveTo(5, 2.5);
                paper.lineTo(19, 2.5);
                paper.lineTo(19, 21.5);
                // Torn bottom edge.
                bool up = true;
                // Goes from the right corner to the left in six steps of about 14 / 6 = 2.33,
                // alternating between y 19.5 and 21.5. The even number of steps ends at (5, 21.5),
                // level with the start, and closing the path then draws the left edge.
                for (qreal x : { 16.67, 14.33, 12.0, 9.67, 7.33, 5.0 }) {
                    paper.lineTo(x, up ? 19.5 : 21.5);
                    up = !up;
                }
                paper.closeSubpath();
                p.drawPath(paper);
                p.drawLine(QPointF(8.5, 8), QPointF(15.5, 8));
                p.drawLine(QPointF(8.5, 11.5), QPointF(15.5, 11.5));
                p.drawLine(QPointF(8.5, 15), QPointF(12.5, 15));
            } },
    };
    return table;
}

std::optional<char16_t> glyphOf(const QString &name)
{
    const auto &table = codepoints();
    auto it = table.constFind(aliases().value(name, name));
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace

PosIcon::PosIcon(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(m_size, m_size);
}

QString PosIcon::fontFamily()
{
    // The static keeps a failed load as well: the family list is then empty, the warning is logged
    // once, and later calls return an empty name without trying again.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            qCWarning(lcPosUi, "PosIcon cannot load its icon font");
        return families.value(0);
    }();
    return family;
}

bool PosIcon::exists(const QString &name)
{
    return drawings().contains(name) || glyphOf(name).has_value();
}

// Compares the name as given, without resolving aliases, so an alias of a directional icon would
// need an entry of its own.
bool PosIcon::isDirectional(const QString &name)
{
    static const QSet<QString> directional {
        QStringLiteral("arrow_back"), QStringLiteral("arrow_forward"),
        QStringLiteral("arrow_back_ios"), QStringLiteral("arrow_forward_ios"),
        QStringLiteral("backspace"), QStringLiteral("chevron_left"),
        QStringLiteral("chevron_right"), QStringLiteral("clear_all"),
        QStringLiteral("keyboard_backspace"), QStringLiteral("keyboard_return"),
        QStringLiteral("login"), QStringLiteral("logout"), QStringLiteral("send"),
        QStringLiteral("undo"), QStringLiteral("redo"), QStringLiteral("open_in_new"),
        QStringLiteral("subdirectory_arrow_left"), QStringLiteral("subdirectory_arrow_right"),
    };
    return directional.contains(name);
}

void PosIcon::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    // An unknown name is only reported. It is still stored and announced, and paint() then draws
    // nothing.
    if (!name.isEmpty() && !exists(name))
        qCWarning(lcPosUi).noquote() << "PosIcon has no icon named" << name;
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
    // Changes only the implicit size. The drawing follows the item's real width and height, so an
    // explicit size set from outside prevails.
    setImplicitSize(size, size);
    emit sizeChanged();
    update();
}

void PosIcon::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    m_mirroring.attach(this);
}

void PosIcon::paint(QPainter *painter)
{
    const qreal side = qMin(width(), height());
    if (side <= 0 || m_name.isEmpty())
        return;
    const auto drawn = drawings().constFind(m_name);
    const std::optional<char16_t> glyph
        = drawn == drawings().constEnd() ? glyphOf(m_name) : std::nullopt;
    if (drawn == drawings().constEnd() && !glyph)
        return;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // Centres the square in the item: at 40 by 24 the side is 24 and the origin moves to (8, 0).
    // What follows draws in coordinates from 0 to side.
    painter->translate((width() - side) / 2, (height() - side) / 2);
    if (m_mirroring.mirrored() && isDirectional(m_name)) {
        // Together these map x to side - x, so with a side of 24 the point 5 lands on 19. Without
        // the shift, the flipped icon would lie to the left of its square.
        painter->translate(side, 0);
        painter->scale(-1, 1);
    }
    if (glyph) {
        QFont font(fontFamily());
        // A pixel size must be above 0, and a side below half a pixel would round to 0.
        font.setPixelSize(qMax(1, qRound(side)));
        // A missing glyph draws nothing rather than a box from another font.
        font.setStyleStrategy(QFont::NoFontMerging);
        painter->setFont(font);
        painter->setPen(m_color);
        painter->drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QString(QChar(*glyph)));
    } else {
        // Maps the 24-unit grid to the square, so the drawings need not know the item's size.
        painter->scale(side / 24.0, side / 24.0);
        (*drawn)(*painter, m_color);
    }
    painter->restore();
}

} // namespace quorvale
