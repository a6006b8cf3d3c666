#include "features/cashier/presentation/ticket_action_bar_state.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "features/cashier/presentation/cashier_workspace_services.h"
#include "features/cashier/presentation/member_lookup_dialog.h"
#include "quorvale_core/money_format.h"
#include "features/cashier/presentation/cashier_view_texts.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_i18n_scope.h"
#include "shared/presentation/pos_confirm_dialog.h"
#include "shared/presentation/pos_snack_bar.h"
#include "shared/theme/pos_theme.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace quorvale {

namespace {


bool holds(const PosSessionState &session, const char *permission)
{
    return session.permissions.contains(QString::fromLatin1(permission));
}

QString toneName(TicketCommandTone tone)
{
    switch (tone) {
    case TicketCommandTone::member: return QStringLiteral("member");
    case TicketCommandTone::discount: return QStringLiteral("discount");
    case TicketCommandTone::primary: return QStringLiteral("primary");
    case TicketCommandTone::guestCheck: return QStringLiteral("guestCheck");
    case TicketCommandTone::settle: return QStringLiteral("settle");
    }
    return {};
}

bool guestCheckShown(const CashierState &state, bool demo)
{
    static const QStringList statuses { QStringLiteral("accepted"), QStringLiteral("preparing"),
        QStringLiteral("ready"), QStringLiteral("served") };
    return !demo && state.isViewingExistingOrder() && state.orderType == u"dine_in"
        && statuses.contains(state.loadedOrderStatus) && state.loadedOrderCanSettle()
        && state.dueMinor() >= 1;
}

// The skin's accent colour as the screen of `context` shows it.
QColor skinAccentOf(QQuickItem *context)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    const int type = qmlTypeId("Quorvale.Pos", 1, 0, "PosTheme");
    auto *theme = engine && type >= 0 ? engine->singletonInstance<PosTheme *>(type) : nullptr;
    return theme ? theme->primaryDeep() : QColor(Qt::darkBlue);
}

// The language of the screen that shows `context`, else the ticket's.
QString screenLang(QQuickItem *context, const QString &fallback)
{
    Scope *scope = context ? Scope::of(qmlEngine(context)) : nullptr;
    const QString lang =
        scope ? scope->read(posCashierLanguageSourceProvider).current() : QString();
    return lang.isEmpty() ? fallback : lang;
}

// Amount cards side by side under a confirmation's message: {label, amountText, color} each. The
// texts go in as JSON, never as QML source.
QPointer<QQmlComponent> amountCards(QQuickItem *context, const QJsonArray &cards)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine)
        return nullptr;
    auto *component = new QQmlComponent(engine, context);
    const QByteArray source = "import QtQuick\nimport QtQuick.Layouts\nimport Quorvale.Pos\n"
                              "RowLayout {\n spacing: 8\n readonly property var cards: "
        + QJsonDocument(cards).toJson(QJsonDocument::Compact)
        + "\n Repeater {\n  model: parent.cards\n  delegate: DialogPreviewAmountCard {\n"
          "   required property var modelData\n   Layout.fillWidth: true\n"
          "   label: modelData.label\n   amountText: modelData.amountText\n"
          "   color: modelData.color\n  }\n }\n}\n";
    component->setData(source, QUrl(QStringLiteral("qrc:/cashier/AmountCards.qml")));
    return component;
}

QJsonObject amountCard(const QString &label, const QString &amount, const QColor &color)
{
    return { { "label", label }, { "amountText", amount }, { "color", color.name() } };
}

} // namespace

