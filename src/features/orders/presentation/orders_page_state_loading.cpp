/*
 * Fills the page state from the repository and the preferences store. loadOrders reads one page of
 * rows, settles the filter and the selection, and goes on to loadDetail for the focused or
 * selected order. Both take a number from their own revision counter at the start and apply an
 * answer only while that number is the latest and the page is shown. State is changed on a copy of
 * m_state and published with setState. A 401 goes to the session, other failures become an error
 * text in the state.
 */
#include "features/orders/presentation/orders_page_state.h"

#include "core/pos_async.h"
#include "features/auth/application/pos_session_services.h"
#include "features/orders/application/order_focus_controller.h"
#include "features/orders/presentation/orders_page_state_internal.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/preferences/pos_preferences_store.h"

#include <algorithm>
#include <chrono>

// Loading the list, one order's detail and the reprint switch; only the latest load of each
// kind applies, and only while the page is shown.

namespace quorvale {

using orderspage::endsSession;

namespace {

// What a failed load shows: the service's text, or the network text for anything else (an
// answer that does not read among it).
QString loadFailureText(std::exception_ptr failure, const QString &langCode)
{
    // Unlike actionFailureText, this uses the message as it stands, without a lookup by code. The
    // pointer must not be null, since it is thrown again to find its type.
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

} // namespace

// The two member pointers choose the pair of fields, the list's or the detail's. Only these two
// change, so rows or a detail loaded earlier stay in the state.
void OrdersPageState::failLoad(
    bool OrdersPageData::*loading, QString OrdersPageData::*error, const QString &message)
{
    OrdersPageData next = m_state;
    next.*loading = false;
    next.*error = message;
    setState(std::move(next));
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
    // A switch without a stored value counts as on.
    next.reprintEnabled = enabled.value_or(true);
    setState(std::move(next));
}

QCoro::Task<> OrdersPageState::loadOrders(bool keepSelection)
{
    QPointer<OrdersPageState> self(this);
    // A later call makes this one stale: if load 6 starts while load 5 waits, answer 5 is dropped,
    // whichever arrives first. The number is taken before the repository check, so an older load
    // cannot refill the list after it was emptied below.
    const qint64 revision = ++m_listRevision;
    const std::shared_ptr<OrdersRepository> repository
        = m_services.repository ? m_services.repository() : nullptr;
    // Without a client the rows and the detail are removed, whereas a failed request keeps them
    // and only records its error.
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
    // Read before the wait, because the rows are parsed with it before current() is asked, when
    // the page may already be gone.
    const QString currency = restaurantCurrency();
    // self comes first, as the other two tests read members of the page. The captured references
    // point into the coroutine frame, which lives as long as the lambda is used.
    const auto current = [&] { return self && self->m_shown && revision == self->m_listRevision; };

    QList<OrderSummary> rows;
    std::exception_ptr failure;
    try {
        // Only the first page is requested, so an order beyond pageSize rows is not in
        // m_state.orders and cannot be selected or focused from it.
        auto listing = repository->list(1, pageSize, QString(), QString(), 0);
        const QJsonObject answer = co_await std::move(listing);
        rows = OrderSummary::listFromAnswer(answer, currency);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // endsSession stands first so that a 401 is passed on even by a stale load; current()
        // decides only whether the error is shown.
        if (!endsSession(failure, unauthorized) && current())
            failLoad(&OrdersPageData::loading, &OrdersPageData::listError,
                loadFailureText(failure, langCode));
        co_return;
    }
    if (!current())
        co_return;

    // Copied after the wait, so that a selection, filter or search changed meanwhile is kept.
    OrdersPageData next = m_state;
    next.orders = rows;
    next.loading = false;
    // buildFilters offers the platform chip only while such orders are loaded. Without this reset
    // the list would stay filtered by a chip that is gone.
    if (next.typeFilter == QLatin1String("platform") && !hasThirdPartyPlatformOrders(rows))
        next.typeFilter = QStringLiteral("all");
    // keepSelection holds only while the order is listed: with order 7 selected and rows 8 and 9
    // loaded, a new row is selected even for true. This follows the filter reset because the
    // choice depends on the filter.
    if (!keepSelection || !containsOrder(rows, next.selectedOrderId))
        next.selectFirstFiltered();
    setState(std::move(next));

    OrderFocusController &focus = m_scope->read(orderFocusControllerProvider);
    const qint64 focusId = focus.state();
    // A focus on an order that is not among the rows is left unconsumed, so a later load can still
    // honour it.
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
        // The focus is consumed only if the order is still selected after the wait; if staff
        // picked another one, the request stays.
        if (self && m_shown && m_state.selectedOrderId == focusId)
            m_scope->read(orderFocusControllerProvider).consume(focusId);
        co_return;
    }
    // A kept selection also gets its detail read again, since the order may have changed along
    // with the list.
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
    // The count comes from the list row. An order that is not listed leaves it at 0, which turns
    // off both the retries and the text about missing lines.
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
            // Pauses of 150 and 300 ms lie between the three reads, and 450 ms follow a third read
            // without lines.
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
            failLoad(&OrdersPageData::detailLoading, &OrdersPageData::detailError,
                loadFailureText(failure, langCode));
        co_return;
    }
    if (!current())
        co_return;
    OrdersPageData next = m_state;
    // A load for an order that is no longer selected only stops showing progress.
    next.detailLoading = false;
    if (next.selectedOrderId == orderId) {
        next.detail = LoadedOrderDetail { orderId, detail };
        // Lines that were expected but are still missing give an error text: a row with 3 items
        // and no lines shows detailsNotSynced, while a row with 0 items is accepted as empty.
        next.detailError = expectedItems > 0 && detail.lines.isEmpty()
            ? text(OrdersText::detailsNotSynced)
            : QString();
    }
    setState(std::move(next));
}

} // namespace quorvale
