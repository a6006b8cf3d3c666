/*
 * Finds out what became of a payment in doubt by sending it once more under its own key and
 * sorting the answer into an outcome. The caller keeps the key for as long as the outcome is
 * unknown.
 */
#include "features/checkout/application/payment_own_record.h"

#include "features/checkout/data/checkout_repository.h"

#include <utility>

namespace quorvale {

bool leavesWriteInDoubt(const CheckoutFailure &failure)
{
    return failure.kind == CheckoutFailureKind::reconciliationRequired || failure.turnedAwayUnread;
}

QCoro::Task<OwnPaymentRecord> askOwnPayment(std::shared_ptr<CheckoutRepository> source,
                                            SentPayment sent)
{
    // The fields go out exactly as stored; with one of them changed, the key would stand for a
    // different request.
    QCoro::Task<CheckoutResult<CheckoutPaymentReceipt>> asking = source->createPayment(
        sent.amountMinor, sent.billId, sent.recipient, sent.key, sent.methodId,
        sent.receivedMinor, sent.payerId);
    const CheckoutResult<CheckoutPaymentReceipt> answer = co_await std::move(asking);
    OwnPaymentRecord record;
    if (answer.isFailure()) {
        record.failure = answer.failure();
        // A 401 ends the session, not the payment: it stays in doubt for the next sign-in.
        const bool unknown = leavesWriteInDoubt(answer.failure())
            || answer.failure().kind == CheckoutFailureKind::unauthenticated;
        record.outcome = unknown ? OwnPaymentOutcome::unknown : OwnPaymentOutcome::notMade;
        co_return record;
    }
    record.receipt = answer.value();
    // A receipt neither confirmed nor pending counts as unknown, not as notMade, so the payment
    // stays in doubt; the receipt is still handed back.
    record.outcome = answer.value().isConfirmed() ? OwnPaymentOutcome::taken
        : answer.value().isPending()              ? OwnPaymentOutcome::pending
                                                  : OwnPaymentOutcome::unknown;
    co_return record;
}

} // namespace quorvale
