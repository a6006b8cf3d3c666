#include "features/orders/presentation/orders_page_state.h"

#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/auth/application/pos_session_services.h"
#include "features/cashier/presentation/dialogs/refund_dialog_state.h"
#include "features/cashier/presentation/dialogs/checkout_dialog_openers.h"
#include "features/cashier/presentation/dialogs/settlement_dialog_state.h"
#include "features/cashier/presentation/open_orders_dialog.h"
#include "features/orders/application/order_focus_controller.h"
#include "features/orders/data/orders_repository.h"
#include "features/orders/presentation/order_labels.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/preferences/pos_preferences_store.h"
#include "shared/presentation/keyboard/pos_virtual_keyboard_dialog_state.h"
#include "shared/presentation/pos_confirm_dialog.h"
#include "shared/presentation/pos_snack_bar.h"
#include "shared/time/pos_time_formatter.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace quorvale {

namespace {

// A 401 ends the staff session: it goes to the session, whether the page is still shown or
// not, and shows nothing; the shell then leaves the page.
bool endsSession(std::exception_ptr failure, const std::function<void()> &unauthorized)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OrdersFailure &ordersFailure) {
        if (!ordersFailure.unauthorized())
            return false;
        if (unauthorized)
            unauthorized();
        return true;
    } catch (...) {
        return false;
    }
}

// What a failed load shows: the service's text, or the network text for anything else (an
// answer that does not read among it).
QString loadFailureText(std::exception_ptr failure, const QString &langCode)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OrdersFailure &ordersFailure) {
        return ordersFailure.message();
    } catch (...) {
        return posT(langCode, QStringLiteral("error.network"));
    }
}

bool containsOrder(const QList<OrderSummary> &orders, qint64 orderId)
{
    return std::any_of(orders.cbegin(), orders.cend(),
        [orderId](const OrderSummary &row) { return row.id == orderId; });
}

bool passesType(const OrderSummary &row, const QString &typeFilter)
{
    if (typeFilter == QLatin1String("all"))
        return true;
    // A platform order passes its own type's chip as well.
    if (typeFilter == QLatin1String("platform"))
        return row.orderSource == QLatin1String("platform");
    return row.orderType == typeFilter;
}

bool matchesSearch(const OrderSummary &row, const QString &query)
{
    if (query.isEmpty())
        return true;
    for (const QString *field :
        { &row.label, &row.orderNo, &row.context, &row.status, &row.paymentStatus }) {
        if (field->toLower().contains(query))
            return true;
    }
    return false;
}

// A refunded order owes nothing: its panel shows what was given back.
bool isRefunded(const OrderSummary &order)
{
    return order.paymentStatus == QLatin1String("refunded");
}

} // namespace

QList<OrderSummary> filterOrders(
    const QList<OrderSummary> &orders, const QString &typeFilter, const QString &searchText)
{
    const QString query = searchText.trimmed().toLower();
    QList<OrderSummary> out;
    for (const OrderSummary &row : orders) {
        if (passesType(row, typeFilter) && matchesSearch(row, query))
            out.append(row);
    }
    return out;
}

bool hasThirdPartyPlatformOrders(const QList<OrderSummary> &orders)
{
    return std::any_of(orders.cbegin(), orders.cend(),
        [](const OrderSummary &row) { return row.orderSource == QLatin1String("platform"); });
}

OrderCounters countOrders(const QList<OrderSummary> &orders)
{
    OrderCounters counters;
    for (const OrderSummary &row : orders) {
        counters.pending += row.needsAccept() ? 1 : 0;
        counters.preparing
            += row.status == QLatin1String("accepted") || row.status == QLatin1String("preparing")
            ? 1
            : 0;
        counters.unpaid += row.canSettle() ? 1 : 0;
    }
    counters.loaded = int(orders.size());
    return counters;
}

