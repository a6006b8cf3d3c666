/*
 * Carries out what staff choose for the selected order. The entry methods read the selection
 * afresh and, apart from the detail retry, check the offer before they open a dialog or spawn a
 * coroutine. The coroutines take the order by value, so a selection changed during a wait does not
 * redirect the request. They hold a QPointer to the page and ask shown(self) after a wait before
 * they touch its members. Progress goes into a copy of m_state published through setState, and
 * failures are carried as exception_ptr until they become a message. After a successful
 * cancellation, pickup, batch decision or refund the list is loaded again.
 */
#include "features/orders/presentation/orders_page_state.h"

#include "features/cashier/presentation/dialogs/checkout_dialog_openers.h"
#include "features/cashier/presentation/dialogs/refund_dialog_state.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "features/orders/presentation/orders_page_state_internal.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/keyboard/pos_virtual_keyboard_dialog_state.h"
#include "shared/presentation/pos_confirm_dialog.h"
#include "shared/presentation/pos_snack_bar.h"

#include <algorithm>

// The actions on the selected order: the checkout dialogs, and the repository actions with their
// progress markers and messages.

namespace quorvale {

using orderspage::endsSession;

// ---- Actions on the selected order ----------------------------------------------------------

void OrdersPageState::runAction(const QString &kind)
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
    if (!order)
        return;
    // The offer is asked again at the press, so a button still on screen from an earlier state
    // does nothing once its action is no longer offered. A kind that matches no branch is ignored.
    const OrderActionOffer offer = m_state.offer();
    if (kind == QLatin1String("reprint") && offer.reprint)
        spawn(reprintReceipt(*order));
    else if (kind == QLatin1String("cancelUnpaid") && offer.cancelUnpaid)
        spawn(cancelPendingPaymentOrder(*order));
    else if (kind == QLatin1String("refund") && offer.refund)
        spawn(refundOrder(*order));
    else if (kind == QLatin1String("split") && offer.split)
        showRealSplitDialog(m_context, order->id);
    else if (kind == QLatin1String("settle") && offer.settle)
        showRealSettlementDialog(m_context, order->id);
}

void OrdersPageState::confirmPickup()
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
    if (order && m_state.offer().confirmPickup)
        spawn(confirmTakeawayPickup(*order));
}

void OrdersPageState::retryDetail()
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
    // Reading the detail is not one of the offered actions, so a selection is enough here.
    if (order)
        spawn(loadDetail(order->id));
}

void OrdersPageState::acceptBatch(const QString &batchNo)
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
    // Accepting and rejecting share one coroutine, and its last argument picks the request and
    // whether a reason is asked for. This check does not look at batchNo; decideItemBatch tests
    // the batch itself.
    if (order && m_state.offer().decideBatches)
        spawn(decideItemBatch(*order, batchNo, true));
}

void OrdersPageState::rejectBatch(const QString &batchNo)
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
    if (order && m_state.offer().decideBatches)
        spawn(decideItemBatch(*order, batchNo, false));
}

void OrdersPageState::showMessage(const QString &message)
{
    // Without a context or a window the message is dropped, not kept for later.
    if (m_context && m_context->window())
        showPosSnackBar(m_context, message, QStringLiteral("orders-message"));
}

// The member pointer names the set to change, such as &OrdersPageData::reprinting. The markers are
// sets of order ids, so two orders can be in progress at once, and inserting an id twice or
// removing an absent one does no harm.
void OrdersPageState::mark(QSet<qint64> OrdersPageData::*markers, qint64 orderId, bool running)
{
    // The copy is taken from m_state at the time of the call. A copy kept from before a wait would
    // undo what a load has published in the meantime.
    OrdersPageData next = m_state;
    if (running)
        (next.*markers).insert(orderId);
    else
        (next.*markers).remove(orderId);
    setState(std::move(next));
}

// One string for the whole page, not a set: a single batch decision runs at a time, and an empty
// string means that none is running.
void OrdersPageState::setDecidingBatchNo(const QString &batchNo)
{
    OrdersPageData next = m_state;
    next.decidingBatchNo = batchNo;
    setState(std::move(next));
}

QString OrdersPageState::actionFailureText(std::exception_ptr failure) const
{
    // An exception_ptr cannot be inspected directly, so it is thrown again and sorted by type. It
    // must not be null; the callers come here only after testing it.
    try {
        std::rethrow_exception(failure);
    } catch (const OrdersFailure &ordersFailure) {
        return posApiErrorText(m_langCode, ordersFailure.code(), ordersFailure.message());
    } catch (...) {
        return posT(m_langCode, QStringLiteral("error.network"));
    }
}

