/*
 * Arranges dialog buttons, first as plain arithmetic on sizes and then as two Qt Quick items that
 * apply the result. The free functions compute left-to-right rectangles from a width and sizes
 * without touching an item. The items collect the implicit sizes of their visible views in
 * updatePolish(), run those functions, mirror the positions if needed and move the views. Setters,
 * view signals and width changes only call polish(), so several changes before a frame end in one
 * layout pass.
 */
#include "shared/presentation/pos_decision_action_layout.h"

#include <array>

namespace quorvale {

PosEndAlignedRows layoutPosEndAlignedRows(qreal width, const QList<QSizeF> &sizes, qreal spacing)
{
    struct Row {
        QList<qsizetype> views;
        qreal width = 0;
        qreal height = 0;
    };
    QList<Row> rows;
    // Fills rows greedily in order. With width 100, spacing 8 and widths 40, 50 and 30, the first
    // two take 40 + 8 + 50 = 98 and share a row; the third would reach 136 and starts a new one.
    // The isEmpty() test must come first, because last() needs a row to exist.
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const QSizeF size = sizes[i];
        if (rows.isEmpty() || rows.last().width + spacing + size.width() > width)
            rows.append(Row{});
        Row &row = rows.last();
        row.width += (row.views.isEmpty() ? 0 : spacing) + size.width();
        row.height = qMax(row.height, size.height());
        row.views.append(i);
    }
    PosEndAlignedRows out;
    out.rects.resize(sizes.size());
    qreal y = 0;
    for (const Row &row : rows) {
        // The free space goes in front of the row, which aligns it to the end: a row of 98 in a
        // width of 100 starts at x 2. A row wider than the width gets a negative x and sticks out
        // at the start.
        qreal x = width - row.width;
        for (qsizetype i : row.views) {
            const QSizeF size = sizes[i];
            out.rects[i] = QRectF(QPointF(x, y + (row.height - size.height()) / 2), size);
            x += size.width() + spacing;
        }
        y += row.height + spacing;
        out.size.setWidth(qMax(out.size.width(), row.width));
    }
    // The loop adds spacing after each row, the last one too, so one is taken off again. Without
    // rows that would give a negative height, hence the separate 0.
    out.size.setHeight(rows.isEmpty() ? 0 : y - spacing);
    return out;
}

PosDecisionActionGeometry layoutPosDecisionActions(qreal width, std::optional<QSizeF> leading,
                                                   std::optional<QSizeF> first,
                                                   std::optional<QSizeF> second,
                                                   std::optional<QSizeF> third,
                                                   qreal breakpoint, qreal spacing)
{
    PosDecisionActionGeometry out;
    std::array<std::optional<QSizeF>, 4> sizes = {leading, first, second, third};
    // Runs parallel to `sizes`: entry i of one belongs to entry i of the other, so both must keep
    // the same order.
    std::array<std::optional<QRectF> *, 4> targets = {&out.leading, &out.first, &out.second,
                                                     &out.third};

    if (width >= breakpoint) {
        QList<QSizeF> present;
        for (const auto &size : sizes) {
            if (size)
                present.append(*size);
        }
        const PosEndAlignedRows rows = layoutPosEndAlignedRows(width, present, spacing);
        // `next` counts only the present views, since `rows.rects` has no entry for a missing one.
        // With first missing, second takes rects[1] if leading is there.
        qsizetype next = 0;
        for (int i = 0; i < 4; ++i) {
            if (sizes[i])
                *targets[i] = rows.rects[next++];
        }
        out.size = rows.size;
        return out;
    }

    out.stacked = true;
    qreal y = 0;
    bool any = false;
    // Reserves a block of the column and returns its top. Spacing goes in front of a block only if
    // another came before: heights 40 and 48 with spacing 8 get tops 0 and 48, and y ends at 96
    // with nothing to trim.
    auto next = [&](qreal height) {
        if (any)
            y += spacing;
        any = true;
        const qreal top = y;
        y += height;
        return top;
    };
    // The leading button keeps its own width, cut to the available width, while the blocks below
    // are stretched.
    if (leading) {
        const qreal top = next(leading->height());
        out.leading = QRectF(0, top, qMin(leading->width(), width), leading->height());
    }
    if (first) {
        const qreal top = next(first->height());
        out.first = QRectF(0, top, width, first->height());
    }
    if (second || third) {
        const qreal height = qMax(second ? second->height() : 0, third ? third->height() : 0);
        const qreal top = next(height);
        if (second && third) {
            // Halves what is left after the gap: width 408 and spacing 8 give 200 each, with the
            // third view at x 208. If only one of the two is present, it takes the full width
            // instead.
            const qreal half = (width - spacing) / 2;
            out.second = QRectF(0, top, half, height);
            out.third = QRectF(half + spacing, top, half, height);
        } else {
            (second ? out.second : out.third) = QRectF(0, top, width, height);
        }
    }
    out.size = QSizeF(width, y);
    return out;
}

PosDecisionActionLayout::PosDecisionActionLayout(QQuickItem *parent) : QQuickItem(parent) {}

