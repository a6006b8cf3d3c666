#include "features/cashier/presentation/dialogs/checkout_dialog_placeholders.h"

#include "core/pos_async.h"
#include "shared/presentation/pos_placeholder_dialog.h"

#include <QQuickItem>

namespace quorvale {

namespace {

QString orderSubject(qint64 orderId)
{
    return orderId > 0 ? QStringLiteral("#%1").arg(orderId) : QString();
}

void openAndForget(QCoro::Task<> opening)
{
    posSpawn(std::move(opening), [](std::exception_ptr) {
        qWarning("A checkout dialog could not be shown");
    });
}

} // namespace

void showRealSplitDialog(QPointer<QQuickItem> context, qint64 orderId)
{
    if (orderId > 0) {
        openAndForget(showPosPlaceholderDialog(context, QStringLiteral("call_split"),
            QStringLiteral("split.title"),
            QStringLiteral("The bill of order {0} will be split here among its payers, each "
                           "share paid on its own."),
            QStringLiteral("La cuenta del pedido {0} se dividirá aquí entre sus pagadores, cada "
                           "parte pagada por separado."),
            QStringLiteral("订单 {0} 的账单将在此按付款人拆分，每一份单独收款。"),
            orderSubject(orderId), false));
        return;
    }
    openAndForget(showPosPlaceholderDialog(context, QStringLiteral("call_split"),
        QStringLiteral("split.title"),
        QStringLiteral("The current ticket will be submitted as a new order and its bill split "
                       "here."),
        QStringLiteral("El ticket actual se enviará como pedido nuevo y su cuenta se dividirá "
                       "aquí."),
        QStringLiteral("当前小票将作为新订单提交，并在此拆分账单。"), QString(), false));
}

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