// The repository actions share one frame: nothing without a REST client; the order's marker is
// set before the request and, while the page is shown, cleared after it whatever happened; a
// page gone meanwhile changes nothing more; a 401 only signs the staff member out.

QCoro::Task<> OrdersPageState::reprintReceipt(OrderSummary order)
{
    // The function may be empty or may return null, and both end the action before a marker is
    // set. The shared_ptr in the coroutine frame keeps the repository alive during the wait.
    const std::shared_ptr<OrdersRepository> repository
        = m_services.repository ? m_services.repository() : nullptr;
    if (!repository)
        co_return;
    QPointer<OrdersPageState> self(this);
    // Copied out of the page, because it is needed after the wait, when the page and its
    // m_services may be gone.
    const std::function<void()> unauthorized = m_services.handleUnauthorized;
    mark(&OrdersPageData::reprinting, order.id, true);
    qint64 jobs = 0;
    std::exception_ptr failure;
    try {
        auto request = repository->reprintReceipt(order.id);
        jobs = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    // Has to come before shown(self): the other way round, a 401 that arrives after the page has
    // closed would never reach the session. The test of failure also keeps endsSession from
    // rethrowing a null pointer.
    const bool sessionEnded = failure && endsSession(failure, unauthorized);
    if (!shown(self))
        co_return;
    if (!failure) {
        const QString count = QString::number(jobs);
        showMessage(posAdhocTextForLang(m_langCode,
            QStringLiteral("Receipt reprint queued (") + count + QStringLiteral(" copies)"),
            QStringLiteral("Reimpresión en cola (") + count + QStringLiteral(" copias)"),
            QStringLiteral("已提交补打任务（") + count + QStringLiteral(" 张）")));
    } else if (!sessionEnded) {
        showMessage(actionFailureText(failure));
    }
    mark(&OrdersPageData::reprinting, order.id, false);
}

QCoro::Task<> OrdersPageState::cancelPendingPaymentOrder(OrderSummary order)
{
    QPointer<OrdersPageState> self(this);
    // t reads m_langCode through this, so it may be called only before the first wait or after
    // shown(self) has confirmed the page.
    auto t = [this](const char *key) { return posT(m_langCode, QString::fromLatin1(key)); };
    auto asking = showPosConfirmDialog(m_context, t("payment_gate.cancel_title"),
        t("payment_gate.notice_title"), t("payment_gate.cancel_message"), QStringLiteral("cancel"),
        t("payment_gate.cancel_confirm"), t("common.cancel"), QStringLiteral("cancel"), true);
    // Nothing is marked while the dialog is open, so declining leaves no state to undo.
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !shown(self))
        co_return;
    const std::shared_ptr<OrdersRepository> repository
        = m_services.repository ? m_services.repository() : nullptr;
    if (!repository)
        co_return;
    const std::function<void()> unauthorized = m_services.handleUnauthorized;
    mark(&OrdersPageData::cancelling, order.id, true);
    std::exception_ptr failure;
    try {
        // The reason is a fixed code sent with the request; staff are not asked for one.
        auto request
            = repository->cancelPendingPayment(order.id, QStringLiteral("customer_left_without_payment"));
        co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool sessionEnded = failure && endsSession(failure, unauthorized);
    if (!shown(self))
        co_return;
    if (!failure) {
        showMessage(t("payment_gate.cancel_success"));
        // The cancelled order may leave the list: the first row is selected again.
        auto reload = loadOrders(false);
        // The marker stays set during the reload too. The page can go away in this second wait,
        // hence the further check before the marker is cleared.
        co_await std::move(reload);
        if (!shown(self))
            co_return;
    } else if (!sessionEnded) {
        showMessage(actionFailureText(failure));
    }
    mark(&OrdersPageData::cancelling, order.id, false);
}

QCoro::Task<> OrdersPageState::confirmTakeawayPickup(OrderSummary order)
{
    QPointer<OrdersPageState> self(this);
    auto asking = showPosConfirmDialog(m_context,
        text(OrdersText::confirmPickupTitle), order.label,
        text(OrdersText::confirmPickupMessage),
        QStringLiteral("shopping_bag"),
        text(OrdersText::confirmPickup),
        posT(m_langCode, QStringLiteral("common.cancel")), QStringLiteral("check"), false);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !shown(self))
        co_return;
    const std::shared_ptr<OrdersRepository> repository
        = m_services.repository ? m_services.repository() : nullptr;
    if (!repository)
        co_return;
    const std::function<void()> unauthorized = m_services.handleUnauthorized;
    mark(&OrdersPageData::confirmingPickup, order.id, true);
    std::exception_ptr failure;
    try {
        auto request = repository->confirmPickup(order.id);
        co_await std::move(request);
    } catch (...) {
        // C++ does not allow co_await inside a handler, so the failure is carried out of it and
        // the reload that follows an error can be awaited below.
        failure = std::current_exception();
    }
    const bool sessionEnded = failure && endsSession(failure, unauthorized);
    if (!shown(self))
        co_return;
    // Leaves before both branches below, since each of them would send another request for a
    // session that has ended.
    if (sessionEnded) {
        mark(&OrdersPageData::confirmingPickup, order.id, false);
        co_return;
    }
    if (!failure) {
        showMessage(text(OrdersText::pickupConfirmed));
        // Passing true keeps this order selected if it is still listed, unlike the cancellation,
        // which passes false.
        auto reload = loadOrders(true);
        co_await std::move(reload);
    } else {
        // Shows where the order stands now.
        showMessage(actionFailureText(failure));
        auto reload = loadDetail(order.id);
        co_await std::move(reload);
    }
    if (shown(self))
        mark(&OrdersPageData::confirmingPickup, order.id, false);
}