void PosDecisionActionLayout::setView(QPointer<QQuickItem> &slot, QQuickItem *item)
{
    if (slot == item)
        return;
    // Drops every connection from the old view to this layout, so its later size or visibility
    // changes no longer cause a pass here.
    if (slot)
        disconnect(slot, nullptr, this, nullptr);
    slot = item;
    if (item) {
        item->setParentItem(this);
        for (auto signal : {&QQuickItem::implicitWidthChanged, &QQuickItem::implicitHeightChanged,
                            &QQuickItem::visibleChanged}) {
            connect(item, signal, this, &QQuickItem::polish);
        }
    }
    emit viewsChanged();
    polish();
}

void PosDecisionActionLayout::setBreakpoint(qreal breakpoint)
{
    if (qFuzzyCompare(breakpoint, m_breakpoint))
        return;
    m_breakpoint = breakpoint;
    emit geometryInputsChanged();
    polish();
}

void PosDecisionActionLayout::setSpacing(qreal spacing)
{
    // qFuzzyCompare() is relative and hardly tolerates any difference next to 0. Adding 1 to both
    // sides makes it usable for a spacing of 0.
    if (qFuzzyCompare(spacing + 1, m_spacing + 1))
        return;
    m_spacing = spacing;
    emit geometryInputsChanged();
    polish();
}

void PosDecisionActionLayout::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The arrangement depends on the width alone. The height can follow the implicit height set in
    // updatePolish(), so reacting to it would schedule another pass for the layout's own result.
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void PosDecisionActionLayout::updatePolish()
{
    // Reads implicit sizes, not actual ones: place() overwrites the actual size, and reading that
    // back would feed one pass into the next. A hidden view counts as missing and keeps its last
    // geometry.
    auto sizeOf = [](const QPointer<QQuickItem> &item) -> std::optional<QSizeF> {
        if (!item || !item->isVisible())
            return std::nullopt;
        return QSizeF(item->implicitWidth(), item->implicitHeight());
    };
    const auto geometry = layoutPosDecisionActions(width(), sizeOf(m_leading), sizeOf(m_first),
                                                   sizeOf(m_second), sizeOf(m_third),
                                                   m_breakpoint, m_spacing);
    auto place = [this](const QPointer<QQuickItem> &item, const std::optional<QRectF> &rect) {
        if (item && rect) {
            item->setPosition(placed(*rect).topLeft());
            item->setSize(rect->size());
        }
    };
    place(m_leading, geometry.leading);
    place(m_first, geometry.first);
    place(m_second, geometry.second);
    place(m_third, geometry.third);
    // The natural width is one row of every view.
    const auto row = layoutPosDecisionActions(1e9, sizeOf(m_leading), sizeOf(m_first),
                                              sizeOf(m_second), sizeOf(m_third), 0, m_spacing);
    // The implicit width comes from the pass with breakpoint 0 and a huge width, so it does not
    // shrink when the views wrap or stack. The height comes from the arrangement really in use.
    setImplicitSize(row.size.width(), geometry.size.height());
    if (geometry.stacked != m_stacked) {
        m_stacked = geometry.stacked;
        emit stackedChanged();
    }
}

void PosDecisionActionLayout::componentComplete()
{
    QQuickItem::componentComplete();
    m_mirroring.attach(this);
}

// Mirroring changes x only: in a width of 300, a rectangle at x 0 that is 80 wide moves to x 220.
QRectF PosDecisionActionLayout::placed(const QRectF &rect) const
{
    return posMirroredRect(rect, width(), m_mirroring.mirrored());
}

PosActionRow::PosActionRow(QQuickItem *parent) : QQuickItem(parent) {}

void PosActionRow::componentComplete()
{
    QQuickItem::componentComplete();
    m_mirroring.attach(this);
}

void PosActionRow::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(spacing + 1, m_spacing + 1))
        return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

// Children join and leave the layout through this hook, so no registration is needed. The signals
// connected on adding are cut on removal; otherwise a child moved to another parent would still
// trigger passes here.
void PosActionRow::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemChildAddedChange) {
        for (auto signal : {&QQuickItem::implicitWidthChanged, &QQuickItem::implicitHeightChanged,
                            &QQuickItem::visibleChanged}) {
            connect(data.item, signal, this, &QQuickItem::polish);
        }
        polish();
    } else if (change == ItemChildRemovedChange) {
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
}

void PosActionRow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void PosActionRow::updatePolish()
{
    // `shown` and `sizes` grow together, so rects[i] belongs to shown[i] even when hidden children
    // were skipped.
    QList<QQuickItem *> shown;
    QList<QSizeF> sizes;
    for (QQuickItem *child : childItems()) {
        if (!child->isVisible())
            continue;
        shown.append(child);
        sizes.append(QSizeF(child->implicitWidth(), child->implicitHeight()));
    }
    const auto rows = layoutPosEndAlignedRows(width(), sizes, m_spacing);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        shown[i]->setPosition(
            posMirroredRect(rows.rects[i], width(), m_mirroring.mirrored()).topLeft());
        shown[i]->setSize(rows.rects[i].size());
    }
    // A second pass with a practically unlimited width gives the single-row width, as in
    // PosDecisionActionLayout.
    const auto single = layoutPosEndAlignedRows(1e9, sizes, m_spacing);
    setImplicitSize(single.size.width(), rows.size.height());
    if (shown.size() != m_count) {
        m_count = int(shown.size());
        emit countChanged();
    }
}

} // namespace quorvale