QVariantMap TicketCommandPalette::colors(
    const QString &tone, bool active, const QColor &skinPrimary, const QColor &skinAccent)
{
    const auto rgb = [](QRgb value) { return QColor::fromRgba(value); };
    const auto make = [](QColor background, QColor foreground, QColor border, bool filled) {
        return QVariantMap { { QStringLiteral("background"), background },
            { QStringLiteral("foreground"), foreground }, { QStringLiteral("border"), border },
            { QStringLiteral("filled"), filled } };
    };
    if (tone == u"member")
        return make(rgb(active ? 0xFFFFE4B8 : 0xFFFFF4DD), rgb(0xFF7A4300),
            rgb(active ? 0xFFD9901F : 0xFFEAC47B), false);
    if (tone == u"discount")
        return make(rgb(0xFFE9F8FA), rgb(0xFF0E5360), rgb(0xFF2C8FA3), false);
    if (tone == u"guestCheck")
        return make(Qt::white, skinAccent, skinPrimary, false);
    if (tone == u"settle")
        return make(rgb(0xFFD92D20), Qt::white, rgb(0xFFD92D20), true);
    return make(skinPrimary, Qt::white, skinPrimary, true);
}

QString TicketCommand::badgeText() const
{
    if (badge <= 0)
        return {};
    return badge >= 100 ? QStringLiteral("99+") : QString::number(badge);
}

QVariantMap TicketCommand::toVariant() const
{
    return { { QStringLiteral("key"), key }, { QStringLiteral("label"), label },
        { QStringLiteral("icon"), icon }, { QStringLiteral("tone"), toneName(tone) },
        { QStringLiteral("active"), active }, { QStringLiteral("badgeText"), badgeText() },
        { QStringLiteral("shown"), shown }, { QStringLiteral("enabled"), enabled },
        { QStringLiteral("tooltip"), enabled ? QString() : disabledReason } };
}

