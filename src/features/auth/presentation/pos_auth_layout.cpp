#include "features/auth/presentation/pos_auth_layout.h"

#include <algorithm>

namespace quorvale {

PosAuthShellGeometry posAuthShellGeometry(qreal screenWidth, qreal screenHeight,
                                          qreal availableWidth, qreal availableHeight)
{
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

} // namespace quorvale
