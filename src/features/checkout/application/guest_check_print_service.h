#pragma once

#include "core/scope.h"
#include "features/checkout/domain/checkout_result.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace quorvale {

class CheckoutRepository;

// Prints the unpaid bill of an order for its guests: the order's open bill (the caller's
// preferred one when it is still open), or a new bill when the order has none. Keeps no state,
// so a repeated call starts over and finds a bill that an uncertain earlier call created.
class GuestCheckPrintService
{
public:
    using RepositorySource = std::function<std::shared_ptr<CheckoutRepository>()>;

    explicit GuestCheckPrintService(RepositorySource repository);

    // The number of print jobs queued; 0 when the guest check was queued already. Never throws.
    QCoro::Task<CheckoutResult<qint64>> printForOrder(qint64 orderId, qint64 preferredBillId = 0);

private:
    RepositorySource m_repository;
};

extern const Provider<GuestCheckPrintService> guestCheckPrintServiceProvider;

} // namespace quorvale
