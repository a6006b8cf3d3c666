#pragma once

#include "features/checkout/domain/checkout_models.h"
#include "features/checkout/domain/checkout_result.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quorvale {

class CheckoutRepository;

// A payment exactly as it was sent: what asks the service for that very payment again.
struct SentPayment {
    QString key;
    qint64 amountMinor = 0;
    qint64 billId = 0;
    qint64 methodId = 0;
    std::optional<qint64> receivedMinor = std::nullopt;
    std::optional<CheckoutFiscalRecipient> recipient = std::nullopt;
    std::optional<qint64> payerId = std::nullopt;

    bool operator==(const SentPayment &) const = default;
};

enum class OwnPaymentOutcome {
    taken,   // the service holds it and took the money
    pending, // the service holds it, and its provider has not answered yet
    notMade, // the service says it never made it: nothing was taken
    unknown, // nothing new: still in doubt, under the same key
};

struct OwnPaymentRecord {
    OwnPaymentOutcome outcome = OwnPaymentOutcome::unknown;
    std::optional<CheckoutPaymentReceipt> receipt = std::nullopt; // taken or pending
    std::optional<CheckoutFailure> failure = std::nullopt; // why not made, or what the try met
};

// A write's failure that tells nothing of whether an earlier send of it was made: no answer, a
// failure of the service, or a turn-away before the request was read (a key still in progress,
// too many requests). Its key must be kept.
bool leavesWriteInDoubt(const CheckoutFailure &failure);

// The service's record of a payment whose answer never came, or whose bill shows money that
// another payment could explain: the same request again under the same key. A service that made
// it answers with that payment; one that never made it makes it now or says why not. Totals on
// the bill never answer for it: another till's payment could account for them.
QCoro::Task<OwnPaymentRecord> askOwnPayment(std::shared_ptr<CheckoutRepository> source,
                                            SentPayment sent);

} // namespace quorvale
