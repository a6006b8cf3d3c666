#pragma once

#include "features/cashier/application/cashier_behaviour.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;

namespace quorvale {

class CashierCompletion;
class POSCatalogCacheRepository;

// The catalog a cashier's screen shows is named by these five facts; the area is the selected
// table's for a dine-in ticket with a table, else 0.
struct CashierCatalogContext {
    qint64 areaId = 0;
    QString langCode;
    QString orderType;
    qint64 restaurantId = 0;
    qint64 terminalId = 0;

    bool operator==(const CashierCatalogContext &) const = default;
};

// When the next revalidation runs: at the service's hint, never sooner than 5 s nor later than
// 1800 s from now; 900 s without a readable hint.
std::chrono::seconds cashierCatalogRevalidationDelay(
    const std::optional<QString> &hint, const QDateTime &now);

// The menus and dining tables of the current catalog context: the cached catalog at once, then
// the service's, cached again; overlapping requests coalesced so that at most one catalog load
// and one table load run; answers that a newer session, context or tables answer overtook are
// dropped; revalidated when the service says.
class CashierCatalogRefreshState : public CashierBehaviour
{
public:
    CashierCatalogRefreshState(CashierBehaviourHost &host, POSCatalogCacheRepository *cache);
    ~CashierCatalogRefreshState() override;

    // Never fails; the outcome shows in the state. All callers during one run share its end.
    QCoro::Task<> loadCatalog(bool forceRefresh = false);
    QCoro::Task<> refreshTables();
    // The state is discarded: the timer stops and work in flight ends without effect.
    void disposeCatalogRefresh();

    // The armed revalidation, none when no timer runs.
    std::optional<std::chrono::milliseconds> revalidationInterval() const;

private:
    struct Request {
        CashierCatalogContext context;
        std::shared_ptr<PosApiClient> client;
        QString currency;
        quint64 sessionGeneration = 0;
        quint64 contextGeneration = 0;
        bool forceRefresh = false;
    };

    std::optional<Request> makeRequest(bool forceRefresh) const;
    CashierCatalogContext currentContext() const;
    // Callers check first that the controller still lives.
    bool isSameSession(const Request &request) const;
    bool isCurrent(const Request &request) const;
    bool hasUsableCatalog(const Request &request) const;

    // At most one catalog refresh and one table refresh run; each drain runs the newest pending
    // request until none is left, and its callers share its end.
    enum class Drain { catalog, tables };
    QCoro::Task<> joinDrain(Drain drain);
    QCoro::Task<> runDrain(
        Drain drain, quint64 generation, std::shared_ptr<CashierCompletion> completion);
    QCoro::Task<> refreshCatalog(Request request);
    QCoro::Task<> refreshTableList(Request request);
    void scheduleRevalidation(const std::optional<QString> &hint);
    QString text(const char *key) const;

    POSCatalogCacheRepository *m_cache;
    QTimer *m_revalidationTimer = nullptr;
    std::shared_ptr<CashierCompletion> m_catalogLoad;
    std::shared_ptr<CashierCompletion> m_tableLoad;
    std::optional<Request> m_pendingCatalogRequest;
    std::optional<Request> m_pendingTableRequest;
    std::optional<CashierCatalogContext> m_requestedContext;
    std::optional<CashierCatalogContext> m_appliedContext;
    quint64 m_sessionGeneration = 0;
    quint64 m_contextGeneration = 0;
    quint64 m_tableRequestSequence = 0;
    quint64 m_appliedTableSequence = 0;
    std::optional<QJsonObject> m_latestTablesJson;
};

} // namespace quorvale
