/*
 * Finds or creates the bill behind a guest check, then has it printed. The order is read first,
 * since its status decides whether printing is allowed and its active bills are where the search
 * starts. A new bill is created only after that search finds none to continue. Failures of the
 * order read, the creation and the print come back as results, while a failed bill read just moves
 * the search on.
 */
#include "features/checkout/application/guest_check_print_service.h"

#include "features/checkout/data/checkout_repository.h"
#include "shared/idempotency/pos_idempotency_key.h"

namespace quorvale {

namespace {

// Reads the bills one after another and stops at the first that can continue. No value therefore
// means that none was found usable, which includes bills that could not be read.
QCoro::Task<std::optional<CheckoutBill>> openBillOf(std::shared_ptr<CheckoutRepository> repository,
                                                    CheckoutOrder order, qint64 preferredBillId)
{
    // The preferred id counts only while the order lists it as active, so a stale id or one of
    // another order is ignored; the default 0 skips this step.
    if (preferredBillId > 0 && order.activeBillIds.contains(preferredBillId)) {
        QCoro::Task<CheckoutResult<CheckoutBill>> reading = repository->getBill(preferredBillId);
        const CheckoutResult<CheckoutBill> preferred = co_await std::move(reading);
        if (preferred.isSuccess() && preferred.value().canContinue())
            co_return preferred.value();
    }
    // Takes the order's own sequence and does not leave out the preferred bill: with active bills
    // 4 and 7 and 7 preferred but unreadable, the reads are 7, 4, 7.
    for (const qint64 billId : order.activeBillIds) {
        QCoro::Task<CheckoutResult<CheckoutBill>> reading = repository->getBill(billId);
        const CheckoutResult<CheckoutBill> bill = co_await std::move(reading);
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

    QCoro::Task<CheckoutResult<CheckoutOrder>> orderRead = repository->getOrder(orderId);
    const CheckoutResult<CheckoutOrder> order = co_await std::move(orderRead);
    // Passes on the repository's own failure; only the result's value type changes.
    if (order.isFailure())
        co_return order.passFailure<qint64>();
    if (!order.value().isPayable())
        co_return Result::failed(checkoutLocalFailure(CheckoutLocalFailure::guestCheckOrderClosed));

    QCoro::Task<std::optional<CheckoutBill>> search =
        openBillOf(repository, order.value(), preferredBillId);
    std::optional<CheckoutBill> bill = co_await std::move(search);
    if (!bill) {
        const qint64 party = order.value().tableSessionPartyId;
        const QString key =
            createPosIdempotencyKey(QStringLiteral("guest-check-bill-%1").arg(orderId));
        // A party id below 1 means the order has no party, so the bill is created without one.
        const std::optional<qint64> forParty =
            party >= 1 ? std::optional<qint64>(party) : std::nullopt;
        QCoro::Task<CheckoutResult<CheckoutBill>> creation =
            repository->createBill(key, orderId, forParty);
        const CheckoutResult<CheckoutBill> created = co_await std::move(creation);
        if (created.isFailure())
            co_return created.passFailure<qint64>();
        bill = created.value();
    }
    // Checked after both paths, so a bill created just now is not printed either when nothing is
    // due on it.
    if (bill->dueMinor() <= 0)
        co_return Result::failed(checkoutLocalFailure(CheckoutLocalFailure::guestCheckBillPaid));
    QCoro::Task<CheckoutResult<qint64>> printing = repository->printGuestCheck(bill->id);
    const CheckoutResult<qint64> printed = co_await std::move(printing);
    co_return printed;
}

} // namespace quorvale
