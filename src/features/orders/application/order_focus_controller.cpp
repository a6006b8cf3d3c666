/*
 * Holds a single pending request to select an order. consume clears it through setState, so
 * clearing emits stateChanged just as a new request does.
 */
#include "features/orders/application/order_focus_controller.h"

#include "shared/i18n/pos_i18n_scope.h"

namespace quorvale {

const Provider<OrderFocusController> orderFocusControllerProvider {
    { "orderFocusControllerProvider" },
    [](Scope &) { return std::make_unique<OrderFocusController>(); }
};

const Provider<PosTextSource> &cashierControllerLangProvider = posCashierLanguageSourceProvider;

void OrderFocusController::setState(qint64 orderId)
{
    if (orderId == m_orderId)
        return;
    m_orderId = orderId;
    emit stateChanged();
}

void OrderFocusController::consume(qint64 orderId)
{
    // If 9 has replaced 7, consume(7) leaves 9 pending.
    if (orderId == m_orderId)
        setState(0);
}

} // namespace quorvale
