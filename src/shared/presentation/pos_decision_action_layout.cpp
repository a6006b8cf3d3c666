#include "shared/presentation/pos_decision_action_layout.h"

#include <array>

namespace quorvale {

PosDecisionActionGeometry layoutPosDecisionActions(qreal width, std::optional<QSizeF> leading,
                                                   std::optional<QSizeF> first,
                                                   std::optional<QSizeF> second,
                                                   std::optional<QSizeF> third,
                                                   qreal breakpoint, qreal spacing)
{
    PosDecisionActionGeometry out;
    std::array<std::optional<QSizeF>, 4> sizes = {leading, first, second, third};
    std::array<std::optional<QRectF> *, 4> targets = {&out.leading, &out.first, &out.second,
                                                     &out.third};

    if (width >= breakpoint) {
        // Greedy lines, each aligned to the end and its views centred in the line's height.
        struct Line {
            QList<int> views;
            qreal width = 0;
            qreal height = 0;
        };
        QList<Line> lines;
        for (int i = 0; i < 4; ++i) {
            if (!sizes[i])
                continue;
            const QSizeF size = *sizes[i];
            if (lines.isEmpty()
                || (!lines.last().views.isEmpty()
                    && lines.last().width + spacing + size.width() > width)) {
                lines.append(Line{});
            }
            Line &line = lines.last();
            line.width += (line.views.isEmpty() ? 0 : spacing) + size.width();
            line.height = qMax(line.height, size.height());
            line.views.append(i);
        }
        qreal y = 0;
        qreal widest = 0;
        for (const Line &line : lines) {
            qreal x = width - line.width;
            for (int i : line.views) {
                const QSizeF size = *sizes[i];
                *targets[i] = QRectF(QPointF(x, y + (line.height - size.height()) / 2), size);
                x += size.width() + spacing;
            }
            y += line.height + spacing;
            widest = qMax(widest, line.width);
        }
        out.size = QSizeF(widest, lines.isEmpty() ? 0 : y - spacing);
        return out;
    }

    out.stacked = true;
    qreal y = 0;
    bool any = false;
    auto next = [&](qreal height) {
        if (any)
            y += spacing;
        any = true;
        const qreal top = y;
        y += height;
        return top;
    };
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
    if (qFuzzyCompare(spacing + 1, m_spacing + 1))
        return;
    m_spacing = spacing;
    emit geometryInputsChanged();
    polish();
}

void PosDecisionActionLayout::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void PosDecisionActionLayout::updatePolish()
{
    auto sizeOf = [](const QPointer<QQuickItem> &item) -> std::optional<QSizeF> {
        if (!item || !item->isVisible())
            return std::nullopt;
        return QSizeF(item->implicitWidth(), item->implicitHeight());
    };
    const auto geometry = layoutPosDecisionActions(width(), sizeOf(m_leading), sizeOf(m_first),
                                                   sizeOf(m_second), sizeOf(m_third),
                                                   m_breakpoint, m_spacing);
    auto place = [](const QPointer<QQuickItem> &item, const std::optional<QRectF> &rect) {
        if (item && rect) {
            item->setPosition(rect->topLeft());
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
    setImplicitSize(row.size.width(), geometry.size.height());
    if (geometry.stacked != m_stacked) {
        m_stacked = geometry.stacked;
        emit stackedChanged();
    }
}

} // namespace quorvale