std::optional<OrderSummary> OrdersPageData::selectedOrder() const
{
    if (selectedOrderId <= 0)
        return std::nullopt;
    for (const OrderSummary &row : filteredOrders()) {
        if (row.id == selectedOrderId)
            return row;
    }
    return std::nullopt;
}

void OrdersPageData::selectFirstFiltered()
{
    const QList<OrderSummary> rows = filteredOrders();
    selectedOrderId = rows.isEmpty() ? 0 : rows.constFirst().id;
    detail.reset();
    detailError.clear();
}

const OrderDetailData *OrdersPageData::selectedDetail() const
{
    return detail && detail->orderId == selectedOrderId && selectedOrderId > 0 ? &detail->data
                                                                              : nullptr;
}

OrderActionOffer OrdersPageData::offer() const
{
    OrderActionOffer offer;
    const std::optional<OrderSummary> order = selectedOrder();
    if (!order)
        return offer;
    const OrderDetailData *own = selectedDetail();
    offer.retry = true;
    offer.pickupBusy = confirmingPickup.contains(order->id);
    offer.confirmPickup = own && own->fulfillment.stage == TakeawayFulfillmentStage::readyForPickup
        && !offer.pickupBusy;
    offer.settle = order->canSettle();
    offer.split = order->canSettle();
    offer.refund = order->canRefund();
    offer.cancelUnpaid = order->paymentGated() && !cancelling.contains(order->id);
    offer.reprint = reprintEnabled && order->canReprint() && !reprinting.contains(order->id);
    offer.decideBatches = true;
    return offer;
}

OrdersPageState::Services OrdersPageState::services(Scope &scope)
{
    QPointer<Scope> guarded(&scope);
    Services services;
    services.repository = [guarded]() -> std::shared_ptr<OrdersRepository> {
        return guarded ? guarded->read(ordersRepositoryProvider) : nullptr;
    };
    services.handleUnauthorized = [guarded] {
        if (guarded)
            guarded->read(posSessionControllerProvider).handleUnauthorized();
    };
    return services;
}

OrdersPageState::OrdersPageState(QObject *parent)
    : QObject(parent)
    , m_langCode(QStringLiteral("es"))
    , m_search(new PosTextController(this))
    , m_rows(new OrderListModel(this))
{
    connect(m_search, &PosTextController::textChanged, this, &OrdersPageState::onSearchChanged);
    rebuildView();
}

OrdersPageState::~OrdersPageState()
{
    m_shown = false;
}

void OrdersPageState::componentComplete()
{
    if (Scope *scope = Scope::of(qmlEngine(this)))
        attach(*scope);
}

void OrdersPageState::attach(Scope &scope)
{
    attach(scope, services(scope));
}

void OrdersPageState::attach(Scope &scope, Services services)
{
    if (m_scope)
        return;
    m_scope = &scope;
    m_services = std::move(services);

    const PosTextSource &language = scope.read(cashierControllerLangProvider);
    setLangCode(language.current());
    language.watch(this, [this](const QString &code) { setLangCode(code); });

    PosRealtimeController &realtime = scope.read(posRealtimeControllerProvider);
    m_refreshTick = realtime.refreshTick();
    connect(&realtime, &PosRealtimeController::stateChanged, this,
        [this, realtime = QPointer<PosRealtimeController>(&realtime)] {
            if (realtime)
                onRefreshTick(realtime->refreshTick());
        });
    // The rows show times in the restaurant's zone and formats, which come with the session.
    if (scope.exists(posSessionControllerProvider)) {
        connect(&scope.read(posSessionControllerProvider), &PosSessionController::stateChanged,
            this, [this] {
                rebuildView();
                emit changed();
            });
    }

    QTimer::singleShot(0, this, [this] {
        spawn(loadOrders());
        spawn(loadReceiptReprintPreference());
    });
}

void OrdersPageState::setContext(QQuickItem *context)
{
    if (context == m_context)
        return;
    m_context = context;
    emit contextChanged();
}

void OrdersPageState::setState(OrdersPageData next)
{
    if (next == m_state)
        return;
    m_state = std::move(next);
    rebuildView();
    emit changed();
}

