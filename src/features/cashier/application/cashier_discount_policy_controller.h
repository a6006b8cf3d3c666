#pragma once

#include "core/scope.h"
#include "features/auth/domain/pos_session_state.h"
#include "features/cashier/domain/cashier_discount_policy.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quorvale {

class PosApiClient;

// An answer that cannot stand as the staff member's policy.
class CashierDiscountPolicyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Where the policy comes from.
class CashierDiscountPolicyRepository
{
public:
    virtual ~CashierDiscountPolicyRepository() = default;
    // The signed-in staff member's policy at this terminal; fails on any error, an unreadable
    // answer included.
    virtual QCoro::Task<CashierDiscountPolicy> fetch() = 0;
};

class ApiCashierDiscountPolicyRepository : public CashierDiscountPolicyRepository
{
public:
    explicit ApiCashierDiscountPolicyRepository(std::shared_ptr<PosApiClient> client);
    QCoro::Task<CashierDiscountPolicy> fetch() override;

private:
    std::shared_ptr<PosApiClient> m_client;
};

struct CashierDiscountPolicyState {
    std::optional<CashierDiscountPolicy> policy {}; // the last accepted one
    bool loading = false;
    // The last refresh failed for a reason other than "no policy applies" (404).
    bool unavailable = false;

    bool operator==(const CashierDiscountPolicyState &) const = default;
};

// Keeps the signed-in staff member's discount policy for display and the checkout's own
// pre-warnings. A change of the session record forgets the previous policy at once; answers
// started for an earlier session or before a newer refresh never land.
class CashierDiscountPolicyController : public QObject
{
    Q_OBJECT
public:
    explicit CashierDiscountPolicyController(QObject *parent = nullptr);
    ~CashierDiscountPolicyController() override;

    const CashierDiscountPolicyState &state() const { return m_state; }

    // Starts over for a session record and its repository (none without a client); a signed-in
    // session fetches its policy right after.
    void rebuild(PosSessionState session,
        std::shared_ptr<CashierDiscountPolicyRepository> repository,
        std::function<void()> handleUnauthorized = {});

    // Does nothing unless signed in with a repository and not already loading.
    QCoro::Task<> refresh();
    // From QML and the shell: starts refresh without waiting.
    Q_INVOKABLE void requestRefresh();

signals:
    void stateChanged();

private:
    void setState(CashierDiscountPolicyState state);

    PosSessionState m_session;
    std::shared_ptr<CashierDiscountPolicyRepository> m_repository;
    std::function<void()> m_handleUnauthorized;
    CashierDiscountPolicyState m_state;
    quint64 m_generation = 0;
};

// None while there is no REST client.
extern const Provider<std::shared_ptr<CashierDiscountPolicyRepository>>
    cashierDiscountPolicyRepositoryProvider;
// One controller, started over with every new session record or client.
extern const Provider<CashierDiscountPolicyController> cashierDiscountPolicyControllerProvider;

} // namespace quorvale