QList<TicketCommand> ticketCommands(
    const CashierState &state, const PosSessionState &session, TicketPrintFlags printing)
{
    const QString &lang = state.langCode;
    const bool demo = session.phase == PosSessionPhase::demo;
    const bool loaded = state.hasLoadedOrder();
    const bool viewing = state.isViewingExistingOrder();
    const bool mayReadMembers = !demo && holds(session, "membership.read");
    const bool memberEnabled = mayReadMembers
        && (!loaded || state.appendModeActive || state.loadedOrderPriceLocked()
            || holds(session, "membership.assign"));
    const bool mayUseBenefits = demo || holds(session, "order.gift")
        || holds(session, "order.discount") || holds(session, "promotion.redeem");
    const QString permission = cashierText(lang, "error.permission");

    TicketCommand member;
    member.key = QStringLiteral("ticket-action-member");
    member.label = cashierText(lang, "nav.members");
    member.icon = state.memberId > 0 ? QStringLiteral("verified_user")
                                     : (memberEnabled ? QStringLiteral("person_add") : QStringLiteral("lock"));
    member.tone = TicketCommandTone::member;
    member.active = state.memberId >= 1;
    member.enabled = memberEnabled;
    member.disabledReason = permission;

    TicketCommand benefits;
    benefits.key = QStringLiteral("ticket-action-benefits");
    benefits.label = cashierText(lang, "cashier.discount");
    benefits.icon = mayUseBenefits ? QStringLiteral("local_offer") : QStringLiteral("lock");
    benefits.tone = TicketCommandTone::discount;
    benefits.badge = int(qMin<qint64>(state.benefitCount(), 1000));
    benefits.enabled = !state.lines.isEmpty() && mayUseBenefits;
    benefits.disabledReason = mayUseBenefits
        ? cashierAdhocText(lang, "Add an item first.", "Añade primero un producto.", "请先添加菜品。", "請先新增菜品。")
        : permission;

    TicketCommand split;
    split.key = QStringLiteral("ticket-action-split");
    split.label = cashierText(lang, "cashier.split_checkout");
    split.icon = QStringLiteral("call_split");
    split.tone = TicketCommandTone::primary;
    split.enabled = state.canSplitFromTicket();
    split.disabledReason = state.loadedOrderPriceLocked()
        ? posApiErrorText(lang, QStringLiteral("ORDER_PRICE_LOCKED"), QString())
        : cashierAdhocText(lang, "Split checkout is available for submitted unpaid tickets.",
            "La división está disponible para cuentas enviadas sin pagar.",
            "拆单仅适用于已下单且未付款的单据。", "拆單僅適用於已下單且未付款的單據。");

    TicketCommand settle;
    settle.key = QStringLiteral("ticket-action-settlement");
    settle.label = cashierText(lang, "cashier.settlement");
    settle.icon = QStringLiteral("payments");
    settle.tone = TicketCommandTone::settle;
    settle.enabled = state.canSettleFromTicket();
    settle.disabledReason = state.loadedOrderIsPaid()
        ? cashierAdhocText(lang, "This ticket is already paid.", "Esta cuenta ya está pagada.",
            "该单据已完成收款。", "該單據已完成收款。")
        : cashierText(lang, "ticket.submit_before_checkout");

    TicketCommand confirmation;
    confirmation.key = QStringLiteral("ticket-action-order-confirmation");
    confirmation.label = orderConfirmationPrintActionText(lang, state.loadedOrderConfirmationPrint);
    confirmation.icon = printing.printingOrderConfirmation ? QStringLiteral("hourglass_top")
                                                           : QStringLiteral("print");
    confirmation.tone = TicketCommandTone::guestCheck;
    confirmation.shown = viewing && state.loadedOrderStatus == u"submitted";
    confirmation.enabled = state.loadedOrderConfirmationPrint.canRequestPrint()
        && !printing.printingOrderConfirmation;
    confirmation.disabledReason = cashierAdhocText(lang,
        "Order confirmation is available while an order awaits acceptance.",
        "La confirmación está disponible mientras el pedido espera aceptación.",
        "点单核对单仅适用于等待接单的订单。", "點單核對單僅適用於等待接單的訂單。");

    TicketCommand guestCheck;
    guestCheck.key = QStringLiteral("ticket-action-guest-check");
    guestCheck.label = cashierText(lang, "guest_check.print");
    guestCheck.icon = printing.printingGuestCheck ? QStringLiteral("hourglass_top")
                                                  : QStringLiteral("receipt_long");
    guestCheck.tone = TicketCommandTone::guestCheck;
    guestCheck.shown = guestCheckShown(state, demo) && !confirmation.shown;
    guestCheck.enabled = !printing.printingGuestCheck;
    guestCheck.disabledReason = state.loadedOrderIsPaid()
        ? cashierAdhocText(lang, "This bill is paid. Reprint the paid receipt instead.",
            "Esta cuenta está pagada. Reimprime el recibo pagado.",
            "该账单已结清，请打印已付款小票。", "該帳單已結清，請列印已付款小票。")
        : cashierAdhocText(lang, "Guest checks are available for submitted unpaid dine-in tickets.",
            "La cuenta de cliente está disponible para pedidos en mesa sin pagar.",
            "顾客账单适用于已下单且未结账的堂食单据。", "顧客帳單適用於已下單且未結帳的堂食單據。");

    TicketCommand complete;
    complete.key = QStringLiteral("ticket-action-complete-clear");
    complete.label = cashierText(lang, state.submitting ? "common.loading" : "ticket.complete_clear");
    complete.icon = QStringLiteral("cleaning_services");
    complete.tone = TicketCommandTone::discount;
    complete.shown = viewing && state.loadedOrderIsPaid();
    complete.enabled = state.canCompleteAndClearLoadedOrder() && !state.submitting;

    return { member, benefits, split, settle, confirmation, guestCheck, complete };
}