void OrdersPageState::setLangCode(const QString &code)
{
    if (code.isEmpty() || code == m_langCode)
        return;
    m_langCode = code;
    rebuildView();
    emit textsChanged();
    emit changed();
}

void OrdersPageState::spawn(QCoro::Task<> task)
{
    // Every task of the page catches its own failures; this only keeps the event loop safe.
    posSpawn(std::move(task), [](std::exception_ptr) {});
}

QString OrdersPageState::text(OrdersText key) const
{
    return ordersText(m_langCode, key);
}

QString OrdersPageState::restaurantCurrency() const
{
    return m_scope ? m_scope->read(posSessionStateProvider).currency : QString();
}

PosDateTimePreferences OrdersPageState::dateTimePreferences() const
{
    PosDateTimePreferences preferences;
    if (!m_scope)
        return preferences;
    const PosSessionState &session = m_scope->read(posSessionStateProvider);
    preferences.timezone = session.timezone;
    preferences.effectiveDateFormat = session.effectiveDateFormat;
    preferences.effectiveTimeFormat = session.effectiveTimeFormat;
    return preferences;
}

void OrdersPageState::rebuildView()
{
    const PosDateTimePreferences preferences = dateTimePreferences();
    QList<OrderRowView> rows;
    for (const OrderSummary &order : m_state.filteredOrders()) {
        OrderRowView row;
        row.orderId = order.id;
        row.label = order.label;
        row.typeLabel = typeLabel(m_langCode, order);
        row.statusLabel = orderStatusLabel(m_langCode, order.status);
        row.context = order.context;
        row.totalText = formatMoneyMinor(order.totalMinor, order.currency);
        row.timeText = order.timeText(preferences);
        rows.append(row);
    }
    m_rows->setRows(std::move(rows));

    auto keep = [this](auto &kept, auto fresh, void (OrdersPageState::*announce)()) {
        if (fresh == kept)
            return;
        kept = std::move(fresh);
        emit(this->*announce)();
    };
    keep(m_view.filters, buildFilters(), &OrdersPageState::filtersChanged);
    keep(m_view.metrics, buildMetrics(), &OrdersPageState::metricsChanged);
    keep(m_view.sections, buildSections(), &OrdersPageState::sectionsChanged);
    keep(m_view.pickupCard, buildPickupCard(), &OrdersPageState::pickupCardChanged);
    keep(m_view.actions, buildActions(), &OrdersPageState::actionsChanged);
}

// ---- Texts ----------------------------------------------------------------------------------

QString OrdersPageState::title() const
{
    return posT(m_langCode, QStringLiteral("nav.orders"));
}

QString OrdersPageState::refreshTooltip() const
{
    return posT(m_langCode, QStringLiteral("common.refresh"));
}

QString OrdersPageState::retryLabel() const
{
    return posT(m_langCode, QStringLiteral("common.retry"));
}

QString OrdersPageState::subtitle() const
{
    return hasThirdPartyPlatformOrders(m_state.orders)
        ? text(OrdersText::subtitleWithPlatforms)
        : text(OrdersText::subtitle);
}

QVariantList OrdersPageState::buildFilters() const
{
    QStringList values { QStringLiteral("all"), QStringLiteral("dine_in"),
        QStringLiteral("delivery"), QStringLiteral("takeaway") };
    if (hasThirdPartyPlatformOrders(m_state.orders))
        values.append(QStringLiteral("platform"));
    QVariantList chips;
    for (const QString &value : std::as_const(values)) {
        chips.append(QVariantMap { { QStringLiteral("value"), value },
            { QStringLiteral("label"), filterLabel(m_langCode, value) },
            { QStringLiteral("selected"), value == m_state.typeFilter } });
    }
    return chips;
}

