/*
 * Works out how much of a guest's payment an order still holds and offers staff its refund. The
 * amount from the first function is meant for the second, which asks for confirmation before
 * opening the refund dialog and does nothing for zero or less.
 */
#include "features/cashier/presentation/rejected_order_refund.h"

#include "features/cashier/presentation/dialogs/refund_dialog_state.h"
#include "features/checkout/data/order_money_record.h"
#include "features/orders/data/orders_repository.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_confirm_dialog.h"
#include <QQuickItem>
#include <algorithm>

namespace quorvale {

QCoro::Task<qint64> moneyKeptByOrder(std::shared_ptr<OrdersRepository> repository, qint64 orderId,
                                     QJsonObject listed)
{
    QJsonObject record = listed;
    if (repository) {
        try {
            QCoro::Task<QJsonObject> reading = repository->get(orderId);
            // The assignment happens only once the read succeeds, so a throw leaves the listed
            // record in place.
            record = co_await std::move(reading);
        } catch (...) {
            // The record as staff saw it stands.
        }
    }
    const std::optional<OrderMoneyRecord> money = orderMoneyRecord(record);
    // With 5000 collected and 1200 refunded this gives 3800. Refunds above the collected sum give
    // 0 rather than a negative amount, as does a record that yields no money facts.
    co_return money ? std::max<qint64>(0, money->collectedMinor - money->refundedMinor) : 0;
}

QCoro::Task<bool> offerRefundOfRejectedOrder(QPointer<QQuickItem> context, qint64 orderId,
                                             qint64 keptMinor, QString currency, QString lang,
                                             QString subtitle)
{
    if (keptMinor <= 0 || !context)
        co_return false;
    QCoro::Task<bool> asking = showPosConfirmDialog(
        context, posT(lang, QStringLiteral("refund.rejected_title")), subtitle,
        posT(lang, QStringLiteral("refund.rejected_message"),
             {{QStringLiteral("amount"), formatMoneyMinor(keptMinor, currency)}}),
        QStringLiteral("payments"), posT(lang, QStringLiteral("refund.rejected_now")),
        posT(lang, QStringLiteral("refund.rejected_later")), QStringLiteral("payments"), false,
        nullptr, QStringLiteral("rejected-order-refund-due"));
    const bool refundNow = co_await std::move(asking);
    // The item may have been destroyed while the question was open, so the context is tested again
    // before a second dialog uses it.
    if (!refundNow || !context)
        co_return false;
    QCoro::Task<std::optional<bool>> refunding = showRefundDialog(context, orderId);
    const std::optional<bool> refunded = co_await std::move(refunding);
    co_return refunded.value_or(false);
}

} // namespace quorvale
