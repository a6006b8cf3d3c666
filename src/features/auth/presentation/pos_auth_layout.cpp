/*
 * Works out the sign-in frame's geometry from screen and available sizes, and the width of a side
 * fact's value. Each layout setter goes through assign(), which stores the input and recomputes
 * the whole geometry.
 */
#include "features/auth/presentation/pos_auth_layout.h"

#include <QFontMetricsF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace quorvale {

PosAuthShellGeometry posAuthShellGeometry(qreal screenWidth, qreal screenHeight,
                                          qreal availableWidth, qreal availableHeight)
{
    // With 1024 by 768 for both sizes, the margin is 12, the content 1000 wide, the card 768 - 24
    // - 52 = 692 high and the side pane 330 wide.
    PosAuthShellGeometry g;
    g.margin = screenWidth >= 1120 && screenHeight >= 760 ? 20 : 12;
    g.contentWidth = std::clamp<qreal>(availableWidth - 2 * g.margin, 0, 1220);
    const qreal aboveCard = PosAuthShellLayout::topBarHeightPx + PosAuthShellLayout::topBarGapPx;
    g.cardHeight = std::clamp<qreal>(availableHeight - 2 * g.margin - aboveCard, 0, 760);
    g.twoPane = screenWidth >= 780 && screenHeight >= 520;
    if (g.twoPane) {
        const qreal share = screenWidth >= 1080 ? std::min<qreal>(g.contentWidth * 0.38, 410)
                                                : g.contentWidth * 0.33;
        g.sidePaneWidth = std::clamp<qreal>(share, 230, 410);
    }
    // The top bar is as wide as the content.
    g.serviceIndicatorVisible = g.contentWidth >= 650;
    return g;
}

PosAuthShellLayout::PosAuthShellLayout(QObject *parent) : QObject(parent)
{
    m_geometry = posAuthShellGeometry(0, 0, 0, 0);
}

void PosAuthShellLayout::assign(qreal &member, qreal value)
{
    // qFuzzyCompare is relative and unsuited to values near 0, the start value of the inputs,
    // hence the shift by 1.
    if (qFuzzyCompare(member + 1, value + 1))
        return;
    member = value;
    emit inputsChanged();
    const PosAuthShellGeometry next =
        posAuthShellGeometry(m_screenWidth, m_screenHeight, m_availableWidth, m_availableHeight);
    if (next == m_geometry)
        return;
    m_geometry = next;
    emit geometryChanged();
}

namespace {

// What a text needs to break between words only.
qreal widestWord(const QFont &font, const QString &text)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString &word : text.split(spaces, Qt::SkipEmptyParts))
        widest = std::max(widest, std::ceil(metrics.horizontalAdvance(word)));
    return widest;
}

} // namespace

qreal PosAuthStyle::factValueWidth(const QFont &labelFont, const QString &label,
                                   const QFont &valueFont, const QString &value,
                                   qreal valueOneLineWidth, qreal rowWidth, qreal sharedRoom)
{
    // With a one-line width of 140, a row of 200, shared room of 180 and a widest label word of
    // 60, this is min(140, 100, 120) = 100. It turns negative when the label's word exceeds the
    // room, which the outer max catches.
    const qreal wanted = std::min({std::ceil(valueOneLineWidth), rowWidth * 0.5,
                                   sharedRoom - widestWord(labelFont, label)});
    return std::max<qreal>(0, std::min(std::max(widestWord(valueFont, value), wanted),
                                       sharedRoom));
}

} // namespace quorvale