QVariantList OrdersPageState::buildMetrics() const
{
    const OrderCounters counters = countOrders(m_state.orders);
    auto metric = [](const QString &label, int value, const char *icon) {
        return QVariantMap { { QStringLiteral("label"), label },
            { QStringLiteral("value"), QString::number(value) },
            { QStringLiteral("icon"), QString::fromLatin1(icon) } };
    };
    return {
        metric(text(OrdersText::metricPending), counters.pending, "pending_actions"),
        metric(text(OrdersText::metricPreparing), counters.preparing, "soup_kitchen"),
        metric(text(OrdersText::metricUnpaid), counters.unpaid, "payments"),
        metric(text(OrdersText::metricLoaded), counters.loaded, "receipt_long"),
    };
}

QString OrdersPageState::listView() const
{
    // The rows on screen win over an error: a failed reload leaves the previous rows.
    const bool noRows = m_rows->rowCount() == 0;
    if (m_state.loading && noRows)
        return QStringLiteral("progress");
    if (!m_state.listError.isEmpty() && noRows)
        return QStringLiteral("error");
    return noRows ? QStringLiteral("empty") : QStringLiteral("rows");
}

QString OrdersPageState::selectedLabel() const
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
    return order ? order->label : QString();
}

QString OrdersPageState::selectedSubtitle() const
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
    return order ? typeLabel(m_langCode, *order) + QStringLiteral(" / ") + order->context
                 : QString();
}

// ---- The detail panel -----------------------------------------------------------------------

QString OrdersPageState::detailBody() const
{
    if (!m_state.selectedOrder())
        return QStringLiteral("none");
    const OrderDetailData *own = m_state.selectedDetail();
    if (m_state.detailLoading && !own)
        return QStringLiteral("progress");
    // An error takes the place of the lines, also of older ones.
    if (!m_state.detailError.isEmpty())
        return QStringLiteral("error");
    return own && !own->lines.isEmpty() ? QStringLiteral("sections") : QStringLiteral("empty");
}

QString OrdersPageState::noteText() const
{
    const OrderDetailData *own = m_state.selectedDetail();
    if (!own || own->customerNote.isEmpty())
        return QString();
    return text(OrdersText::orderNote) + QStringLiteral(": ")
        + own->customerNote;
}

QList<BatchSectionView> OrdersPageState::sectionViews() const
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
    const OrderDetailData *own = m_state.selectedDetail();
    if (!order || !own)
        return {};
    return orderDetailSections(*own, order->currency, m_state.decidingBatchNo,
        m_state.offer().decideBatches, m_langCode);
}

QVariantList OrdersPageState::buildSections() const
{
    QVariantList out;
    for (const BatchSectionView &section : sectionViews())
        out.append(toVariant(section));
    return out;
}

QString OrdersPageState::amountLabel() const
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
    if (!order)
        return QString();
    if (isRefunded(*order))
        return posT(m_langCode, QStringLiteral("refund.order_refunded_total"));
    return order->canRefund() ? text(OrdersText::paid) : text(OrdersText::due);
}

QString OrdersPageState::amountText() const
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
    if (!order)
        return QString();
    qint64 amount = order->totalMinor;
    // Until the detail lists the payments, a fully refunded order gave back its total.
    if (const OrderDetailData *own = m_state.selectedDetail();
        isRefunded(*order) && own && own->refundedMinor)
        amount = *own->refundedMinor;
    return formatMoneyMinor(amount, order->currency);
}

