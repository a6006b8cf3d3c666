/*
 * Keeps what the page shows in one value, m_state. Operations copy it, change the copy and hand it
 * to setState, which drops an equal value and otherwise stores it, rebuilds the rows and kept view
 * values, and then announces the change. attach ties the page to the scope's language, realtime,
 * payment and session sources and queues the first load. A filter, a search or a tap stores the
 * new selection first and then reads that order's detail in a spawned task. Free functions over
 * the rows do the filtering and counting.
 */
#include "features/orders/presentation/orders_page_state.h"

#include "core/pos_async.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/auth/application/pos_session_services.h"
#include "features/cashier/presentation/open_orders_dialog.h"
#include "features/checkout/application/pending_payment_follower.h"
#include "features/orders/application/order_focus_controller.h"
#include "features/orders/data/orders_repository.h"
#include "features/orders/presentation/order_labels.h"
#include "features/realtime/application/pos_realtime_controller.h"
#include "quorvale_core/money_format.h"
#include "shared/time/pos_time_formatter.h"

#include <QTimer>

#include <algorithm>

// The page's rules over its rows, its life with the scope, and the operations of its header and
// list; the texts and the detail panel, the loads and the actions on an order stand apart.

namespace quorvale {

namespace {

bool passesType(const OrderSummary &row, const QString &typeFilter)
{
    if (typeFilter == QLatin1String("all"))
        return true;
    // A platform order passes its own type's chip as well.
    if (typeFilter == QLatin1String("platform"))
        return row.orderSource == QLatin1String("platform");
    return row.orderType == typeFilter;
}

// The query must already be trimmed and lower-cased, as filterOrders does; only the fields are
// lowered here, so a capital letter in the query would find nothing.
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

} // namespace

QList<OrderSummary> filterOrders(
    const QList<OrderSummary> &orders, const QString &typeFilter, const QString &searchText)
{
    // Prepared once for all rows: " Ab12 " becomes "ab12", and a search of spaces alone becomes
    // empty and lets all rows pass.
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

// The counters overlap: an accepted order that can still be settled adds one to preparing, one to
// unpaid and one to loaded, so they need not add up to loaded.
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

// Returns a copy, because the filtered list it searches is a temporary. An id that the filter
// hides gives no order, though selectedOrderId keeps it.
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

// Works on the filter and search already stored in this value, so set those first. An id of 0
// means no selection.
void OrdersPageData::selectFirstFiltered()
{
    const QList<OrderSummary> rows = filteredOrders();
    selectedOrderId = rows.isEmpty() ? 0 : rows.constFirst().id;
    detail.reset();
    detailError.clear();
}

// Points into this value's own detail, so the pointer must not be kept past a change of the state.
// While another order's detail is still held, the ids differ and the result is null.
const OrderDetailData *OrdersPageData::selectedDetail() const
{
    return detail && detail->orderId == selectedOrderId && selectedOrderId > 0 ? &detail->data
                                                                              : nullptr;
}

// Starts with everything off and returns that when no filtered row is selected. The order's own
// rules come from its list row, the pickup stage from its detail, and the sets of running actions
// take away the button of an order already being worked on.
OrderActionOffer OrdersPageData::offer() const
{
    OrderActionOffer offer;
    const std::optional<OrderSummary> order = selectedOrder();
    if (!order)
        return offer;
    const OrderDetailData *own = selectedDetail();
    offer.retry = true;
    offer.pickupBusy = confirmingPickup.contains(order->id);
    // Without a detail read for this very order the stage is unknown, so the button stays away
    // until that detail has arrived.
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
    // The calls may be made after the scope is gone; the guarded pointer then yields no
    // repository, and an unauthorized answer is ignored.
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
    // Runs before a scope is attached, so it works with the default date preferences and the
    // initial language.
    rebuildView();
}

OrdersPageState::~OrdersPageState()
{
    // QObject clears guarded pointers in its own destructor, which runs after this one; the flag
    // already marks the page as gone before that.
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
    // Only the first attach counts. A second one would connect the sources twice and load twice
    // for one change, so a page attached by hand also keeps its services when componentComplete
    // runs.
    if (m_scope)
        return;
    m_scope = &scope;
    m_services = std::move(services);

    const PosTextSource &language = scope.read(cashierControllerLangProvider);
    // The current language is taken first, because watch is there for later changes.
    setLangCode(language.current());
    language.watch(this, [this](const QString &code) { setLangCode(code); });

    PosRealtimeController &realtime = scope.read(posRealtimeControllerProvider);
    // The counter's present value is the baseline, so a state change that leaves it alone does not
    // cause a reload on top of the first load.
    m_refreshTick = realtime.refreshTick();
    connect(&realtime, &PosRealtimeController::stateChanged, this,
        [this, realtime = QPointer<PosRealtimeController>(&realtime)] {
            if (realtime)
                onRefreshTick(realtime->refreshTick());
        });
    // A payment this terminal took or left pending moved an order's money: the rows and the
    // detail read it again, as for a change the service announces.
    connect(&scope.read(pendingPaymentFollowerProvider), &PendingPaymentFollower::orderPaymentChanged,
        this, [this] {
            if (m_shown)
                spawn(loadOrders(true));
        });
    // The rows show times in the restaurant's zone and formats, which come with the session.
    if (scope.exists(posSessionControllerProvider)) {
        // A session change alters the time zone and formats but not m_state, so setState would see
        // equal values and do nothing; the view is rebuilt and announced directly.
        connect(&scope.read(posSessionControllerProvider), &PosSessionController::stateChanged,
            this, [this] {
                rebuildView();
                emit changed();
            });
    }

    // Waits for the next turn of the event loop, so the caller finishes its own work before the
    // loads begin. With this as the context, the call is dropped if the page is destroyed first.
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
    // The order matters: rebuildView reads m_state, and handlers of changed read the kept view
    // values, so the state is stored first and announced last.
    m_state = std::move(next);
    rebuildView();
    emit changed();
}

void OrdersPageState::setLangCode(const QString &code)
{
    // An empty code is ignored and the language in use stays.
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

// Before attach the defaults are returned; afterwards the session is read anew on each call, so a
// later rebuild picks up its current zone and formats.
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
    // The list is handed over even when nothing changed; setRows compares it and keeps quiet if it
    // is equal.
    m_rows->setRows(std::move(rows));

    // Stores the fresh value before it emits, so that a binding woken by the signal reads the new
    // one. An equal value emits nothing.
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

// ---- Operations -----------------------------------------------------------------------------

void OrdersPageState::setTypeFilter(const QString &value)
{
    // Tapping the chip already chosen is not ignored: the selection returns to the first row and
    // its detail is read again.
    OrdersPageData next = m_state;
    next.typeFilter = value;
    showFirstFiltered(std::move(next));
}

void OrdersPageState::onSearchChanged()
{
    const QString typed = m_search->text();
    // A signal without a new text must stop here, or it would move the selection back to the first
    // row.
    if (typed == m_state.searchText)
        return;
    OrdersPageData next = m_state;
    next.searchText = typed;
    showFirstFiltered(std::move(next));
}

void OrdersPageState::showFirstFiltered(OrdersPageData next)
{
    // Taken before selectFirstFiltered, which drops the detail. If order 7 was shown and is picked
    // again, its detail is put back; if order 9 is picked, it stays dropped.
    const std::optional<LoadedOrderDetail> shown = next.detail;
    next.selectFirstFiltered();
    const qint64 picked = next.selectedOrderId;
    // The same order still picked keeps its lines on screen while they are read again.
    if (shown && shown->orderId == picked)
        next.detail = shown;
    setState(std::move(next));
    // The order a filter or search picks is read as a tapped one is: its items and what it owes
    // are the service's now, not the list row's from the last load.
    if (picked > 0)
        spawn(loadDetail(picked));
}

// The old detail may stay in the state, since selectedDetail compares ids and does not give it out
// for the new order. Tapping the selected order changes no state but still reads its detail again.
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
    // The dialog's callback can run after the page is gone, so it goes through a guarded pointer.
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
    // The realtime state also changes for other reasons. With 7 remembered, another 7 does nothing
    // and 8 reloads.
    if (tick == m_refreshTick)
        return;
    // Remembered even when the page is no longer shown; only the load depends on m_shown.
    m_refreshTick = tick;
    if (m_shown)
        spawn(loadOrders(true));
}

} // namespace quorvale