std::pair<QString, bool> ticketActionHint(const CashierState &state)
{
    const QString &lang = state.langCode;
    if (!state.isViewingExistingOrder()) {
        if (state.mustSubmitDineInBeforeCheckout())
            return { cashierText(lang, "ticket.submit_before_checkout"), true };
        return { QString(), false };
    }
    if (!state.loadedOrderIsPaid())
        return { cashierText(lang, "ticket.view_order_hint"), false };
    if (state.loadedOrderWaitingKds())
        return { cashierAdhocText(lang,
                     "This ticket is paid but still has KDS items awaiting production. Complete "
                     "them in KDS first. If the restaurant uses kitchen printing only, an "
                     "administrator should disable KDS for the production station.",
                     "Esta cuenta está pagada, pero todavía tiene platos pendientes en KDS. "
                     "Complétalos primero en KDS. Si el restaurante solo usa impresión de cocina, "
                     "un administrador debe desactivar KDS en el puesto de producción.",
                     "该单据已付款，仍有 KDS 菜品等待出品。请先在 KDS 完成出品；如门店只用厨房打印，"
                     "请由管理员在出品档口关闭 KDS。"),
            false };
    return { cashierAdhocText(lang, "This ticket is paid. Use Orders for refunds.",
                 "Esta cuenta está pagada. Gestiona reembolsos en Pedidos.",
                 "该单据已付款；退款请到订单管理处理。"),
        false };
}

bool ticketActionTwoRows(bool compact, qreal width)
{
    return compact || width < 520;
}

TicketActionBarState::TicketActionBarState(QObject *parent) : CashierViewState(parent) {}

void TicketActionBarState::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    emit viewChanged();
}

const PosSessionState &TicketActionBarState::session() const
{
    static const PosSessionState none;
    return cashier() ? cashier()->session().state : none;
}

QList<TicketCommand> TicketActionBarState::commands() const
{
    return ticketCommands(cashierState(), session(), m_printing);
}

QVariantList TicketActionBarState::grid() const
{
    QVariantList out;
    const QList<TicketCommand> all = commands();
    for (qsizetype i = 0; i < 4; ++i)
        out.append(all.at(i).toVariant());
    return out;
}

QVariantMap TicketActionBarState::confirmation() const
{
    return commands().at(4).toVariant();
}

QVariantMap TicketActionBarState::guestCheck() const
{
    return commands().at(5).toVariant();
}

QVariantMap TicketActionBarState::complete() const
{
    return commands().at(6).toVariant();
}

QString TicketActionBarState::confirmationStatus() const
{
    const CashierState &state = cashierState();
    return orderConfirmationPrintStatusText(state.langCode, state.loadedOrderConfirmationPrint);
}

void TicketActionBarState::setPrinting(bool TicketPrintFlags::*flag, bool on)
{
    if (m_printing.*flag == on)
        return;
    m_printing.*flag = on;
    emit viewChanged();
}

void TicketActionBarState::run(QQuickItem *context, const QString &key)
{
    if (!cashier())
        return;
    const CashierState state = cashierState();
    const QList<TicketCommand> all = commands();
    const auto found = std::find_if(all.cbegin(), all.cend(),
        [&key](const TicketCommand &command) { return command.key == key; });
    if (found == all.cend() || !found->shown || !found->enabled)
        return;
    const bool demo = session().phase == PosSessionPhase::demo;
    const qint64 existing = state.shouldSettleExistingOrder() ? state.appendOrderId : 0;
    const QPointer<QQuickItem> at(context);
    if (key == u"ticket-action-member") {
        posSpawn(showPOSMemberLookupDialog(at, cashier(), state));
    } else if (key == u"ticket-action-benefits") {
        posSpawn(showCashierBenefitsDialog(at));
    } else if (key == u"ticket-action-split") {
        if (demo)
            showSplitCheckoutDialog(at, state);
        else
            showRealSplitDialog(at, existing);
    } else if (key == u"ticket-action-settlement") {
        posSpawn(openSettlementFromAction(at, cashier(), state, existing, demo));
    } else if (key == u"ticket-action-order-confirmation") {
        posSpawn(printOrderConfirmation(at, state));
    } else if (key == u"ticket-action-guest-check") {
        posSpawn(printGuestCheck(at, state));
    } else if (key == u"ticket-action-complete-clear") {
        posSpawn(confirmCompleteAndClearLoadedOrder(at, cashier()));
    }
}

