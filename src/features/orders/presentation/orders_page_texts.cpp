#include "features/orders/presentation/orders_page_texts.h"

#include "shared/i18n/pos_i18n.h"

#include <iterator>

namespace quorvale {

namespace {

struct Translations {
    OrdersText key;
    const char *en;
    const char *es;
    const char *zhCN;
};

// In the order of OrdersText, so that a text is found by its position.
constexpr Translations texts[] = {
    { OrdersText::searchHint, "Short no. / table / status", "Nº corto / mesa / estado",
        "短单号 / 桌台 / 状态" },
    { OrdersText::openBills, "Open bills / refunds", "Cuentas abiertas / devoluciones",
        "挂单结账 / 退款" },
    { OrdersText::listTitle, "Order list", "Lista de pedidos", "订单列表" },
    { OrdersText::detailTitle, "Order details", "Detalle del pedido", "订单详情" },
    { OrdersText::noMatchingOrders, "No matching orders", "No hay pedidos", "没有符合条件的订单" },
    { OrdersText::selectOrder, "Select an order", "Selecciona un pedido", "请选择订单" },
    { OrdersText::subtitleWithPlatforms, "Dine-in / delivery / pickup / third-party",
        "Mesa / entrega / recogida / terceros", "堂食 / 外卖 / 自取 / 第三方平台" },
    { OrdersText::subtitle, "Dine-in / delivery / pickup", "Mesa / entrega / recogida",
        "堂食 / 外卖 / 自取" },
    { OrdersText::metricPending, "Pending", "Pendientes", "待处理" },
    { OrdersText::metricPreparing, "Preparing", "En cocina", "制作中" },
    { OrdersText::metricUnpaid, "Unpaid", "Pendiente", "待收款" },
    { OrdersText::metricLoaded, "Loaded", "Cargados", "当前列表" },
    { OrdersText::rejectAddition, "Reject addition", "Rechazar adición", "拒绝本次加菜" },
    { OrdersText::acceptAddition, "Accept and send", "Aceptar y enviar", "接收并发送厨房" },
    { OrdersText::cancelled, "Cancelled", "Cancelado", "已取消" },
    { OrdersText::detailRetry, "Retry", "Reintentar", "重试" },
    { OrdersText::noItemDetails, "No item details", "Sin líneas", "暂无菜品明细" },
    { OrdersText::orderNote, "Order note", "Nota del pedido", "整单备注" },
    { OrdersText::paid, "Paid", "Cobrado", "已收" },
    { OrdersText::due, "Due", "Pendiente", "待收" },
    { OrdersText::refunded, "Refunded", "Devuelto", "已退款" },
    { OrdersText::readyForPickup, "Ready for pickup", "Listo para recoger", "餐品可交付" },
    { OrdersText::readyForPickupHint,
        "Hand over the food, then confirm pickup to complete the order.",
        "Entrega la comida y confirma la recogida para completar el pedido.",
        "将餐品交给顾客后，确认取餐以完成订单。" },
    { OrdersText::confirmPickupAndComplete, "Confirm pickup and complete",
        "Confirmar recogida y completar", "确认取餐并完成" },
    { OrdersText::waitingForKitchen, "Waiting for kitchen", "Esperando a cocina",
        "等待厨房完成出品" },
    { OrdersText::waitingForKitchenHint,
        "Active KDS work is still pending, so pickup cannot be confirmed yet.",
        "Aún hay tareas KDS pendientes; todavía no se puede confirmar la recogida.",
        "仍有有效 KDS 任务未完成，暂不能确认取餐。" },
    { OrdersText::reprintReceipt, "Reprint receipt", "Reimprimir recibo", "补打小票" },
    { OrdersText::refund, "Refund", "Devolver", "退款" },
    { OrdersText::notConnected, "This terminal is not connected. Log in first.",
        "Este terminal no está conectado. Inicia sesión primero.",
        "当前终端未连接服务器，请先登录收银台。" },
    { OrdersText::detailsNotSynced, "Item details are not synced yet. Try again.",
        "Los artículos aún no están sincronizados. Reinténtalo.", "菜品明细暂未同步，请重试。" },
    { OrdersText::confirmPickupTitle, "Confirm customer pickup?", "¿Confirmar la recogida?",
        "确认顾客已取餐？" },
    { OrdersText::confirmPickupMessage,
        "The order will be completed. Confirm only after handing the food to the customer.",
        "El pedido se completará. Confirma solo después de entregar la comida al cliente.",
        "确认后订单将标记为已完成。请仅在餐品已交给顾客后操作。" },
    { OrdersText::confirmPickup, "Confirm pickup", "Confirmar recogida", "确认取餐并完成" },
    { OrdersText::pickupConfirmed, "Pickup confirmed. The order is complete.",
        "Recogida confirmada. El pedido está completado.", "已确认取餐，订单已完成。" },
    { OrdersText::rejectReasonTitle, "Reason for rejecting this addition",
        "Motivo para rechazar esta adición", "拒绝本次加菜的原因" },
    { OrdersText::additionAccepted,
        "Addition accepted. Only the new items were sent to the kitchen.",
        "Adición aceptada. Solo los platos nuevos se enviaron a cocina.",
        "已接收本次加菜，仅新增菜品进入厨房。" },
    { OrdersText::additionRejected, "Addition rejected.", "Adición rechazada.",
        "已拒绝本次加菜。" },
};

constexpr bool inKeyOrder()
{
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        if (texts[i].key != static_cast<OrdersText>(i))
            return false;
    }
    return std::size(texts) == static_cast<std::size_t>(OrdersText::additionRejected) + 1;
}

static_assert(inKeyOrder(), "every text of the orders page has its translations, in key order");

} // namespace

QString ordersText(const QString &langCode, OrdersText key)
{
    const Translations &text = texts[static_cast<std::size_t>(key)];
    return posAdhocTextForLang(langCode, QString::fromUtf8(text.en), QString::fromUtf8(text.es),
        QString::fromUtf8(text.zhCN));
}

} // namespace quorvale
