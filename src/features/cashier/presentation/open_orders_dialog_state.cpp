/*
 * Lists the bills of one table or of the restaurant and lets staff act on them. load() fetches the
 * orders into m_orders, and rows() turns them into maps for the view, with the buttons that
 * openOrderActions picks for each order's kind. A pressed button comes back through act(), which
 * checks it against that same function and then starts a coroutine or closes this dialog in favour
 * of another. The actions share m_orders, the set of busy order ids and one error text; a load
 * counter makes sure that only the newest answer fills the list.
 */
#include "features/cashier/presentation/open_orders_dialog_state.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/data/pos_display_order_label.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "features/cashier/presentation/cashier_workspace_services.h"
#include "features/cashier/presentation/open_orders_dialog.h"
#include "features/cashier/presentation/order_continuation_dialog.h"
#include "features/cashier/presentation/rejected_order_refund.h"
#include "features/checkout/data/order_money_record.h"
#include "features/orders/data/orders_repository.h"
#include "quorvale_core/currency_metadata.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_inline_text.h"
#include "shared/presentation/pos_confirm_dialog.h"
#include "shared/presentation/pos_snack_bar.h"
#include "shared/printing/status/order_confirmation_print_status.h"

#include <QJsonArray>
#include <QQuickItem>

namespace quorvale {

namespace {

// Each row holds a key and then the English, Spanish and Chinese text. "tableTickets" ends in a
// blank in all three because title() appends the table label directly. The keys "pos", "customer",
// "merchant" and "platform" are also the source codes found in orders, so they cannot be renamed
// freely.
constexpr PosInlineText openOrdersTexts[] = {
    {"orderSearch", "Order search", "Buscar pedidos", "单据检索"},
    {"tableTickets", "Table tickets ", "Cuentas mesa ", "桌台单据 "},
    {"subtitle", "Open bills / refunds, including QR orders",
     "Cuentas abiertas / devoluciones, también QR", "挂单结账 / 退款（含顾客扫码单）"},
    {"open", "Open", "Abiertas", "未结"},
    {"paidPill", "Paid", "Pagadas", "已付"},
    {"empty", "No matching tickets", "No hay cuentas", "没有符合条件的单据"},
    {"items", "items", "uds.", "项"},
    {"notConnected", "This terminal is not connected. Check network or log in first.",
     "Este terminal no está conectado. Revisa la red o inicia sesión.",
     "当前终端未连接服务器，无法检索真实单据。请检查网络或先完成终端登录。"},
    {"loadFailed", "Could not load this order. Refresh and try again.",
     "No se pudo cargar el pedido. Actualiza e inténtalo de nuevo.", "无法加载该订单，请刷新后重试。"},
    {"reject", "Reject", "Rechazar", "拒单"},
    {"accept", "Accept", "Aceptar", "接单"},
    {"refund", "Refund", "Devolver", "退款"},
    {"accepted", "Order accepted. Kitchen and print tasks are synced.",
     "Pedido aceptado. Cocina e impresión sincronizadas.", "已接单，厨房和打印任务已同步。"},
    {"cannotAccept", "This terminal is not connected. Cannot accept.",
     "Terminal no conectado. No se puede aceptar.", "当前终端未连接服务器，无法接单。"},
    {"rejectTitle", "Reject this order?", "¿Rechazar este pedido?", "确认拒单？"},
    {"rejectSubtitle", "Order handling", "Gestión de pedido", "订单处理"},
    {"rejectMessage",
     "Rejected orders will not enter kitchen production. Unpaid orders release item limits.",
     "El pedido rechazado no pasa a cocina. Si no está pagado, libera límites.",
     "拒单后该订单不会进入厨房制作。未付款订单会直接释放菜品限量占用。"},
    {"rejectConfirm", "Confirm reject", "Confirmar rechazo", "确认拒单"},
    {"rejected", "Order rejected.", "Pedido rechazado.", "已拒单。"},
    {"cannotReject", "This terminal is not connected. Cannot reject.",
     "Terminal no conectado. No se puede rechazar.", "当前终端未连接服务器，无法拒单。"},
    {"unpaid", "Unpaid", "Sin pagar", "未付"},
    {"partial", "Partial", "Parcial", "部分付"},
    {"paid", "Paid", "Pagado", "已付"},
    {"refunded", "Refunded", "Devuelto", "已退款"},
    {"pos", "POS", "TPV", "收银台"},
    {"customer", "QR", "QR", "扫码"},
    {"merchant", "Admin", "Admin", "商户"},
    {"platform", "Third-party", "Terceros", "第三方平台"},
};

QString inline_(const char *key, const QString &langCode)
{
    return posInlineText(openOrdersTexts, key, langCode);
}

QString t(const QString &langCode, const char *key)
{
    return posT(langCode, QString::fromLatin1(key));
}

// A missing or non-string payment_status counts as unpaid, so an order without one is treated as
// still owing money.
QString paymentOf(const QJsonObject &order)
{
    const QString payment = order.value(QStringLiteral("payment_status")).toString();
    return payment.isEmpty() ? QStringLiteral("unpaid") : payment;
}

bool waitsForAcceptance(const QString &status)
{
    return status == u"submitted" || status == u"pending";
}

// "partial" and "partially_paid" are two spellings of one state, and both must be matched wherever
// that state matters.
bool isUnpaidOrPartial(const QString &payment)
{
    return payment == u"unpaid" || payment == u"partial" || payment == u"partially_paid";
}

bool decidedAgainst(const QString &status)
{
    return status == u"rejected" || status == u"cancelled" || status == u"voided";
}

// A missing id gives 0, which act() refuses. toInteger keeps the full 64-bit range, which toInt
// would not.
qint64 idOf(const QJsonObject &order)
{
    return order.value(QStringLiteral("id")).toInteger();
}

OpenOrderAction action(const char *id, const QString &label, qint64 orderId,
                       const char *keyPrefix = nullptr)
{
    OpenOrderAction made;
    made.id = QString::fromLatin1(id);
    made.label = label;
    // The id makes the object name distinct for each row: "open-orders-accept-" with order 42
    // gives "open-orders-accept-42". Without a prefix the name stays at the type's default.
    if (keyPrefix)
        made.objectName = QString::fromLatin1(keyPrefix) + QString::number(orderId);
    return made;
}

} // namespace

// The order of the tests is part of the rule. Acceptance is looked at before payment, so an order
// that still waits for a decision is not offered for settlement as an open bill. The paid kind
// means that there is money to give back, not that the bill was settled: a rejected order with
// payment "partial" ends there too.
OpenOrderRowKind openOrderRowKind(const QJsonObject &order)
{
    const QString status = order.value(QStringLiteral("status")).toString();
    const QString payment = paymentOf(order);
    // This must come before the plain acceptance test, which would match the same orders. A
    // submitted "auto_paid" order waits for payment while it is unpaid or partly paid; once it is
    // paid, it falls through and waits for acceptance.
    if (waitsForAcceptance(status) &&
        order.value(QStringLiteral("acceptance_mode")).toString() == u"auto_paid" &&
        isUnpaidOrPartial(payment))
        return OpenOrderRowKind::awaitingPayment;
    if (waitsForAcceptance(status))
        return OpenOrderRowKind::awaitingAcceptance;
    // An order the restaurant turned down takes no more money; what it kept is given back.
    if (decidedAgainst(status))
        return payment == u"unpaid" || payment == u"refunded" ? OpenOrderRowKind::other
                                                               : OpenOrderRowKind::paid;
    if (isUnpaidOrPartial(payment))
        return OpenOrderRowKind::open;
    // A partly refunded order still holds money, so it keeps its refund button. A fully refunded
    // one falls through to other and has none.
    if (payment == u"paid" || payment == u"partially_refunded")
        return OpenOrderRowKind::paid;
    return OpenOrderRowKind::other;
}

// rows() passes the result of paymentOf, which is never empty, so a missing payment status shows
// there as unpaid and not as "-".
QString openOrdersPaymentStatusLabel(const QString &langCode, const QString &paymentStatus)
{
    if (paymentStatus == u"unpaid")
        return inline_("unpaid", langCode);
    if (paymentStatus == u"partial" || paymentStatus == u"partially_paid")
        return inline_("partial", langCode);
    if (paymentStatus == u"paid")
        return inline_("paid", langCode);
    if (paymentStatus == u"refunded")
        return inline_("refunded", langCode);
    return paymentStatus.isEmpty() ? QStringLiteral("-") : paymentStatus;
}

QString openOrdersSourceLabel(const QString &langCode, const QString &source)
{
    // The source code itself serves as the key into the text table, so a new source needs an entry
    // both in this list and in that table.
    for (const char *known : {"pos", "customer", "merchant", "platform"}) {
        if (source == QLatin1String(known))
            return inline_(known, langCode);
    }
    return source.isEmpty() ? QStringLiteral("-") : source;
}

// rows() draws the buttons from this list and act() checks a press against it, so a changed
// condition takes effect in both places. The ids are what act() branches on; an id added here
// needs a branch there.
QList<OpenOrderAction> openOrderActions(const QString &langCode, const QJsonObject &order,
                                        qint64 dialogTableSessionId, bool busy)
{
    const qint64 id = idOf(order);
    const OpenOrderRowKind kind = openOrderRowKind(order);
    QList<OpenOrderAction> actions;
    const auto printConfirmation = [&] {
        const OrderConfirmationPrintSummary summary = OrderConfirmationPrintSummary::fromJson(
            order.value(QStringLiteral("order_confirmation_print")));
        OpenOrderAction print = action("print-confirmation",
                                       orderConfirmationPrintActionText(langCode, summary), id,
                                       "open-orders-print-order-confirmation-");
        print.icon = QStringLiteral("print");
        // Two conditions must hold: no action is running on this order, and the summary itself
        // permits another print request.
        print.enabled = !busy && summary.canRequestPrint();
        return print;
    };
    // The two waiting kinds and the open kind return from inside the switch. Only paid and other
    // orders reach the code below it, where a same-table button may be added.
    switch (kind) {
    case OpenOrderRowKind::awaitingPayment: {
        actions.append(printConfirmation());
        OpenOrderAction cancel = action("cancel-unpaid", t(langCode, "payment_gate.cancel_unpaid"),
                                        id, "open-orders-cancel-payment-gated-");
        cancel.destructive = true;
        cancel.enabled = !busy;
        actions.append(cancel);
        OpenOrderAction collect = action("collect-payment",
                                         t(langCode, "payment_gate.collect_payment"), id,
                                         "open-orders-collect-payment-");
        collect.filled = true;
        collect.icon = QStringLiteral("payments");
        collect.enabled = !busy;
        actions.append(collect);
        return actions;
    }
    case OpenOrderRowKind::awaitingAcceptance: {
        actions.append(printConfirmation());
        OpenOrderAction reject =
            action("reject", inline_("reject", langCode), id, "open-orders-reject-");
        reject.destructive = true;
        reject.enabled = !busy;
        // The busy mark does not say which action is running, so in this row the reject button
        // carries the spinner, also while an acceptance is under way.
        reject.spinning = busy;
        actions.append(reject);
        OpenOrderAction accept =
            action("accept", inline_("accept", langCode), id, "open-orders-accept-");
        accept.filled = true;
        accept.enabled = !busy;
        actions.append(accept);
        return actions;
    }
    case OpenOrderRowKind::open: {
        // Payment decides only the id, label and object name here, because act() sends both ids to
        // startAppendOrder. An order with part of its bill paid gets the same-table button instead
        // of the one for adding items.
        OpenOrderAction append = paymentOf(order) == u"unpaid"
            ? action("add-items", t(langCode, "ticket.start_append"), id, "open-orders-add-items-")
            : action("new-same-table", t(langCode, "ticket.new_same_table"), id,
                     "open-orders-new-same-table-");
        append.enabled = !busy;
        append.spinning = busy;
        actions.append(append);
        // Split and settle take no notice of busy. act() closes this dialog before it opens either
        // of theirs.
        actions.append(action("split", t(langCode, "cashier.split_checkout"), id));
        OpenOrderAction guestCheck = action("print-guest-check", t(langCode, "guest_check.print"),
                                            id, "open-orders-print-guest-check-");
        guestCheck.icon = QStringLiteral("receipt");
        guestCheck.enabled = !busy;
        actions.append(guestCheck);
        OpenOrderAction settle = action("settle", t(langCode, "cashier.settlement"), id);
        settle.filled = true;
        actions.append(settle);
        return actions;
    }
    case OpenOrderRowKind::paid:
        actions.append(action("refund", inline_("refund", langCode), id));
        break;
    case OpenOrderRowKind::other:
        break;
    }
    // The order's own table session wins whenever the key is present, even as null, which reads as
    // 0. In a dialog for session 7, a dine-in order without the key uses 7 and gets the button,
    // while one with a null session gets none.
    const qint64 session = order.contains(QStringLiteral("table_session_id"))
        ? order.value(QStringLiteral("table_session_id")).toInteger()
        : dialogTableSessionId;
    if (order.value(QStringLiteral("order_type")).toString() == u"dine_in" && session > 0) {
        OpenOrderAction again = action("new-same-table", t(langCode, "ticket.new_same_table"), id,
                                       "open-orders-new-same-table-");
        again.enabled = !busy;
        actions.append(again);
    }
    return actions;
}

// Nothing is loaded until start() is called. A dialog for one table begins with all its bills, the
// restaurant-wide one with the unpaid ones.
OpenOrdersDialogState::OpenOrdersDialogState(Scope &scope, QPointer<QQuickItem> context,
                                             qint64 tableSessionId, QString tableLabel,
                                             std::function<void()> onAppendStarted,
                                             QObject *parent)
    : PosDialogSession(parent),
      m_scope(scope),
      m_context(std::move(context)),
      m_tableSessionId(tableSessionId),
      m_tableLabel(std::move(tableLabel)),
      m_onAppendStarted(std::move(onAppendStarted)),
      m_filter(tableSessionId > 0 ? QStringLiteral("all") : QStringLiteral("unpaid"))
{
}

// Other actions fill m_busy as well, but only startAppendOrder sets m_rememberedController. Both
// are tested so that closing the dialog during, say, a print request does not cancel an order
// load.
OpenOrdersDialogState::~OpenOrdersDialogState()
{
    // An order load this dialog started is dropped with it.
    if (!m_busy.isEmpty() && m_rememberedController)
        m_rememberedController->cancelOrderLoad();
}

// Read anew on each call, so texts follow a language change the next time the view asks for them.
QString OpenOrdersDialogState::langCode() const
{
    return m_scope.read(cashierControllerProvider).langCode();
}

QString OpenOrdersDialogState::text(const char *key) const
{
    return inline_(key, langCode());
}

QString OpenOrdersDialogState::title() const
{
    return m_tableSessionId > 0 ? text("tableTickets") + m_tableLabel : text("orderSearch");
}

QString OpenOrdersDialogState::subtitle() const
{
    return text("subtitle");
}

// The pill labelled as open has the value "unpaid". These values are what setFilter accepts, and
// load() passes them to the repository, except "all", which becomes an empty filter.
QVariantList OpenOrdersDialogState::filters() const
{
    const QString lang = langCode();
    const struct {
        const char *value;
        QString label;
        const char *icon;
    } pills[] = {
        {"unpaid", text("open"), "hourglass_empty"},
        {"paid", text("paidPill"), "check_circle"},
        {"all", t(lang, "cashier.all"), "list"},
    };
    QVariantList list;
    for (const auto &pill : pills) {
        list.append(QVariantMap{{QStringLiteral("value"), QString::fromLatin1(pill.value)},
                                {QStringLiteral("label"), pill.label},
                                {QStringLiteral("icon"), QString::fromLatin1(pill.icon)},
                                {QStringLiteral("selected"), m_filter == QLatin1String(pill.value)}});
    }
    return list;
}

QString OpenOrdersDialogState::emptyText() const
{
    return text("empty");
}

QString OpenOrdersDialogState::refreshText() const
{
    return t(langCode(), "common.refresh");
}

// Built from m_orders on each call and not cached, so labels, busy marks and buttons reflect the
// state at that moment. The view has to ask again after changed().
QVariantList OpenOrdersDialogState::rows() const
{
    const QString lang = langCode();
    const QString sessionCurrency = m_scope.read(cashierControllerProvider).state().currency;
    QVariantList rows;
    for (const QJsonObject &order : m_orders) {
        const qint64 id = idOf(order);
        const QString payment = paymentOf(order);
        const QString status = order.value(QStringLiteral("status")).toString();
        const OpenOrderRowKind kind = openOrderRowKind(order);
        QVariantList actions;
        for (const OpenOrderAction &button :
             openOrderActions(lang, order, m_tableSessionId, isBusy(id))) {
            actions.append(QVariantMap{
                {QStringLiteral("id"), button.id},
                {QStringLiteral("objectName"), button.objectName},
                {QStringLiteral("label"), button.label},
                {QStringLiteral("icon"), button.icon},
                {QStringLiteral("filled"), button.filled},
                {QStringLiteral("destructive"), button.destructive},
                {QStringLiteral("enabled"), button.enabled},
                {QStringLiteral("spinning"), button.spinning},
            });
        }
        // Green stands for paid and grey for refunded. Amber covers all other values, a partial
        // payment as well as a partial refund.
        const QString paymentColor = payment == u"paid"
            ? QStringLiteral("#15803D")
            : (payment == u"refunded" ? QStringLiteral("#64748B") : QStringLiteral("#B45309"));
        // Settled for each order separately, because the currency decides how formatMoneyMinor
        // writes total_minor. The order's own code is looked at first, and the cashier's goes in
        // as the second argument.
        const QString currency = normalizeCurrencyCode(
            order.value(QStringLiteral("currency")).toString(), normalizeCurrencyCode(sessionCurrency));
        // item_count goes through a QVariant because QJsonValue::toString gives an empty string
        // for a number; this way 3 becomes "3".
        rows.append(QVariantMap{
            {QStringLiteral("id"), id},
            {QStringLiteral("label"), posDisplayOrderLabel(order)},
            {QStringLiteral("source"),
             openOrdersSourceLabel(lang, order.value(QStringLiteral("order_source")).toString())},
            {QStringLiteral("payment"), openOrdersPaymentStatusLabel(lang, payment)},
            {QStringLiteral("paymentColor"), paymentColor},
            {QStringLiteral("statusLine"),
             orderStatusLabel(lang, status) + QStringLiteral(" · ") +
                 order.value(QStringLiteral("item_count")).toVariant().toString() + u' ' +
                 text("items")},
            {QStringLiteral("total"),
             formatMoneyMinor(order.value(QStringLiteral("total_minor")).toInteger(), currency)},
            {QStringLiteral("showsPrintChip"), waitsForAcceptance(status)},
            {QStringLiteral("confirmationPrint"),
             order.value(QStringLiteral("order_confirmation_print")).toVariant()},
            {QStringLiteral("decision"), kind == OpenOrderRowKind::awaitingPayment ||
                                             kind == OpenOrderRowKind::awaitingAcceptance},
            {QStringLiteral("actions"), actions},
        });
    }
    return rows;
}

// Returns a copy, which stays usable after a reload replaces m_orders. An id that is not in the
// list gives an empty object, whose fields then all read as missing.
QJsonObject OpenOrdersDialogState::order(qint64 orderId) const
{
    for (const QJsonObject &order : m_orders) {
        if (idOf(order) == orderId)
            return order;
    }
    return {};
}

// Starting an action also clears the last error, so an old message does not stand beside a new
// attempt.
void OpenOrdersDialogState::markBusy(qint64 orderId)
{
    m_busy.insert(orderId);
    m_errorText.clear();
    emit changed();
}

void OpenOrdersDialogState::unmarkBusy(qint64 orderId)
{
    // Signals only when the id was really marked, so a second call for the same order causes no
    // redraw.
    if (m_busy.remove(orderId))
        emit changed();
}

void OpenOrdersDialogState::setError(const QString &text)
{
    m_errorText = text;
    emit changed();
}

// The session controller is told first, then the dialog closes. Callers return right after this
// call and leave their busy or loading marks as they are.
void OpenOrdersDialogState::signOut()
{
    m_scope.read(posSessionControllerProvider).handleUnauthorized();
    dismiss();
}

void OpenOrdersDialogState::notify(const QString &message)
{
    // The message is attached to the item that opened the dialog, not to the dialog itself, so it
    // is skipped once that item is gone.
    if (m_context)
        showPosSnackBar(m_context, message);
}

// Lets plain functions such as act() and start() launch a coroutine without waiting for it. An
// exception that gets this far is only logged, so whatever staff should read has to be put into
// the error text by the coroutine.
void OpenOrdersDialogState::run(QCoro::Task<> task)
{
    posSpawn(std::move(task), [](std::exception_ptr) {
        qCWarning(lcPosCashier, "An action of the open orders dialog failed");
    });
}

void OpenOrdersDialogState::start()
{
    // A repeated call does nothing, so the first load is requested once however often the view
    // calls this.
    if (m_started)
        return;
    m_started = true;
    run(load());
}

void OpenOrdersDialogState::setFilter(const QString &filter)
{
    // Unknown values are ignored. A load already under way does not block the change: the new one
    // raises the load counter, and the older answer is then dropped.
    if (filter != u"unpaid" && filter != u"paid" && filter != u"all")
        return;
    m_filter = filter;
    emit changed();
    run(load());
}

void OpenOrdersDialogState::refresh()
{
    // Skipped during a load, because the answer on its way is already for the current pill.
    if (!m_loading)
        run(load());
}

QCoro::Task<> OpenOrdersDialogState::load()
{
    QPointer<OpenOrdersDialogState> self(this);
    // Each load takes the next number. With loads 3 and 4 under way, the answer to 3 finds the
    // counter at 4 and is dropped, whichever arrives first. The number also rises when there is no
    // repository, so a late answer cannot refill the list that is cleared below.
    const quint64 generation = ++m_loadGeneration;
    const std::shared_ptr<OrdersRepository> repository = m_scope.read(ordersRepositoryProvider);
    if (!repository) {
        m_loading = false;
        m_errorText = text("notConnected");
        m_orders.clear();
        emit changed();
        co_return;
    }
    m_loading = true;
    m_errorText.clear();
    emit changed();
    // Failures are carried out of the handlers in this variable, so that the single check after
    // the wait covers success and failure alike before any member is touched.
    std::optional<OrdersFailure> failure;
    QJsonObject answer;
    try {
        QCoro::Task<QJsonObject> listing = repository->list(
            1, 50, m_filter == u"all" ? QString() : m_filter, QString(), m_tableSessionId);
        answer = co_await std::move(listing);
    } catch (const OrdersFailure &error) {
        failure = error;
    } catch (...) {
        // Nothing escapes into the event loop; the list stays as it was.
        failure = OrdersFailure(QString(), QString(), false);
    }
    // Only the newest load may fill the list: an older answer would show under another pill.
    if (!self || generation != self->m_loadGeneration)
        co_return;
    if (failure) {
        // Tested only after the load counter, so an outdated load cannot sign the terminal out.
        if (failure->unauthorized()) {
            signOut();
            co_return;
        }
        // The rows already shown are kept after a failure, unlike the case without a repository
        // above, which empties them.
        m_loading = false;
        m_errorText = failure->message().isEmpty()
            ? posApiErrorText(langCode(), QString(), QString())
            : failure->message();
        emit changed();
        co_return;
    }
    m_orders.clear();
    for (const QJsonValue &item : answer.value(QStringLiteral("items")).toArray()) {
        // Cancelled orders are left out under every pill. Rejected and voided ones are kept, since
        // they may still hold money to refund.
        if (item.isObject() && item.toObject().value(QStringLiteral("status")).toString() != u"cancelled")
            m_orders.append(item.toObject());
    }
    m_loading = false;
    emit changed();
}

// The button may have been drawn before its order became busy or changed, so the offered actions
// are worked out again here. A press counts only if its id is among them and still enabled.
void OpenOrdersDialogState::act(qint64 orderId, const QString &action)
{
    if (orderId <= 0 || !isOpen())
        return;
    const QJsonObject found = order(orderId);
    bool allowed = false;
    for (const OpenOrderAction &offered :
         openOrderActions(langCode(), found, m_tableSessionId, isBusy(orderId)))
        allowed = allowed || (offered.id == action && offered.enabled);
    if (!allowed)
        return;
    if (action == u"add-items" || action == u"new-same-table") {
        run(startAppendOrder(orderId, posDisplayOrderLabel(found)));
    } else if (action == u"settle" || action == u"collect-payment") {
        // The context is copied first, so that nothing after dismiss() reads a member of this
        // dialog. The split branch keeps the same order.
        const QPointer<QQuickItem> context = m_context;
        dismiss();
        showRealSettlementDialog(context, orderId);
    } else if (action == u"split") {
        const QPointer<QQuickItem> context = m_context;
        dismiss();
        showRealSplitDialog(context, orderId);
    } else if (action == u"refund") {
        run(refund(orderId));
    } else if (action == u"accept") {
        run(acceptOrder(orderId));
    } else if (action == u"reject") {
        run(rejectOrder(orderId));
    } else if (action == u"print-confirmation") {
        run(printOrderConfirmation(orderId));
    } else if (action == u"cancel-unpaid") {
        run(cancelPendingPaymentOrder(orderId));
    } else if (action == u"print-guest-check") {
        run(printGuestCheck(orderId));
    }
}

// Loads the order into the cashier's ticket and lets continueCurrentTicket decide whether to go
// on. If it does, this dialog closes and the caller's callback runs; if not, the row is freed and
// the dialog stays open.
QCoro::Task<> OpenOrdersDialogState::startAppendOrder(qint64 orderId, QString label)
{
    QPointer<OpenOrdersDialogState> self(this);
    QPointer<CashierController> cashier(&m_scope.read(cashierControllerProvider));
    // Loading an order changes the cashier's current ticket, so this does not begin while that
    // ticket is being submitted.
    if (orderId <= 0 || !isOpen() || cashier->state().submitting)
        co_return;
    markBusy(orderId);
    // Kept so that the destructor can cancel the load if the dialog goes away in the meantime.
    m_rememberedController = cashier;
    QCoro::Task<> loading = cashier->memberAndBill().loadOrderIntoTicket(orderId, label);
    co_await std::move(loading);
    if (!self || !self->isOpen() || !cashier)
        co_return;
    // The load returns no result, so its outcome is read from the cashier's state. It counts as
    // done only if the ticket now belongs to this very order and no error is set; finding order 8
    // after asking for 7 is a failure.
    if (cashier->state().appendOrderId != orderId || !cashier->state().submitError.isEmpty()) {
        const QString error = cashier->state().submitError;
        m_rememberedController.clear();
        unmarkBusy(orderId);
        setError(error.isEmpty() ? text("loadFailed") : error);
        co_return;
    }
    QCoro::Task<bool> continuing = continueCurrentTicket(m_context, cashier);
    const bool continued = co_await std::move(continuing);
    if (!self || !self->isOpen())
        co_return;
    // The load is over, so the destructor has nothing left to cancel.
    m_rememberedController.clear();
    if (continued) {
        // Copied to a local so that the callback can run after the dialog has closed without
        // reading its members. It comes last, once this dialog is out of the way.
        const std::function<void()> started = m_onAppendStarted;
        m_busy.remove(orderId);
        dismiss();
        if (started)
            started();
        co_return;
    }
    unmarkBusy(orderId);
    // Not going on need not be an error: when the cashier has none set, this leaves the error line
    // empty.
    setError(cashier ? cashier->state().submitError : QString());
}

// The common path of four requests: mark the row, send, free the row, report and reload. They
// differ in the call and the success text, and a rejection also looks for money to give back.
// Questions to staff belong in the callers, because the request goes out from here at once.
QCoro::Task<> OpenOrdersDialogState::orderAction(qint64 orderId, OrderCall call)
{
    QPointer<OpenOrdersDialogState> self(this);
    const std::shared_ptr<OrdersRepository> repository = m_scope.read(ordersRepositoryProvider);
    if (!repository) {
        if (call == OrderCall::accept)
            setError(text("cannotAccept"));
        else if (call == OrderCall::reject)
            setError(text("cannotReject"));
        co_return;
    }
    // Read once, so that the texts of one action share a language even if the terminal's language
    // changes while the request runs.
    const QString lang = langCode();
    markBusy(orderId);
    QString success;
    // Stays 0 except after a rejection, where a value above 0 is money the order still holds.
    qint64 keptMinor = 0;
    std::optional<OrdersFailure> failure;
    try {
        switch (call) {
        case OrderCall::accept: {
            QCoro::Task<> accepting = repository->accept(orderId);
            co_await std::move(accepting);
            success = inline_("accepted", lang);
            break;
        }
        case OrderCall::reject: {
            QCoro::Task<> rejecting = repository->reject(orderId, QStringLiteral("POS rejected"));
            co_await std::move(rejecting);
            success = inline_("rejected", lang);
            QCoro::Task<qint64> reading = moneyKeptByOrder(repository, orderId, order(orderId));
            keptMinor = co_await std::move(reading);
            break;
        }
        case OrderCall::printConfirmation: {
            QCoro::Task<qint64> printing = repository->printOrderConfirmation(orderId);
            const qint64 jobs = co_await std::move(printing);
            // A count below 1 is not an error; it is reported as a confirmation that was already
            // queued.
            success = t(lang, jobs >= 1 ? "payment_gate.print_queued"
                                        : "payment_gate.print_already_queued");
            break;
        }
        case OrderCall::cancelUnpaid: {
            QCoro::Task<QJsonObject> cancelling = repository->cancelPendingPayment(
                orderId, QStringLiteral("customer_left_without_payment"));
            co_await std::move(cancelling);
            success = t(lang, "payment_gate.cancel_success");
            break;
        }
        }
    } catch (const OrdersFailure &error) {
        failure = error;
    } catch (...) {
        // Nothing may escape into the event loop: any other error is shown like the service's.
        failure = OrdersFailure(QString(), QString(), false);
    }
    // If the dialog was closed during the wait, there is no message and no reload. The request
    // itself has gone out and is not undone.
    if (!self || !self->isOpen())
        co_return;
    if (failure && failure->unauthorized()) {
        signOut();
        co_return;
    }
    unmarkBusy(orderId);
    if (failure) {
        setError(posApiErrorText(lang, failure->code(), failure->message()));
        co_return;
    }
    // With money still held, the refund offer takes the place of the plain success message. A
    // rejection that leaves 1250 minor units skips the message, reloads and then offers the
    // refund; with 0 it shows the message and only reloads.
    if (keptMinor <= 0)
        notify(success);
    // The reload comes before the offer, so the list behind it already reflects the rejection. The
    // dialog may close during this wait too, hence the second check below.
    QCoro::Task<> reloading = load();
    co_await std::move(reloading);
    if (keptMinor > 0 && self && self->isOpen()) {
        QCoro::Task<> offering = offerRefundOfRejected(orderId, keptMinor);
        co_await std::move(offering);
    }
}

QCoro::Task<> OpenOrdersDialogState::offerRefundOfRejected(qint64 orderId, qint64 keptMinor)
{
    // The row keeps offering the refund when staff leave it for later.
    QPointer<OpenOrdersDialogState> self(this);
    // Looked up after the reload, so the order may have dropped out of the list, for example under
    // the current pill. order() then gives an empty object, and the cashier's currency is what is
    // left to go by.
    const QString currency = normalizeCurrencyCode(
        order(orderId).value(QStringLiteral("currency")).toString(),
        normalizeCurrencyCode(m_scope.read(cashierControllerProvider).state().currency));
    QCoro::Task<bool> offering = offerRefundOfRejectedOrder(
        m_context, orderId, keptMinor, currency, langCode(), inline_("rejectSubtitle", langCode()));
    const bool refunded = co_await std::move(offering);
    // Without a refund nothing has changed since the last reload, so the list is left as it is.
    if (!refunded || !self || !self->isOpen())
        co_return;
    QCoro::Task<> reloading = load();
    co_await std::move(reloading);
}

QCoro::Task<> OpenOrdersDialogState::acceptOrder(qint64 orderId)
{
    QCoro::Task<> accepting = orderAction(orderId, OrderCall::accept);
    co_await std::move(accepting);
}

QCoro::Task<> OpenOrdersDialogState::rejectOrder(qint64 orderId)
{
    QPointer<OpenOrdersDialogState> self(this);
    const QString lang = langCode();
    QCoro::Task<bool> asking = showPosConfirmDialog(
        m_context, inline_("rejectTitle", lang), inline_("rejectSubtitle", lang),
        inline_("rejectMessage", lang), QStringLiteral("block"), inline_("rejectConfirm", lang),
        t(lang, "common.cancel"), QStringLiteral("block"), true);
    const bool confirmed = co_await std::move(asking);
    // Confirmation alone is not enough, because the dialog may have been closed while the question
    // was open; self is tested before another member is called.
    if (!confirmed || !self || !self->isOpen())
        co_return;
    QCoro::Task<> rejecting = orderAction(orderId, OrderCall::reject);
    co_await std::move(rejecting);
}

QCoro::Task<> OpenOrdersDialogState::printOrderConfirmation(qint64 orderId)
{
    QPointer<OpenOrdersDialogState> self(this);
    // Taken from the order as last loaded, so the question rests on the print state that the row
    // shows, not on a fresh request.
    const OrderConfirmationPrintSummary summary = OrderConfirmationPrintSummary::fromJson(
        order(orderId).value(QStringLiteral("order_confirmation_print")));
    QCoro::Task<bool> asking = confirmOrderConfirmationPrintIfUncertain(m_context, summary);
    const bool go = co_await std::move(asking);
    if (!go || !self || !self->isOpen())
        co_return;
    QCoro::Task<> printing = orderAction(orderId, OrderCall::printConfirmation);
    co_await std::move(printing);
}

// Cancels an order that still waits for payment. It asks first, as a rejection does, but sends a
// different request and does not look for money to give back.
QCoro::Task<> OpenOrdersDialogState::cancelPendingPaymentOrder(qint64 orderId)
{
    QPointer<OpenOrdersDialogState> self(this);
    const QString lang = langCode();
    QCoro::Task<bool> asking = showPosConfirmDialog(
        m_context, t(lang, "payment_gate.cancel_title"), t(lang, "payment_gate.notice_title"),
        t(lang, "payment_gate.cancel_message"), QStringLiteral("cancel"),
        t(lang, "payment_gate.cancel_confirm"), t(lang, "common.cancel"),
        QStringLiteral("cancel"), true);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self || !self->isOpen())
        co_return;
    QCoro::Task<> cancelling = orderAction(orderId, OrderCall::cancelUnpaid);
    co_await std::move(cancelling);
}