QCoro::Task<> OrdersPageState::decideItemBatch(OrderSummary order, QString batchNo, bool accept)
{
    // A second press returns here until the running decision has emptied the marker.
    if (!m_state.decidingBatchNo.isEmpty())
        co_return;
    // Only an addition of the selected order's own detail that still waits.
    const OrderDetailData *own = m_state.selectedOrderId == order.id ? m_state.selectedDetail() : nullptr;
    // own is used only here, before the first wait, and is not kept across one, because a later
    // setState may replace the detail it came from. A batch that is already decided fails the
    // status test even if its button is still on screen.
    const bool waiting = own
        && std::any_of(own->itemBatches.cbegin(), own->itemBatches.cend(),
            [&batchNo](const OrderItemBatch &batch) {
                return batch.batchNo == batchNo && batch.status == QLatin1String("submitted");
            });
    if (!waiting)
        co_return;
    QPointer<OrdersPageState> self(this);
    QString reason;
    if (!accept) {
        auto asking = showPosVirtualKeyboard(m_context, QString(),
            text(OrdersText::rejectReasonTitle),
            200, 3, PosVirtualKeyboardType::text);
        const std::optional<QString> typed = co_await std::move(asking);
        // A closed keyboard and a text of blanks alone both abandon the rejection, because a
        // reason is required. Typing "  sold out " sends "sold out".
        if (!typed || typed->trimmed().isEmpty() || !shown(self))
            co_return;
        reason = typed->trimmed();
        // Another decision may have started while the keyboard was open.
        if (!m_state.decidingBatchNo.isEmpty())
            co_return;
    }
    const std::shared_ptr<OrdersRepository> repository
        = m_services.repository ? m_services.repository() : nullptr;
    if (!repository)
        co_return;
    const std::function<void()> unauthorized = m_services.handleUnauthorized;
    // Set after the last early return before the request. Set any earlier, such a return would
    // leave the marker behind and block later decisions. There is no wait between the emptiness
    // check and this line, so two decisions cannot both pass.
    setDecidingBatchNo(batchNo);
    std::exception_ptr failure;
    try {
        auto request = accept ? repository->acceptItemBatch(order.id, batchNo)
                              : repository->rejectItemBatch(order.id, batchNo, reason);
        co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool sessionEnded = failure && endsSession(failure, unauthorized);
    if (!shown(self))
        co_return;
    // As with the pickup, an ended session clears the marker and skips the reloads.
    if (sessionEnded) {
        setDecidingBatchNo(QString());
        co_return;
    }
    if (!failure) {
        showMessage(accept ? text(OrdersText::additionAccepted)
                           : text(OrdersText::additionRejected));
        auto reload = loadOrders(true);
        co_await std::move(reload);
    } else {
        showMessage(actionFailureText(failure));
        // The order may have moved on elsewhere, so a failed decision reads its detail again; the
        // list is left as it is.
        auto reload = loadDetail(order.id);
        co_await std::move(reload);
    }
    // Held until the reload has ended, so that no second decision starts while the old detail may
    // still show the batch as submitted.
    if (shown(self))
        setDecidingBatchNo(QString());
}

QCoro::Task<> OrdersPageState::refundOrder(OrderSummary order)
{
    QPointer<OrdersPageState> self(this);
    auto refunding = showRefundDialog(m_context, order.id);
    // A dialog closed without a result gives nullopt and counts as not refunded, like false. Only
    // true loads the list again, keeping the selection.
    const std::optional<bool> refunded = co_await std::move(refunding);
    if (refunded.value_or(false) && shown(self)) {
        auto reload = loadOrders(true);
        co_await std::move(reload);
    }
}

} // namespace quorvale
