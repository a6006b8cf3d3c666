#include "features/cashier/presentation/open_orders_dialog.h"

#include "core/pos_async.h"
#include "features/cashier/presentation/cashier_placeholder_dialog.h"
#include "shared/i18n/pos_i18n.h"

#include <QQuickItem>

namespace quorvale {

namespace {

struct StatusText {
    const char *en;
    const char *es;
    const char *zhCN;
};

} // namespace

QString orderStatusLabel(const QString &langCode, const QString &status)
{
    static const QHash<QString, StatusText> labels {
        { QStringLiteral("submitted"), { "Pending", "Pendiente", "待接单" } },
        { QStringLiteral("pending"), { "Pending", "Pendiente", "待接单" } },
        { QStringLiteral("accepted"), { "Accepted", "Aceptado", "已接单" } },
        { QStringLiteral("preparing"), { "Preparing", "En cocina", "制作中" } },
        { QStringLiteral("ready"), { "Ready", "Listo", "可取餐" } },
        { QStringLiteral("served"), { "Served", "Servido", "已上餐" } },
        { QStringLiteral("completed"), { "Completed", "Completado", "已完成" } },
        { QStringLiteral("cancelled"), { "Cancelled", "Cancelado", "已取消" } },
        { QStringLiteral("rejected"), { "Rejected", "Rechazado", "已拒单" } },
    };
    const auto found = labels.constFind(status);
    if (found == labels.constEnd())
        return status.isEmpty() ? QStringLiteral("-") : status;
    return posAdhocTextForLang(langCode, QString::fromUtf8(found->en),
                               QString::fromUtf8(found->es), QString::fromUtf8(found->zhCN));
}

void showOpenOrdersDialog(QPointer<QQuickItem> context, qint64 tableSessionId,
                          QString tableLabel, std::function<void()> onAppendStarted)
{
    // The stand-in takes no order into the ticket, so nothing ever starts appending.
    Q_UNUSED(onAppendStarted);
    if (!context)
        return;
    const QString lang = cashierViewLangCode(context);
    auto text = [&lang](const char *en, const char *es, const char *zhCN) {
        return posAdhocTextForLang(lang, QString::fromUtf8(en), QString::fromUtf8(es),
                                   QString::fromUtf8(zhCN));
    };
    const QString place = tableSessionId > 0 && !tableLabel.trimmed().isEmpty()
        ? tableLabel.trimmed()
        : text("All open bills", "Todas las cuentas abiertas", "全部挂单");
    const QString message = text(
        "The open bills and refunds dialog comes with the cashier workspace: it will list the "
        "unpaid and paid orders, take one into the ticket to add items, and open settlement, "
        "split and refund for it.",
        "El diálogo de cuentas abiertas y devoluciones llega con el espacio de caja: listará los "
        "pedidos pendientes y cobrados, pasará uno al ticket para añadir platos y abrirá el "
        "cobro, la división y la devolución.",
        "挂单与退款对话框将随收银工作台一同提供：届时可查看未结和已结订单、将订单调入小票加菜，"
        "并进行结账、分单和退款。");
    posSpawn(showCashierPlaceholderDialog(
                 context, QStringLiteral("receipt_long"),
                 text("Open bills / refunds", "Cuentas abiertas / devoluciones", "挂单结账 / 退款"),
                 place, message),
             [](std::exception_ptr) { qWarning("The open bills dialog could not be shown"); });
}

} // namespace quorvale
