#pragma once

#include "core/scope.h"
#include "features/checkout/domain/checkout_models.h"
#include "features/checkout/domain/checkout_result.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace quorvale {

class CheckoutRepository;

enum class RefundPhase { idle, loading, ready, submitting, reconciliationRequired, succeeded, failed };

struct RefundStateChanges {
    std::optional<RefundPhase> phase = std::nullopt;
    std::optional<CheckoutOrder> order = std::nullopt;
    std::optional<CheckoutPaymentFact> selected = std::nullopt;
    std::optional<CheckoutRefundResult> result = std::nullopt;
    std::optional<CheckoutFailure> error = std::nullopt;
    bool clearError = false;
};

struct RefundState {
    RefundPhase phase = RefundPhase::idle;
    std::optional<CheckoutOrder> order = std::nullopt;
    // The order's payments that can be refunded, as loaded; only loading sets them.
    QList<CheckoutPaymentFact> refundablePayments = {};
    // The restaurant's payment methods, read with the order to name its payments as Settle names
    // the methods; none when there is nothing to refund or they could not be read.
    QList<CheckoutPaymentMethod> paymentMethods = {};
    std::optional<CheckoutPaymentFact> selected = std::nullopt;
    std::optional<CheckoutRefundResult> result = std::nullopt;
    std::optional<CheckoutFailure> error = std::nullopt;

    // The named fields change when given; the error is replaced on every copy, so a copy without
    // one has none.
    RefundState copyWith(const RefundStateChanges &changes) const;

    bool operator==(const RefundState &) const = default;
};

// One refund of one payment of an order; lives while a refund dialog holds it.
//
// It loads the order's refundable payments, posts a refund under a key that survives an unknown
// outcome, settles such an outcome by re-reading the order before anything is posted again, and
// records the completion of a refund that staff carry out by hand. A refund the order shows held
// but not yet refunded is asked for again under its key, which gives back the refund the service
// made (its id, and whether staff must complete it) without making a second one. No call throws.
class RefundController : public QObject
{
    Q_OBJECT
public:
    using RepositorySource = std::function<std::shared_ptr<CheckoutRepository>()>;

    // `repository` is asked at each action; `onUnauthorized` is the session's answer to an
    // expired login.
    RefundController(RepositorySource repository, std::function<void()> onUnauthorized,
                     QObject *parent = nullptr);
    // A controller that has nothing to talk to: every action finds no login.
    explicit RefundController(QObject *parent = nullptr);

    const RefundState &state() const { return m_state; }
    // Idempotency keys of the refund and of its manual completion while they are kept.
    const std::optional<QString> &refundKey() const { return m_refundKey; }
    const std::optional<QString> &completionKey() const { return m_completionKey; }

    QCoro::Task<> load(qint64 orderId);
    void select(const CheckoutPaymentFact &payment);
    QCoro::Task<> submit(qint64 amountMinor, QString reason);
    // The retry of the reconciliation view.
    QCoro::Task<> reconcile();
    QCoro::Task<> completeManualRefund();

signals:
    void stateChanged();

protected:
    void setState(RefundState state);

private:
    void fail(const CheckoutFailure &failure, RefundPhase phase = RefundPhase::ready);
    void handleFailure(const CheckoutFailure &failure, RefundPhase phase = RefundPhase::failed);
    QCoro::Task<> settleUncertainRefund(CheckoutFailure failure);
    std::shared_ptr<CheckoutRepository> repository() const;
    // The order whose part of `payment` a refund gives back, when the payment paid several.
    std::optional<qint64> refundedOrder(const CheckoutPaymentFact &payment) const;

    RepositorySource m_repository;
    std::function<void()> m_onUnauthorized;
    RefundState m_state;
    std::optional<QString> m_refundKey;
    std::optional<QString> m_completionKey;
    // The amount and reason asked for, and what the payment had refunded and held for refunds
    // when it was asked.
    qint64 m_requestedAmountMinor = 0;
    QString m_requestedReason;
    qint64 m_requestedPaymentId = 0;
    qint64 m_refundedBeforeMinor = 0;
    qint64 m_reservedBeforeMinor = 0;
    // A new load makes answers to earlier requests stale.
    quint64 m_generation = 0;
    bool m_reconciling = false;
};

extern const AutoDisposeProvider<RefundController> refundControllerProvider;

} // namespace quorvale
