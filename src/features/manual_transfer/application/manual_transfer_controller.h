#pragma once

#include "core/scope.h"
#include "features/manual_transfer/domain/manual_transfer_request.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace quorvale {

class PosApiClient;
class PosApiException;
struct PosSessionState;

struct ManualTransferState {
    bool loading = false; // the list loads and nothing is shown yet
    bool refreshing = false; // the list reloads while requests are shown
    bool detailLoading = false;
    bool busy = false; // a confirmation or rejection runs
    QString error;
    QString statusFilter; // empty: the service's active set
    QString query; // trimmed
    QList<ManualTransferRequest> items;
    qint64 total = 0;
    qint64 selectedId = 0;
    std::optional<ManualTransferRequest> detail;

    // Signed out: nothing loaded, nothing shown.
    static const ManualTransferState idle;
    // Signed in, before the first list arrives.
    static ManualTransferState initial();

    ManualTransferState withoutDetail() const;

    bool operator==(const ManualTransferState &) const = default;
};

// The bank-transfer review queue: the first page of requests by status and search text, the
// selected request's record, and the two decisions on a submitted proof. The list and the
// record loads are numbered so that the latest of each wins. A confirmation keeps one
// idempotency key per request until it succeeds, so a repeat after an unknown outcome is the
// same request to the service. A new session record starts it over in place (QML keeps the
// object); the numbering and the confirmation keys carry over.
class ManualTransferController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY stateChanged)
    Q_PROPERTY(bool detailLoading READ detailLoading NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString statusFilter READ statusFilter NOTIFY stateChanged)
    Q_PROPERTY(QString query READ query NOTIFY stateChanged)
    Q_PROPERTY(qint64 total READ total NOTIFY stateChanged)
    Q_PROPERTY(qint64 selectedId READ selectedId NOTIFY stateChanged)
public:
    // `refreshSummary` brings the transfer summary up to date after a decision.
    ManualTransferController(std::function<void()> handleUnauthorized,
        std::function<QCoro::Task<>()> refreshSummary, QObject *parent = nullptr);

    // Starts over for a session record: idle unless a staff member is signed in and a REST
    // client exists; then loading, with the list fetched right after this returns.
    void build(const PosSessionState &session, std::shared_ptr<PosApiClient> client);

    const ManualTransferState &state() const { return m_state; }

    // Reloads the list and then the selected request's record.
    QCoro::Task<> refresh(bool keepSelection = true);
    // Selects a request and loads its record; with `review`, a request whose proof nobody has
    // opened yet is marked as under review.
    QCoro::Task<> select(qint64 id, bool review);
    QCoro::Task<bool> confirm(qint64 id);
    QCoro::Task<bool> reject(qint64 id, QString reason);
    // The proof image's bytes; failures go to the caller, the state is never touched.
    QCoro::Task<QByteArray> loadProof(qint64 requestId, qint64 proofId);
    QCoro::Task<> setQuery(QString query);
    QCoro::Task<> setStatusFilter(QString status);

    Q_INVOKABLE void requestRefresh();
    Q_INVOKABLE void requestSelect(qint64 id, bool review);

    bool loading() const { return m_state.loading; }
    bool refreshing() const { return m_state.refreshing; }
    bool detailLoading() const { return m_state.detailLoading; }
    bool busy() const { return m_state.busy; }
    QString error() const { return m_state.error; }
    QString statusFilter() const { return m_state.statusFilter; }
    QString query() const { return m_state.query; }
    qint64 total() const { return m_state.total; }
    qint64 selectedId() const { return m_state.selectedId; }

signals:
    void stateChanged();

private:
    // Which numbered load a failure belongs to, if any.
    enum class Load { none, list, detail };

    void setState(ManualTransferState state);
    bool isCurrent(quint64 generation, Load load, quint64 revision) const;
    void handleError(const PosApiException &error, quint64 generation, Load load = Load::none,
        quint64 revision = 0);
    // After an error that is not the service's: no flag stays set.
    void clearFlags(quint64 generation, Load load = Load::none, quint64 revision = 0);
    // A confirmation or rejection: busy from setBusy() until `call` ends; a failure becomes the
    // state's error and gives nothing.
    void setBusy();
    QCoro::Task<std::optional<QJsonObject>> decided(
        QCoro::Task<QJsonObject> call, quint64 generation);
    // Reloads the list and the summary after a decision.
    QCoro::Task<> afterDecision(quint64 generation);

    std::function<void()> m_handleUnauthorized;
    std::function<QCoro::Task<>()> m_refreshSummary;
    std::shared_ptr<PosApiClient> m_client;
    ManualTransferState m_state;
    quint64 m_generation = 0;
    quint64 m_listRevision = 0;
    quint64 m_detailRevision = 0;
    QHash<qint64, QString> m_confirmationKeys;
};

extern const Provider<ManualTransferController> manualTransferControllerProvider;

} // namespace quorvale
