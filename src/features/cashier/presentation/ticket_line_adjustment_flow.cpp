/*
 * Shows the two notices a cashier meets when changing a submitted ticket line: one for a line that
 * may be adjusted, one for a line that is locked. Both coroutines open a dialog, wait for it to
 * close and leave the ticket as it was. Their arguments are taken by value, so they stay valid in
 * the coroutine while the dialog is open.
 */
#include "features/cashier/presentation/ticket_line_adjustment_flow.h"

#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/presentation/cashier_placeholder_dialog.h"
#include "shared/i18n/pos_i18n.h"

#include <QQuickItem>

namespace quorvale {

// Until the adjustment and approval dialogs arrive, a stand-in says what will be asked.
QCoro::Task<> requestTicketLineAdjustment(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier, TicketLine line)
{
    try {
        // Both are QPointers and turn null once their object is destroyed; without this check the
        // state read below would go through a null cashier.
        if (!context || !cashier)
            co_return;
        const QString lang = cashier->state().langCode;
        // A quantity of 1 gets the void title, 2 or more the reduce title.
        auto showing = showCashierPlaceholderDialog(context, QStringLiteral("remove_circle"),
            posT(lang, line.quantity < 2 ? QStringLiteral("ticket.adjust_void")
                                         : QStringLiteral("ticket.adjust_reduce")),
            line.name,
            posAdhocTextForLang(lang,
                QStringLiteral("The reason and quantity of this change will be asked here."),
                QStringLiteral("Aquí se pedirán el motivo y la cantidad de este cambio."),
                QStringLiteral("此处将填写本次调整的原因和数量。")));
        co_await std::move(showing);
    } catch (...) {
        // Ends here with a log entry, so an awaiting caller sees a normal finish.
        qWarning("A submitted line could not be adjusted");
    }
}

QCoro::Task<> showTicketLineAdjustmentBlocked(QPointer<QQuickItem> context, QString langCode)
{
    try {
        auto showing = showCashierPlaceholderDialog(context, QStringLiteral("lock"),
            posT(langCode, QStringLiteral("ticket.adjust_void")), QString(),
            posAdhocTextForLang(langCode,
                QStringLiteral("This order has payments or a split bill; its items cannot be "
                               "changed here."),
                QStringLiteral("Este pedido tiene cobros o una cuenta dividida; sus platos no se "
                               "pueden cambiar aquí."),
                QStringLiteral("该订单已有收款或已拆单，无法在此修改菜品。")));
        co_await std::move(showing);
    } catch (...) {
        qWarning("The lock of a submitted line could not be explained");
    }
}

} // namespace quorvale
