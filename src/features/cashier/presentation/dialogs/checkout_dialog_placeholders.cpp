/*
 * Shows a placeholder where staff will edit the ticket's gifts, discounts and promotion codes,
 * describing them in English, Spanish and Chinese.
 */
#include "features/cashier/presentation/dialogs/checkout_dialog_placeholders.h"

#include "shared/presentation/pos_placeholder_dialog.h"

#include <QQuickItem>

namespace quorvale {

// The coroutine suspends on the placeholder's task, so a caller that awaits it resumes after that
// task completes.
QCoro::Task<> showCashierBenefitsDialog(QPointer<QQuickItem> context)
{
    auto opening = showPosPlaceholderDialog(context, QStringLiteral("local_offer"),
        QStringLiteral("cashier.discount"),
        QStringLiteral("Gifts and discounts of the selected line, the order discount and "
                       "promotion codes will be edited here."),
        QStringLiteral("Aquí se editarán los regalos y descuentos de la línea elegida, el "
                       "descuento del pedido y los códigos promocionales."),
        QStringLiteral("此处将编辑所选菜品的赠送与折扣、整单折扣以及优惠码。"));
    co_await std::move(opening);
}

} // namespace quorvale