QVariantMap OrdersPageState::buildPickupCard() const
{
    const OrderDetailData *own = m_state.selectedDetail();
    const TakeawayFulfillmentStage stage
        = own ? own->fulfillment.stage : TakeawayFulfillmentStage::notApplicable;
    const OrderActionOffer offer = m_state.offer();
    QVariantMap card { { QStringLiteral("stage"), QString() }, { QStringLiteral("title"), QString() },
        { QStringLiteral("text"), QString() }, { QStringLiteral("buttonLabel"), QString() },
        { QStringLiteral("busy"), offer.pickupBusy },
        { QStringLiteral("canConfirm"), offer.confirmPickup } };
    if (stage == TakeawayFulfillmentStage::readyForPickup) {
        card[QStringLiteral("stage")] = QStringLiteral("ready");
        card[QStringLiteral("title")] = text(OrdersText::readyForPickup);
        card[QStringLiteral("text")]
            = text(OrdersText::readyForPickupHint);
        card[QStringLiteral("buttonLabel")]
            = text(OrdersText::confirmPickupAndComplete);
    } else if (stage == TakeawayFulfillmentStage::waitingForKitchen) {
        card[QStringLiteral("stage")] = QStringLiteral("waiting");
        card[QStringLiteral("title")]
            = text(OrdersText::waitingForKitchen);
        card[QStringLiteral("text")]
            = text(OrdersText::waitingForKitchenHint);
    }
    return card;
}

QVariantList OrdersPageState::buildActions() const
{
    const OrderActionOffer offer = m_state.offer();
    auto button = [](const char *kind, const QString &label, const char *icon, const char *variant) {
        return QVariantMap { { QStringLiteral("kind"), QLatin1String(kind) },
            { QStringLiteral("label"), label }, { QStringLiteral("icon"), QLatin1String(icon) },
            { QStringLiteral("variant"), QLatin1String(variant) } };
    };
    QVariantList out;
    if (offer.reprint)
        out.append(button("reprint", text(OrdersText::reprintReceipt),
            "print", "outlined"));
    if (offer.cancelUnpaid)
        out.append(button("cancelUnpaid", posT(m_langCode, QStringLiteral("payment_gate.cancel_unpaid")),
            "cancel", "danger"));
    if (offer.refund)
        out.append(button("refund", text(OrdersText::refund), "", "outlined"));
    if (offer.split)
        out.append(button("split", posT(m_langCode, QStringLiteral("cashier.split_checkout")),
            "call_split", "outlined"));
    if (offer.settle)
        out.append(button("settle", posT(m_langCode, QStringLiteral("cashier.settlement")),
            "payments", "filled"));
    return out;
}

// ---- Operations -----------------------------------------------------------------------------

void OrdersPageState::setTypeFilter(const QString &value)
{
    OrdersPageData next = m_state;
    next.typeFilter = value;
    next.selectFirstFiltered();
    setState(std::move(next));
}

void OrdersPageState::onSearchChanged()
{
    const QString typed = m_search->text();
    if (typed == m_state.searchText)
        return;
    OrdersPageData next = m_state;
    next.searchText = typed;
    next.selectFirstFiltered();
    setState(std::move(next));
}

void OrdersPageState::selectOrder(qint64 orderId)
{
    OrdersPageData next = m_state;
    next.selectedOrderId = orderId;
    setState(std::move(next));
    spawn(loadDetail(orderId));
}

void OrdersPageState::reload()
{
    spawn(loadOrders(true));
}

void OrdersPageState::openBills()
{
    QPointer<OrdersPageState> self(this);
    showOpenOrdersDialog(m_context, 0, {}, [self] {
        if (self)
            emit self->appendStarted();
    });
}

void OrdersPageState::leave()
{
    m_shown = false;
}

void OrdersPageState::onRefreshTick(qint64 tick)
{
    if (tick == m_refreshTick)
        return;
    m_refreshTick = tick;
    if (m_shown)
        spawn(loadOrders(true));
}

QCoro::Task<> OrdersPageState::loadReceiptReprintPreference()
{
    if (!m_scope)
        co_return;
    QPointer<OrdersPageState> self(this);
    POSPreferencesStore &store = m_scope->read(posPreferencesStoreProvider);
    std::optional<bool> enabled;
    try {
        auto reading = store.getBool(QString::fromLatin1(reprintEnabledKey));
        enabled = co_await std::move(reading);
    } catch (...) {
        // An unreadable switch leaves reprints offered.
        co_return;
    }
    if (!self || !m_shown)
        co_return;
    OrdersPageData next = m_state;
    next.reprintEnabled = enabled.value_or(true);
    setState(std::move(next));
}