// Does not go through orderAction, because the guest check service reports failure in its result,
// not as an OrdersFailure. The row is marked and freed here instead, and no reload follows.
QCoro::Task<> OpenOrdersDialogState::printGuestCheck(qint64 orderId)
{
    QPointer<OpenOrdersDialogState> self(this);
    if (orderId <= 0 || !isOpen())
        co_return;
    const QString lang = langCode();
    markBusy(orderId);
    QCoro::Task<CheckoutResult<qint64>> printing =
        m_scope.read(guestCheckPrintServiceProvider).printForOrder(orderId);
    const CheckoutResult<qint64> result = co_await std::move(printing);
    if (!self || !self->isOpen())
        co_return;
    if (result.isSuccess()) {
        // A count below 1 is still a success here: the guest check was already queued.
        notify(t(lang, result.value() >= 1 ? "guest_check.print_queued"
                                           : "guest_check.already_queued"));
    } else if (result.failure().kind == CheckoutFailureKind::unauthenticated) {
        signOut();
        co_return;
    } else {
        setError(posApiErrorText(lang, result.failure().code, result.failure().message));
    }
    // Freeing the row leaves the error text alone, so a message set just above stays visible.
    unmarkBusy(orderId);
}

QCoro::Task<> OpenOrdersDialogState::refund(qint64 orderId)
{
    QPointer<OpenOrdersDialogState> self(this);
    QCoro::Task<std::optional<bool>> refunding = showRefundDialog(m_context, orderId);
    const std::optional<bool> refunded = co_await std::move(refunding);
    // A refund dialog closed without an answer counts as no refund, so only a confirmed one
    // reloads the list.
    if (!refunded.value_or(false) || !self || !self->isOpen())
        co_return;
    QCoro::Task<> reloading = self->load();
    co_await std::move(reloading);
}

} // namespace quorvale
