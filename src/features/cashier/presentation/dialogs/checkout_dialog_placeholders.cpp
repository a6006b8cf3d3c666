#include "features/cashier/presentation/dialogs/checkout_dialog_placeholders.h"

#include "core/pos_async.h"
#include "shared/presentation/pos_placeholder_dialog.h"

#include <QQuickItem>

namespace quorvale {

namespace {

void openAndForget(QCoro::Task<> opening)
{
    posSpawn(std::move(opening), [](std::exception_ptr) {
        qWarning("A checkout dialog could not be shown");
    });
}

} // namespace

void showSettlementDialog(QPointer<QQuickItem> context, CashierState)
{
    openAndForget(showPosPlaceholderDialog(context, QStringLiteral("payments"),
        QStringLiteral("settlement.title"),
        QStringLiteral("A preview of settling this ticket will show here. Demo mode sends "
                       "nothing."),
        QStringLiteral("Aquí se verá una vista previa del cobro de este ticket. El modo demo "
                       "no envía nada."),
        QStringLiteral("此处将显示本小票的结账预览。演示模式不会发送任何内容。")));
}

void showSplitCheckoutDialog(QPointer<QQuickItem> context, CashierState)
{
    openAndForget(showPosPlaceholderDialog(context, QStringLiteral("call_split"),
        QStringLiteral("split.title"),
        QStringLiteral("A preview of splitting this ticket will show here. Demo mode sends "
                       "nothing."),
        QStringLiteral("Aquí se verá una vista previa de la división de este ticket. El modo "
                       "demo no envía nada."),
        QStringLiteral("此处将显示本小票的拆单预览。演示模式不会发送任何内容。")));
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
