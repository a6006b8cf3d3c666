/*
 * Loads the menu catalogue and the table list, shows a cached copy while the service is asked, and
 * schedules the next load for the time the service suggests. Catalogue and table loads each leave
 * one pending request and join a drain, a coroutine that works through the newest request of its
 * kind while callers wait for its end. Each request carries the session and context generations it
 * was made under, and these are compared again after a wait before anything is written. A sequence
 * number shared by both paths keeps an older table list from replacing a newer one.
 */
#include "features/cashier/application/cashier_catalog_refresh_state.h"

#include "core/pos_async.h"
#include "features/cashier/application/cashier_completion.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "features/cashier/data/cashier_json_dates.h"
#include "features/cashier/data/catalog_mapping.h"
#include "features/cashier/data/pos_catalog_cache_repository.h"
#include "features/cashier/data/table_mapping.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/i18n/pos_i18n.h"

#include <QTimer>

#include <algorithm>

namespace quorvale {

namespace {

// Used when the service names no readable time: 15 minutes. The two limits below keep a named time
// between 5 seconds and 30 minutes.
constexpr std::chrono::seconds fallbackRevalidation { 900 };
constexpr std::chrono::seconds soonestRevalidation { 5 };
constexpr std::chrono::seconds latestRevalidation { 1800 };

std::optional<QString> hintOf(const QJsonObject &answer)
{
    const QJsonValue value = answer.value(QLatin1String("next_revalidate_at"));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// An HTTP 401 of the service; anything else is a failed refresh.
bool isUnauthorized(std::exception_ptr error)
{
    try {
        // Rethrowing is how the type behind an exception_ptr can be examined. The pointer must not
        // be null; both callers pass one captured in a catch block.
        std::rethrow_exception(error);
    } catch (const PosApiException &api) {
        return api.statusCode() == 401;
    } catch (...) {
        return false;
    }
}

} // namespace

std::chrono::seconds cashierCatalogRevalidationDelay(
    const std::optional<QString> &hint, const QDateTime &now)
{
    const std::optional<QDateTime> at = cashierParseDateTime(hint);
    if (!at)
        return fallbackRevalidation;
    // A time in the past gives a negative number, which the clamp lifts to 5. At 12:00:00 a hint
    // of 12:10:00 gives 600 seconds, 11:59:00 gives -60 and so 5, and 14:00:00 gives 7200 and so
    // 1800.
    const std::chrono::seconds delay(now.secsTo(*at));
    return std::clamp(delay, soonestRevalidation, latestRevalidation);
}

CashierCatalogRefreshState::CashierCatalogRefreshState(
    CashierBehaviourHost &host, POSCatalogCacheRepository *cache)
    : CashierBehaviour(host)
    , m_cache(cache)
{
}

CashierCatalogRefreshState::~CashierCatalogRefreshState() = default;

QString CashierCatalogRefreshState::text(const char *key) const
{
    return posT(host().state().langCode, QLatin1String(key));
}

CashierCatalogContext CashierCatalogRefreshState::currentContext() const
{
    const CashierState &state = host().state();
    const PosSessionState &session = host().session().state;
    return { host().catalogAreaId(state), state.langCode, state.orderType, session.restaurantId,
        session.terminalId };
}

std::optional<CashierCatalogRefreshState::Request> CashierCatalogRefreshState::makeRequest(
    bool forceRefresh) const
{
    const CashierSession &session = host().session();
    // Without a client or a restaurant there is nothing to ask, and the callers return without
    // touching the state.
    if (!session.client || session.state.restaurantId < 1)
        return std::nullopt;
    return Request { currentContext(), session.client, session.state.currency, m_sessionGeneration,
        m_contextGeneration, forceRefresh };
}

bool CashierCatalogRefreshState::isSameSession(const Request &request) const
{
    if (request.sessionGeneration != m_sessionGeneration)
        return false;
    // The client is compared by pointer, so signing in again to the same restaurant and terminal
    // with a new client still makes older requests stale.
    const CashierSession &session = host().session();
    return session.state.restaurantId == request.context.restaurantId
        && session.state.terminalId == request.context.terminalId
        && session.client == request.client;
}

bool CashierCatalogRefreshState::isCurrent(const Request &request) const
{
    // The context is also compared with the present one, so a change of area, language or order
    // type is noticed even before a new load has been requested for it.
    return isSameSession(request) && request.contextGeneration == m_contextGeneration
        && request.context == currentContext();
}

bool CashierCatalogRefreshState::hasUsableCatalog(const Request &request) const
{
    // A ready catalogue with no recorded context is accepted as it stands; a recorded one must
    // match the request.
    return host().state().catalogStatus == CatalogStatus::ready
        && (!m_appliedContext || *m_appliedContext == request.context);
}

QCoro::Task<> CashierCatalogRefreshState::loadCatalog(bool forceRefresh)
{
    const std::optional<Request> first = makeRequest(forceRefresh);
    if (!first)
        co_return;
    const CashierCatalogContext &context = first->context;
    if (context != m_requestedContext) {
        m_requestedContext = context;
        ++m_contextGeneration;
        // The dishes shown belong to another context.
        if (m_appliedContext && *m_appliedContext != context) {
            // Leaving the ready status also makes hasUsableCatalog false, which lets
            // refreshCatalog put a cached copy of the new context on screen.
            host().replaceState(host().state().copyWith(
                { .catalogStatus = CatalogStatus::loading, .catalogError = QString() }));
        }
    }
    // A pending forced load must not lose its force when a plain load for the same context
    // replaces it before the drain has picked it up.
    const bool forced = forceRefresh
        || (m_pendingCatalogRequest && m_pendingCatalogRequest->context == context
            && m_pendingCatalogRequest->forceRefresh);
    // Built anew instead of reusing the first request, which was made before the context
    // generation moved on and would be judged stale at once.
    m_pendingCatalogRequest = makeRequest(forced);
    co_await joinDrain(Drain::catalog);
}

QCoro::Task<> CashierCatalogRefreshState::joinDrain(Drain drain)
{
    std::shared_ptr<CashierCompletion> &running
        = drain == Drain::catalog ? m_catalogLoad : m_tableLoad;
    std::shared_ptr<CashierCompletion> completion = running;
    if (!completion) {
        completion = std::make_shared<CashierCompletion>();
        // The slot is filled before the drain starts, because the drain may finish within that
        // call and empty the slot itself. Filling it afterwards would leave a finished completion
        // there, and later callers would wait on it without starting a load.
        running = completion;
        posSpawn(runDrain(drain, m_sessionGeneration, completion));
    }
    co_await CashierCompletion::wait(completion);
}

QCoro::Task<> CashierCatalogRefreshState::runDrain(
    Drain drain, quint64 generation, std::shared_ptr<CashierCompletion> completion)
{
    const QPointer<QObject> alive(&host().lifetime());
    // Returns a reference to the member, so each pass of the loop sees what has been requested in
    // the meantime.
    const auto pending = [this, drain]() -> std::optional<Request> & {
        return drain == Drain::catalog ? m_pendingCatalogRequest : m_pendingTableRequest;
    };
    try {
        // Requests that arrive meanwhile replace one another: only the newest runs next.
        while (alive && generation == m_sessionGeneration && pending()) {
            Request request = std::move(*pending());
            // Emptied before the refresh is awaited; clearing it afterwards would wipe out a
            // request that arrived during the wait. Moving from the optional alone does not empty
            // it.
            pending().reset();
            if (drain == Drain::catalog)
                co_await refreshCatalog(std::move(request));
            else
                co_await refreshTableList(std::move(request));
        }
    } catch (...) {
        // A refresh reports its own failures in the state; nothing may stop the drain's end.
    }
    // After a disposal the slot may already belong to the next session's drain, so it is left
    // alone.
    if (alive && generation == m_sessionGeneration)
        (drain == Drain::catalog ? m_catalogLoad : m_tableLoad).reset();
    // Reached after a disposal too, so callers waiting on this drain are released. The completion
    // is the coroutine's own copy and needs no member.
    completion->finish();
}

QCoro::Task<> CashierCatalogRefreshState::refreshCatalog(Request request)
{
    const QPointer<QObject> alive(&host().lifetime());
    if (!alive || !isCurrent(request))
        co_return;
    const CashierCatalogContext context = request.context;

    bool cacheFailed = false;
    std::optional<POSCatalogCacheEntry> entry;
    if (m_cache) {
        try {
            entry = co_await m_cache->load(
                context.areaId, context.langCode, context.orderType, context.restaurantId);
        } catch (...) {
            // A failing cache does not stop the load. It is remembered and reported after the
            // service's data has been shown.
            cacheFailed = true;
        }
    }
    if (!alive || !isCurrent(request))
        co_return;

    // A usable catalogue is not replaced by the cached copy, which may be older. The entry is
    // still kept for the snapshot comparison below.
    if (!hasUsableCatalog(request)) {
        if (entry) {
            try {
                // A table list already received in this session is preferred to the one stored
                // with the cached menus.
                const CashierCatalog cached = buildCatalogFromApi(request.currency, entry->menus,
                    m_latestTablesJson ? *m_latestTablesJson : entry->tables, host().now());
                host().replaceState(host().catalogState(cached, host().state()));
                m_appliedContext = context;
            } catch (...) {
                cacheFailed = true;
                // Dropping the entry also keeps the step below from reusing menus that could not
                // be built.
                entry.reset();
            }
        }
        if (!entry) {
            host().replaceState(host().state().copyWith(
                { .catalogStatus = CatalogStatus::loading, .catalogError = QString() }));
        }
    }

    std::exception_ptr failure;
    try {
        PosApiClient &client = *request.client;
        const QJsonObject snapshot = co_await client.getCatalogSnapshot(
            context.restaurantId, context.areaId, context.langCode, context.orderType);
        if (!alive || !isCurrent(request))
            co_return;

        // Numbered when the request is sent, not when the answer arrives, so that lists fetched by
        // the two paths can be put in order.
        const quint64 sequence = ++m_tableRequestSequence;
        const QJsonObject tables = co_await client.listTables(context.restaurantId);
        if (!alive || !isCurrent(request))
            co_return;

        QJsonObject menus;
        // When the snapshot matches the cached entry, its menus are taken and the menu request is
        // saved. A forced load fetches them regardless.
        if (!request.forceRefresh && entry && entry->matchesSnapshot(snapshot)) {
            menus = entry->menus;
        } else {
            menus = co_await client.listMenus(
                context.restaurantId, context.areaId, context.langCode, context.orderType);
            if (!alive || !isCurrent(request))
                co_return;
        }

        CashierCatalog catalog = buildCatalogFromApi(request.currency, menus, tables, host().now());
        // If this list was number 4 and a table refresh has already applied number 5, the
        // catalogue is new but keeps the tables on show, and the applied number stays 5.
        const bool newestTables = sequence >= m_appliedTableSequence;
        if (newestTables)
            m_latestTablesJson = tables;
        else
            catalog.tables = host().state().tables;
        m_appliedTableSequence = std::max(m_appliedTableSequence, sequence);
        m_appliedContext = context;
        CashierState next = host().catalogState(catalog, host().state());
        if (newestTables && !next.tableRefreshError.isEmpty())
            next.tableRefreshError.clear();
        host().replaceState(std::move(next));

        const std::optional<QString> snapshotHint = hintOf(snapshot);
        // The snapshot's hint comes first and the menus' hint is the substitute. Scheduling
        // happens before the cache is written, so a slow or failing save does not hold it up.
        scheduleRevalidation(snapshotHint ? snapshotHint : hintOf(menus));

        if (m_cache) {
            try {
                co_await m_cache->save(context.areaId, context.langCode, menus, context.orderType,
                    context.restaurantId, m_latestTablesJson ? *m_latestTablesJson : tables);
            } catch (...) {
                cacheFailed = true;
            }
        }
        // The catalogue itself has loaded, so only the message is set and the status is left as it
        // is.
        if (alive && isCurrent(request) && cacheFailed) {
            host().replaceState(host().state().copyWith(
                { .catalogError = text("cashier.catalog_cache_unavailable") }));
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }

    // A failure of an outdated request is dropped, whatever it was, since a newer one reports for
    // itself.
    if (!alive || !isCurrent(request))
        co_return;
    if (isUnauthorized(failure)) {
        host().handleUnauthorized();
        co_return;
    }
    // Dishes already shown for this context stay on sale with a notice beside them; the error
    // status is kept for when there is nothing to show.
    if (hasUsableCatalog(request)) {
        host().replaceState(host().state().copyWith({ .catalogStatus = CatalogStatus::ready,
            .catalogError = text("cashier.catalog_refresh_failed") }));
    } else {
        host().replaceState(host().state().copyWith({ .catalogStatus = CatalogStatus::error,
            .catalogError = text("cashier.menu_load_failed") }));
    }
    // Passing no hint makes the next attempt come after the 15-minute fallback.
    scheduleRevalidation(std::nullopt);
}

QCoro::Task<> CashierCatalogRefreshState::refreshTables()
{
    std::optional<Request> request = makeRequest(false);
    if (!request)
        co_return;
    m_pendingTableRequest = std::move(request);
    co_await joinDrain(Drain::tables);
}

QCoro::Task<> CashierCatalogRefreshState::refreshTableList(Request request)
{
    const QPointer<QObject> alive(&host().lifetime());
    // Tables are requested by restaurant alone, so a change of language, area or order type does
    // not outdate this request; the session check is enough.
    if (!alive || !isSameSession(request))
        co_return;
    const quint64 sequence = ++m_tableRequestSequence;
    std::exception_ptr failure;
    try {
        const QJsonObject tables
            = co_await request.client->listTables(request.context.restaurantId);
        if (!alive || !isSameSession(request) || sequence < m_appliedTableSequence)
            co_return;
        // Built before any member is changed, so an answer that cannot be read leaves the earlier
        // list and its number in force.
        const QList<DiningTable> mapped = buildTablesFromApi(tables, host().state().currency);
        m_appliedTableSequence = sequence;
        m_latestTablesJson = tables;
        // The selected table is matched against the new list first, and both go out in one
        // replacement, so the state does not hold the new list with an unreconciled selection.
        CashierState next
            = host().orderContext().reconcileSelectedTableContext(host().state(), mapped);
        host().replaceState(next.copyWith({ .tables = mapped, .tableRefreshError = QString() }));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !isSameSession(request))
        co_return;
    if (isUnauthorized(failure)) {
        host().handleUnauthorized();
        co_return;
    }
    // If a newer list has been applied meanwhile, this failure no longer matters and is not shown.
    if (sequence >= m_appliedTableSequence) {
        host().replaceState(host().state().copyWith(
            { .tableRefreshError = text("cashier.catalog_refresh_failed") }));
    }
}

void CashierCatalogRefreshState::scheduleRevalidation(const std::optional<QString> &hint)
{
    // Stopped before the session check, so a call outside a signed-in session also cancels the
    // earlier schedule.
    if (m_revalidationTimer)
        m_revalidationTimer->stop();
    if (host().session().state.phase != PosSessionPhase::authenticated)
        return;
    if (!m_revalidationTimer) {
        // Parented to the host's lifetime object, which deletes the timer along with itself.
        m_revalidationTimer = new QTimer(&host().lifetime());
        m_revalidationTimer->setSingleShot(true);
        // Not before the time the service names.
        m_revalidationTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_revalidationTimer, &QTimer::timeout, &host().lifetime(),
            [this] { posSpawn(loadCatalog()); });
    }
    m_revalidationTimer->start(
        std::chrono::milliseconds(cashierCatalogRevalidationDelay(hint, host().now())));
}

std::optional<std::chrono::milliseconds> CashierCatalogRefreshState::revalidationInterval() const
{
    if (!m_revalidationTimer || !m_revalidationTimer->isActive())
        return std::nullopt;
    // This is the full interval the timer was started with, not the time left.
    return m_revalidationTimer->intervalAsDuration();
}

void CashierCatalogRefreshState::disposeCatalogRefresh()
{
    // A drain still waiting sees the moved generation at its next check and stops without writing.
    // The table sequence numbers are not reset, so later requests still rank above earlier ones.
    ++m_sessionGeneration;
    ++m_contextGeneration;
    if (m_revalidationTimer)
        m_revalidationTimer->stop();
    m_pendingCatalogRequest.reset();
    m_pendingTableRequest.reset();
    // Letting go of the slots allows the next session to start its own drains at once instead of
    // joining ones that are winding down.
    m_catalogLoad.reset();
    m_tableLoad.reset();
    m_requestedContext.reset();
    m_appliedContext.reset();
    // Otherwise the next session could build its cached catalogue with this session's tables.
    m_latestTablesJson.reset();
}

} // namespace quorvale
