/*
 * Works out an equal split and rebuilds its shares when the guest count changes. The new count and
 * its shares are written within one state change, so they stay in step; a count outside the limits
 * changes nothing.
 */
#include "features/checkout/application/split_controller.h"

#include <algorithm>

// Equal shares: the total spread over the guest count, the first shares taking the odd cents.

namespace quorvale {

void SplitController::rebuildEqualShares(SplitState &state)
{
    const int n = std::max(state.guestCount, 1);
    const qint64 total = state.totalMinor();
    const qint64 base = total / n;
    // 1000 over 3 guests gives base 333 and remainder 1, so the shares are 334, 333 and 333.
    const qint64 remainder = total - base * n;
    QList<SplitPayerShare> shares;
    for (int i = 0; i < n; ++i) {
        SplitPayerShare share;
        share.label = QStringLiteral("P%1").arg(i + 1);
        share.amountMinor = base + (i < remainder ? 1 : 0);
        shares.append(share);
    }
    replaceShares(state, shares);
}

void SplitController::changeGuestCount(int delta)
{
    const int next = m_state.guestCount + delta;
    if (delta == 0 || next < minGuests || next > maxGuests)
        return;
    mutate([this, next](SplitState &state) {
        state.guestCount = next;
        rebuildEqualShares(state);
    });
}

} // namespace quorvale