QCoro::Task<> OrdersPageState::loadOrders(bool keepSelection)
{
    QPointer<OrdersPageState> self(this);
    const qint64 revision = ++m_listRevision;
    const std::shared_ptr<OrdersRepository> repository
        = m_services.repository ? m_services.repository() : nullptr;
    if (!repository) {
        OrdersPageData next = m_state;
        next.loading = false;
        next.listError = text(OrdersText::notConnected);
        next.orders.clear();
        next.detail.reset();
        setState(std::move(next));
        co_return;
    }
    {
        OrdersPageData next = m_state;
        next.loading = true;
        next.listError.clear();
        setState(std::move(next));
    }
    const std::function<void()> unauthorized = m_services.handleUnauthorized;
    const QString langCode = m_langCode;
    const QString currency = restaurantCurrency();
    const auto current = [&] { return self && self->m_shown && revision == self->m_listRevision; };
    const auto fail = [&](const QString &message) {
        OrdersPageData next = m_state;
        next.loading = false;
        next.listError = message;
        setState(std::move(next));
    };

    QList<OrderSummary> rows;
    std::exception_ptr failure;
    try {
        auto listing = repository->list(1, pageSize, QString(), QString(), 0);
        const QJsonObject answer = co_await std::move(listing);
        rows = OrderSummary::listFromAnswer(answer, currency);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!endsSession(failure, unauthorized) && current())
            fail(loadFailureText(failure, langCode));
        co_return;
    }
    if (!current())
        co_return;

    OrdersPageData next = m_state;
    next.orders = rows;
    next.loading = false;
    if (next.typeFilter == QLatin1String("platform") && !hasThirdPartyPlatformOrders(rows))
        next.typeFilter = QStringLiteral("all");
    if (!keepSelection || !containsOrder(rows, next.selectedOrderId))
        next.selectFirstFiltered();
    setState(std::move(next));

    OrderFocusController &focus = m_scope->read(orderFocusControllerProvider);
    const qint64 focusId = focus.state();
    if (focusId > 0 && containsOrder(rows, focusId)) {
        next = m_state;
        next.typeFilter = QStringLiteral("all");
        next.searchText.clear();
        next.selectedOrderId = focusId;
        next.detail.reset();
        next.detailError.clear();
        setState(std::move(next));
        // After the state, so that the emptied field does not select anything by itself.
        m_search->setText(QString());
        auto detailLoad = loadDetail(focusId);
        co_await std::move(detailLoad);
        if (self && m_shown && m_state.selectedOrderId == focusId)
            m_scope->read(orderFocusControllerProvider).consume(focusId);
        co_return;
    }
    if (m_state.selectedOrderId > 0) {
        auto detailLoad = loadDetail(m_state.selectedOrderId);
        co_await std::move(detailLoad);
    }
}