QCoro::Task<> TicketActionBarState::printOrderConfirmation(
    QPointer<QQuickItem> context, CashierState state)
{
    const QPointer<TicketActionBarState> self(this);
    bool started = false;
    try {
        Scope *scope = context ? Scope::of(qmlEngine(context)) : nullptr;
        const std::shared_ptr<OrdersRepository> orders
            = scope ? scope->read(ordersRepositoryProvider) : nullptr;
        const qint64 orderId = state.appendOrderId;
        if (!orders || orderId < 1)
            co_return;
        auto checking = confirmOrderConfirmationPrintIfUncertain(
            context, state.loadedOrderConfirmationPrint);
        const bool go = co_await std::move(checking);
        if (!go || !self || !context)
            co_return;
        setPrinting(&TicketPrintFlags::printingOrderConfirmation, true);
        started = true;
        const QPointer<CashierController> cashier = self->cashier();
        const quint64 signIn = cashier ? cashier->sessionGeneration() : 0;

        std::optional<qint64> queued;
        std::optional<OrdersFailure> failure;
        try {
            auto printing = orders->printOrderConfirmation(orderId);
            queued = co_await std::move(printing);
        } catch (const OrdersFailure &failed) {
            failure = failed;
        }
        if (queued) {
            try {
                auto reading = orders->get(orderId);
                const QJsonObject order = co_await std::move(reading);
                // Only while that order is still shown as viewed, under the same sign-in: a slow
                // answer never replaces another order or discards lines added meanwhile.
                if (cashier && cashier->sessionGeneration() == signIn
                    && cashier->state().appendOrderId == orderId
                    && !cashier->state().appendModeActive)
                    cashier->memberAndBill().applyLoadedOrderSnapshot(order);
            } catch (const OrdersFailure &) {
            }
        }
        if (context) {
            const QString lang = screenLang(context, state.langCode);
            if (queued) {
                showPosSnackBar(context, cashierText(lang, *queued < 1 ? "payment_gate.print_already_queued"
                                                                : "payment_gate.print_queued"));
            } else if (failure && failure->unauthorized()) {
                if (scope)
                    scope->read(posSessionControllerProvider).handleUnauthorized();
            } else if (failure) {
                showPosSnackBar(context,
                    posApiErrorText(state.langCode, failure->code(), failure->message()));
            }
        }
    } catch (...) {
        qCWarning(lcPosCashier, "The order confirmation could not be printed");
    }
    if (started && self && context)
        self->setPrinting(&TicketPrintFlags::printingOrderConfirmation, false);
}

QCoro::Task<> TicketActionBarState::printGuestCheck(QPointer<QQuickItem> context, CashierState state)
{
    const QPointer<TicketActionBarState> self(this);
    bool started = false;
    try {
        Scope *scope = context ? Scope::of(qmlEngine(context)) : nullptr;
        const qint64 orderId = state.appendOrderId;
        if (!scope || orderId < 1)
            co_return;
        setPrinting(&TicketPrintFlags::printingGuestCheck, true);
        started = true;
        auto printing = scope->read(guestCheckPrintServiceProvider)
                            .printForOrder(orderId, state.loadedBillId);
        const CheckoutResult<qint64> result = co_await std::move(printing);
        if (context) {
            const QString lang = screenLang(context, state.langCode);
            if (result.isSuccess()) {
                showPosSnackBar(context, cashierText(lang, result.value() > 0 ? "guest_check.print_queued"
                                                                       : "guest_check.already_queued"));
            } else if (result.failure().kind == CheckoutFailureKind::unauthenticated) {
                scope->read(posSessionControllerProvider).handleUnauthorized();
            } else {
                showPosSnackBar(context, posApiErrorText(state.langCode, result.failure().code,
                                             result.failure().message));
            }
        }
    } catch (...) {
        qCWarning(lcPosCashier, "The guest check could not be printed");
    }
    if (started && self && context)
        self->setPrinting(&TicketPrintFlags::printingGuestCheck, false);
}

