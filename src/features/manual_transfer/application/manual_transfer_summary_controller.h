#pragma once

#include "core/scope.h"

#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace quorvale {

class PosApiClient;
class PosApiException;
struct PosSessionState;

// Whether the restaurant takes bank transfers, whether the shell offers their review, and how
// many wait for a review.
struct ManualTransferSummaryState {
    bool loaded = false;
    bool enabled = false;
    qint64 pendingReviewCount = 0; // never below 0
    bool navigationVisible = false;

    // Known to be nothing: signed out, or no right to read payments.
    static const ManualTransferSummaryState empty;
    // Not known yet: the module stays hidden until the first answer.
    static const ManualTransferSummaryState initial;

    bool operator==(const ManualTransferSummaryState &) const = default;
};

// Polls the bank-transfer summary every minute while a staff member who may read payments is
// signed in. Overlapping refreshes are numbered and only the latest one's answer or failure
// counts. A new session record starts it over in place (QML keeps the object).
class ManualTransferSummaryController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY stateChanged)
    Q_PROPERTY(qint64 pendingReviewCount READ pendingReviewCount NOTIFY stateChanged)
    Q_PROPERTY(bool navigationVisible READ navigationVisible NOTIFY stateChanged)
public:
    static constexpr std::chrono::seconds pollInterval { 60 };
    static constexpr const char *permission = "payment.read";

    explicit ManualTransferSummaryController(
        std::function<void()> handleUnauthorized, QObject *parent = nullptr);

    // Starts over for a session record: the empty summary without a signed-in staff member who
    // may read payments; otherwise the initial one, a refresh right after this returns and the
    // poll.
    void build(const PosSessionState &session, std::shared_ptr<PosApiClient> client);

    const ManualTransferSummaryState &state() const { return m_state; }
    bool polling() const { return m_poll.isActive(); }

    QCoro::Task<> refresh();
    // From QML and the shell (foreground, realtime ticks): refreshes without waiting.
    Q_INVOKABLE void requestRefresh();

    bool loaded() const { return m_state.loaded; }
    bool enabled() const { return m_state.enabled; }
    qint64 pendingReviewCount() const { return m_state.pendingReviewCount; }
    bool navigationVisible() const { return m_state.navigationVisible; }

signals:
    void stateChanged();

private:
    void setState(ManualTransferSummaryState state);
    void handleError(const PosApiException &error);

    std::function<void()> m_handleUnauthorized;
    std::shared_ptr<PosApiClient> m_client;
    ManualTransferSummaryState m_state = ManualTransferSummaryState::empty;
    QTimer m_poll;
    quint64 m_revision = 0;
    quint64 m_generation = 0;
};

extern const Provider<ManualTransferSummaryController> manualTransferSummaryControllerProvider;

} // namespace quorvale
