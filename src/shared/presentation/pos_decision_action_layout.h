#pragma once

#include "shared/presentation/pos_layout_mirroring.h"

#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace quorvale {

// Rows that wrap, each aligned to the end, its views centred in the row's height; `spacing`
// between views and between rows. A view wider than the width gets a row of its own.
// A rectangle laid out left to right, placed in a row of `width` that runs right to left when
// `mirrored`.
inline QRectF posMirroredRect(const QRectF &rect, qreal width, bool mirrored)
{
    return mirrored ? QRectF(width - rect.x() - rect.width(), rect.y(), rect.width(), rect.height())
                    : rect;
}

struct PosEndAlignedRows {
    QList<QRectF> rects; // one per size, in order
    QSizeF size{0, 0};   // width of the widest row, height of all rows
};
PosEndAlignedRows layoutPosEndAlignedRows(qreal width, const QList<QSizeF> &sizes, qreal spacing);

// Where the decision buttons of a dialog go for a width. Wide (at least the breakpoint): one
// wrapping row aligned to the end, in the order leading, first, second, third. Narrow: a column,
// the leading button at the start, the first view across the width, then the second and third
// side by side in equal halves, both as tall as the taller one. A missing view takes no place.
struct PosDecisionActionGeometry {
    bool stacked = false;
    std::optional<QRectF> leading;
    std::optional<QRectF> first;
    std::optional<QRectF> second;
    std::optional<QRectF> third;
    QSizeF size{0, 0};

    bool operator==(const PosDecisionActionGeometry &) const = default;
};

PosDecisionActionGeometry layoutPosDecisionActions(qreal width, std::optional<QSizeF> leading,
                                                   std::optional<QSizeF> first,
                                                   std::optional<QSizeF> second,
                                                   std::optional<QSizeF> third,
                                                   qreal breakpoint, qreal spacing);

// Arranges up to four decision buttons of a dialog for wide and narrow screens. The buttons are
// given as items; the layout becomes their parent and sizes them.
class PosDecisionActionLayout : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *leading READ leading WRITE setLeading NOTIFY viewsChanged)
    Q_PROPERTY(QQuickItem *first READ first WRITE setFirst NOTIFY viewsChanged)
    Q_PROPERTY(QQuickItem *second READ second WRITE setSecond NOTIFY viewsChanged)
    Q_PROPERTY(QQuickItem *third READ third WRITE setThird NOTIFY viewsChanged)
    Q_PROPERTY(qreal breakpoint READ breakpoint WRITE setBreakpoint NOTIFY geometryInputsChanged)
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY geometryInputsChanged)
    Q_PROPERTY(bool stacked READ stacked NOTIFY stackedChanged)
public:
    explicit PosDecisionActionLayout(QQuickItem *parent = nullptr);

    QQuickItem *leading() const { return m_leading; }
    void setLeading(QQuickItem *item) { setView(m_leading, item); }
    QQuickItem *first() const { return m_first; }
    void setFirst(QQuickItem *item) { setView(m_first, item); }
    QQuickItem *second() const { return m_second; }
    void setSecond(QQuickItem *item) { setView(m_second, item); }
    QQuickItem *third() const { return m_third; }
    void setThird(QQuickItem *item) { setView(m_third, item); }
    qreal breakpoint() const { return m_breakpoint; }
    void setBreakpoint(qreal breakpoint);
    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    bool stacked() const { return m_stacked; }

signals:
    void viewsChanged();
    void geometryInputsChanged();
    void stackedChanged();

protected:
    void componentComplete() override;
    void updatePolish() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QRectF placed(const QRectF &rect) const;
    void setView(QPointer<QQuickItem> &slot, QQuickItem *item);

    QPointer<QQuickItem> m_leading;
    QPointer<QQuickItem> m_first;
    QPointer<QQuickItem> m_second;
    QPointer<QQuickItem> m_third;
    qreal m_breakpoint = 720;
    qreal m_spacing = 8;
    bool m_stacked = false;
    // Right to left, the views stand in mirrored places.
    PosLayoutMirroring m_mirroring { [this] { polish(); } };
};

// The action bar of a dialog: its visible children at their implicit size in rows aligned to the
// end; buttons that do not fit side by side stand one above the other. Without visible children
// it is 0 high. (Keep the row itself visible: a hidden row hides its children too, and would
// count none.)
class PosActionRow : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit PosActionRow(QQuickItem *parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    // Visible children.
    int count() const { return m_count; }

signals:
    void spacingChanged();
    void countChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void updatePolish() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    qreal m_spacing = 8;
    int m_count = 0;
    PosLayoutMirroring m_mirroring { [this] { polish(); } };
};

} // namespace quorvale