QCoro::Task<> openSettlementFromAction(QPointer<QQuickItem> context,
    QPointer<CashierController> cashier, CashierState state, qint64 existingOrderId, bool demo)
{
    try {
        const QString &lang = state.langCode;
        const QColor accent = skinAccentOf(context);
        if (existingOrderId <= 0 && state.canQuickSettleDraft()) {
            const QPointer<QQmlComponent> due = amountCards(context,
                { amountCard(cashierText(lang, "ticket.due"),
                    formatMoneyMinor(state.dueMinor(), state.currency), accent) });
            auto asking = showPosConfirmDialog(context, cashierText(lang, "settlement.quick_submit_title"),
                cashierText(lang, "cashier.settlement"), cashierText(lang, "settlement.quick_submit_body"),
                QStringLiteral("point_of_sale"), cashierText(lang, "settlement.quick_submit_confirm"),
                cashierText(lang, "common.cancel"), QStringLiteral("payments"), false, due);
            const bool confirmed = co_await std::move(asking);
            if (due)
                due->deleteLater();
            if (!confirmed || !context || !cashier)
                co_return;
        }
        if (demo) {
            showSettlementDialog(context, state);
            co_return;
        }
        if (existingOrderId <= 0 || !state.shouldPromptSplitSettlement()) {
            showRealSettlementDialog(context, existingOrderId);
            co_return;
        }
        const QString paid = formatMoneyMinor(state.loadedBillPaidMinor, state.currency);
        const QString remaining = formatMoneyMinor(
            qMax<qint64>(0, state.loadedBillTotalMinor - state.loadedBillPaidMinor), state.currency);
        const QPointer<QQmlComponent> cards = amountCards(context,
            { amountCard(cashierAdhocText(lang, "Collected", "Cobrado", "已收"), paid, accent),
                amountCard(cashierAdhocText(lang, "Remaining", "Pendiente", "剩余"), remaining,
                    QColor::fromRgba(0xFFD97706)) });
        auto asking = showPosConfirmDialog(context, cashierText(lang, "split.continue_prompt_title"),
            state.tableName,
            cashierText(lang, "split.continue_prompt_body",
                { { QStringLiteral("paid"), paid }, { QStringLiteral("due"), remaining } }),
            QStringLiteral("call_split"), cashierText(lang, "split.continue_checkout"),
            cashierText(lang, "common.cancel"), QStringLiteral("call_split"), false, cards);
        const bool confirmed = co_await std::move(asking);
        if (cards)
            cards->deleteLater();
        if (confirmed && context)
            showRealSplitDialog(context, existingOrderId);
    } catch (...) {
        qCWarning(lcPosCashier, "Settlement could not be opened");
    }
}

QCoro::Task<> confirmCompleteAndClearLoadedOrder(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier)
{
    try {
        if (!context || !cashier)
            co_return;
        const CashierState state = cashier->state();
        const QString &lang = state.langCode;
        auto asking = showPosConfirmDialog(context, cashierText(lang, "ticket.complete_clear_confirm_title"),
            state.tableName, cashierText(lang, "ticket.complete_clear_confirm_body"),
            QStringLiteral("cleaning_services"), cashierText(lang, "ticket.complete_clear"),
            cashierText(lang, "common.cancel"), QStringLiteral("cleaning_services"));
        const bool confirmed = co_await std::move(asking);
        if (!confirmed || !context || !cashier)
            co_return;
        auto completing = cashier->orderContext().completeAndCloseLoadedOrderParty();
        co_await std::move(completing);
    } catch (...) {
        qCWarning(lcPosCashier, "The paid order could not be completed");
    }
}

} // namespace quorvale
