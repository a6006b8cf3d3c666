/*
 * Keeps the snack bar off the items marked to stay clear. Enabled marks register in one list
 * shared by all windows; areasIn() reduces it to the rectangles visible in one window, and place()
 * computes a frame from them without touching any item. PosSnackBarPlacement reruns both on every
 * frame of its window and signals only when the result differs. All rectangles are in scene
 * coordinates.
 */
#include "shared/presentation/pos_snack_bar_placement.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace quorvale {

namespace {

// Every attached object that asks for an area, whatever its window.
QList<PosKeepClearAttached *> &keepClearMarks()
{
    // Holds plain pointers: the destructor removes its object, and setEnabled() appends only on a
    // change to true, so no object is listed twice.
    static QList<PosKeepClearAttached *> marks;
    return marks;
}

// Rectangles that merely share an edge do not intersect, so a bar touching an area counts as clear
// of it.
bool coversAny(const QRectF &frame, const QList<QRectF> &areas)
{
    return std::any_of(areas.cbegin(), areas.cend(),
                       [&](const QRectF &area) { return area.intersects(frame); });
}

} // namespace

PosSnackBarFrame PosSnackBarFrame::place(const QSizeF &window, qreal height,
                                         const QList<QRectF> &keepClear)
{
    const qreal roomWidth = std::max<qreal>(0, window.width() - 2 * sideMargin);
    // In a window of 1000 by 800, a bar 48 high gets width 560, x 220 and y 736.
    const qreal footTop = window.height() - footMargin - height;
    PosSnackBarFrame frame;
    frame.width = std::min(maximumWidth, roomWidth);
    frame.x = (window.width() - frame.width) / 2;
    frame.y = footTop;
    auto rect = [&](const PosSnackBarFrame &f) { return QRectF(f.x, f.y, f.width, height); };
    if (!coversAny(rect(frame), keepClear))
        return frame;

    // The stretches of the foot that no area reaches into, widest first.
    QList<std::pair<qreal, qreal>> taken;
    const QRectF foot(0, footTop, window.width(), height);
    for (const QRectF &area : keepClear) {
        if (area.intersects(foot))
            taken.append({area.left(), area.right()});
    }
    std::sort(taken.begin(), taken.end());
    qreal widestStart = 0;
    qreal widest = 0;
    qreal start = 0;
    for (const auto &[left, right] : std::as_const(taken)) {
        if (left - start > widest) {
            widest = left - start;
            widestStart = start;
        }
        // Keeps the furthest right edge seen, since areas may overlap: after 100 to 500, an area
        // from 200 to 300 leaves `start` at 500.
        start = std::max(start, right);
    }
    if (window.width() - start > widest) {
        widest = window.width() - start;
        widestStart = start;
    }
    // The margin is taken off both ends, so a stretch must be at least 312 wide. With the foot
    // taken from 700 to 1000 in a window 1000 wide, the stretch 0 to 700 leaves 676 usable, giving
    // width 560 at x 70.
    const qreal usable = widest - 2 * sideMargin;
    if (usable >= minimumWidth) {
        frame.width = std::min(maximumWidth, usable);
        frame.x = widestStart + (widest - frame.width) / 2;
        return frame;
    }

    // No room beside them: just above what it would cover, until nothing is covered.
    for (qsizetype round = 0; round <= keepClear.size(); ++round) {
        // Rising above one area may run into another, hence the rounds. With a bar 48 high at y
        // 736, an area from 700 to 800 lifts it to 644; a second from 600 to 680 then lifts it to
        // 544. A round that hits nothing leaves `top` unchanged and ends the loop.
        qreal top = frame.y;
        for (const QRectF &area : keepClear) {
            if (area.intersects(rect(frame)))
                top = std::min(top, area.top() - gap - height);
        }
        if (top >= frame.y)
            break;
        frame.y = top;
    }
    // Holding the bar inside the window can push it back over an area, so the cover test has to
    // follow this step.
    frame.y = std::max(frame.y, sideMargin);
    frame.waits = coversAny(rect(frame), keepClear);
    return frame;
}

PosKeepClearAttached::PosKeepClearAttached(QObject *object)
    : QObject(object), m_item(qobject_cast<QQuickItem *>(object))
{
    if (!m_item)
        qWarning("PosKeepClear only applies to items");
}

PosKeepClearAttached::~PosKeepClearAttached()
{
    keepClearMarks().removeAll(this);
}

void PosKeepClearAttached::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        keepClearMarks().append(this);
    else
        keepClearMarks().removeAll(this);
    emit enabledChanged();
}

QList<QRectF> PosKeepClearAttached::areasIn(const QQuickWindow *window)
{
    QList<QRectF> areas;
    if (!window)
        return areas;
    const QRectF windowRect(QPointF(0, 0), window->size());
    for (const PosKeepClearAttached *mark : std::as_const(keepClearMarks())) {
        const QQuickItem *item = mark->m_item;
        // Marks of other windows are sorted out here. isVisible() is also false when an ancestor
        // is hidden.
        if (!item || item->window() != window || !item->isVisible() || item->opacity() <= 0)
            continue;
        QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                           .intersected(windowRect);
        // An item scrolled wholly outside a clipping ancestor ends up empty and asks for no area.
        for (const QQuickItem *up = item->parentItem(); up && !shown.isEmpty();
             up = up->parentItem()) {
            if (up->clip())
                shown = shown.intersected(
                    up->mapRectToScene(QRectF(0, 0, up->width(), up->height())));
        }
        if (!shown.isEmpty())
            areas.append(shown);
    }
    return areas;
}

PosSnackBarPlacement::PosSnackBarPlacement(QObject *parent) : QObject(parent) {}

void PosSnackBarPlacement::setArea(QQuickItem *area)
{
    if (area == m_area)
        return;
    // Without this, the old area changing windows would still call follow().
    if (m_area)
        m_area->disconnect(this);
    m_area = area;
    if (m_area)
        connect(m_area, &QQuickItem::windowChanged, this, &PosSnackBarPlacement::follow);
    emit areaChanged();
    follow();
}

void PosSnackBarPlacement::setBarHeight(qreal height)
{
    if (qFuzzyCompare(height, m_barHeight))
        return;
    m_barHeight = height;
    emit barHeightChanged();
    update();
}

void PosSnackBarPlacement::follow()
{
    QQuickWindow *window = m_area ? m_area->window() : nullptr;
    if (window != m_window) {
        if (m_window)
            m_window->disconnect(this);
        m_window = window;
        // Each frame: a scrolled workspace moves the areas without any signal of their own.
        if (m_window)
            connect(m_window, &QQuickWindow::afterAnimating, this, &PosSnackBarPlacement::update);
    }
    // Gives a new area its place without waiting for the next frame. With no window, update()
    // returns and the last frame stays as it was.
    update();
}

void PosSnackBarPlacement::update()
{
    if (!m_window)
        return;
    const PosSnackBarFrame next = PosSnackBarFrame::place(
        m_window->size(), m_barHeight, PosKeepClearAttached::areasIn(m_window));
    // Keeps QML bindings from being evaluated again on each rendered frame while nothing moves.
    if (next == m_frame)
        return;
    m_frame = next;
    emit frameChanged();
}

} // namespace quorvale