QCoro::Task<> OrdersPageState::loadDetail(qint64 orderId)
{
    const std::shared_ptr<OrdersRepository> repository
        = m_services.repository ? m_services.repository() : nullptr;
    if (!repository || orderId <= 0)
        co_return;
    QPointer<OrdersPageState> self(this);
    const qint64 revision = ++m_detailRevision;
    {
        OrdersPageData next = m_state;
        next.detailLoading = true;
        next.detailError.clear();
        setState(std::move(next));
    }
    qint64 expectedItems = 0;
    for (const OrderSummary &row : std::as_const(m_state.orders)) {
        if (row.id == orderId)
            expectedItems = row.itemCount;
    }
    const std::function<void()> unauthorized = m_services.handleUnauthorized;
    const QString langCode = m_langCode;
    // The scope outlives every page, and with it the delay.
    const PosDelay &delay = m_scope->read(posDelayProvider);
    const auto current = [&] { return self && self->m_shown && revision == self->m_detailRevision; };
    const auto fail = [&](const QString &message) {
        OrdersPageData next = m_state;
        next.detailLoading = false;
        next.detailError = message;
        setState(std::move(next));
    };

    // The service may list an order before its lines are stored: a few short retries.
    OrderDetailData detail;
    std::exception_ptr failure;
    try {
        for (int attempt = 0; attempt < 3; ++attempt) {
            auto reading = repository->get(orderId);
            const QJsonObject answer = co_await std::move(reading);
            detail = OrderDetailData::fromMap(answer);
            if (!detail.lines.isEmpty() || expectedItems == 0)
                break;
            auto waiting = delay.sleep(std::chrono::milliseconds(150 * (attempt + 1)));
            co_await std::move(waiting);
            if (!self || !self->m_shown)
                co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!endsSession(failure, unauthorized) && current())
            fail(loadFailureText(failure, langCode));
        co_return;
    }
    if (!current())
        co_return;
    OrdersPageData next = m_state;
    // A load for an order that is no longer selected only stops showing progress.
    next.detailLoading = false;
    if (next.selectedOrderId == orderId) {
        next.detail = LoadedOrderDetail { orderId, detail };
        next.detailError = expectedItems > 0 && detail.lines.isEmpty()
            ? text(OrdersText::detailsNotSynced)
            : QString();
    }
    setState(std::move(next));
}

// ---- Actions on the selected order ----------------------------------------------------------

void OrdersPageState::runAction(const QString &kind)
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
    if (!order)
        return;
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
    if (order)
        spawn(loadDetail(order->id));
}

void OrdersPageState::acceptBatch(const QString &batchNo)
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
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
    if (m_context && m_context->window())
        showPosSnackBar(m_context, message, QStringLiteral("orders-message"));
}

void OrdersPageState::mark(QSet<qint64> OrdersPageData::*markers, qint64 orderId, bool running)
{
    OrdersPageData next = m_state;
    if (running)
        (next.*markers).insert(orderId);
    else
        (next.*markers).remove(orderId);
    setState(std::move(next));
}

void OrdersPageState::setDecidingBatchNo(const QString &batchNo)
{
    OrdersPageData next = m_state;
    next.decidingBatchNo = batchNo;
    setState(std::move(next));
}

QString OrdersPageState::actionFailureText(std::exception_ptr failure) const
{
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
    const std::shared_ptr<OrdersRepository> repository
        = m_services.repository ? m_services.repository() : nullptr;
    if (!repository)
        co_return;
    QPointer<OrdersPageState> self(this);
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
    auto t = [this](const char *key) { return posT(m_langCode, QString::fromLatin1(key)); };
    auto asking = showPosConfirmDialog(m_context, t("payment_gate.cancel_title"),
        t("payment_gate.notice_title"), t("payment_gate.cancel_message"), QStringLiteral("cancel"),
        t("payment_gate.cancel_confirm"), t("common.cancel"), QStringLiteral("cancel"), true);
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
        failure = std::current_exception();
    }
    const bool sessionEnded = failure && endsSession(failure, unauthorized);
    if (!shown(self))
        co_return;
    if (sessionEnded) {
        mark(&OrdersPageData::confirmingPickup, order.id, false);
        co_return;
    }
    if (!failure) {
        showMessage(text(OrdersText::pickupConfirmed));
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
    if (!m_state.decidingBatchNo.isEmpty())
        co_return;
    // Only an addition of the selected order's own detail that still waits.
    const OrderDetailData *own = m_state.selectedOrderId == order.id ? m_state.selectedDetail() : nullptr;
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
        auto reload = loadDetail(order.id);
        co_await std::move(reload);
    }
    if (shown(self))
        setDecidingBatchNo(QString());
}

QCoro::Task<> OrdersPageState::refundOrder(OrderSummary order)
{
    QPointer<OrdersPageState> self(this);
    auto refunding = showRefundDialog(m_context, order.id);
    const std::optional<bool> refunded = co_await std::move(refunding);
    if (refunded.value_or(false) && shown(self)) {
        auto reload = loadOrders(true);
        co_await std::move(reload);
    }
}

} // namespace quorvale
