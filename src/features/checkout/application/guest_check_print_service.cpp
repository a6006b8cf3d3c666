#include "features/checkout/application/guest_check_print_service.h"

#include "features/checkout/data/checkout_repository.h"
#include "shared/idempotency/pos_idempotency_key.h"

namespace quorvale {

namespace {

QCoro::Task<std::optional<CheckoutBill>> openBillOf(std::shared_ptr<CheckoutRepository> repository,
                                                    CheckoutOrder order, qint64 preferredBillId)
{
    if (preferredBillId > 0 && order.activeBillIds.contains(preferredBillId)) {
        const CheckoutResult<CheckoutBill> preferred = co_await repository->getBill(preferredBillId);
        if (preferred.isSuccess() && preferred.value().canContinue())
            co_return preferred.value();
    }
    for (const qint64 billId : order.activeBillIds) {
        const CheckoutResult<CheckoutBill> bill = co_await repository->getBill(billId);
        if (bill.isSuccess() && bill.value().canContinue())
            co_return bill.value();
    }
    co_return std::nullopt;
}

} // namespace

GuestCheckPrintService::GuestCheckPrintService(RepositorySource repository)
    : m_repository(std::move(repository))
{
}

QCoro::Task<CheckoutResult<qint64>> GuestCheckPrintService::printForOrder(qint64 orderId,
                                                                          qint64 preferredBillId)
{
    using Result = CheckoutResult<qint64>;
    // Held for the whole call: a session change meanwhile does not pull it away.
    const std::shared_ptr<CheckoutRepository> repository = m_repository ? m_repository() : nullptr;
    if (!repository || orderId < 1)
        co_return Result::failed(checkoutLocalFailure(CheckoutLocalFailure::guestCheckAuthRequired));

    const CheckoutResult<CheckoutOrder> order = co_await repository->getOrder(orderId);
    if (order.isFailure())
        co_return order.passFailure<qint64>();
    if (!order.value().isPayable())
        co_return Result::failed(checkoutLocalFailure(CheckoutLocalFailure::guestCheckOrderClosed));

    std::optional<CheckoutBill> bill = co_await openBillOf(repository, order.value(), preferredBillId);
    if (!bill) {
        const qint64 party = order.value().tableSessionPartyId;
        const CheckoutResult<CheckoutBill> created = co_await repository->createBill(
            createPosIdempotencyKey(QStringLiteral("guest-check-bill-%1").arg(orderId)), orderId,
            party >= 1 ? std::optional<qint64>(party) : std::nullopt);
        if (created.isFailure())
            co_return created.passFailure<qint64>();
        bill = created.value();
    }
    if (bill->dueMinor() <= 0)
        co_return Result::failed(checkoutLocalFailure(CheckoutLocalFailure::guestCheckBillPaid));
    co_return co_await repository->printGuestCheck(bill->id);
}

} // namespace quorvale
