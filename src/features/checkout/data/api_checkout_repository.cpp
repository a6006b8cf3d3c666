/*
 * Sends checkout's reads and writes to the REST client and turns each outcome into a
 * CheckoutResult. A method starts the client's request and passes it to runCall with a mapping
 * function, which builds the record and may refuse it by throwing; runCall turns that throw, like
 * a failed request, into a failure. Reads of one order or bill must answer for the id asked for,
 * while most writes need only name what they wrote. The provider makes the repository from the
 * current client and session currency.
 */
#include "features/auth/application/pos_session_controller.h"
#include "features/checkout/data/checkout_mapper.h"
#include "features/checkout/data/checkout_repository.h"
#include "shared/data/api/pos_api_client.h"

#include <QJsonArray>

#include <functional>

namespace quorvale {

namespace {

// Runs one request and the mapping of its answer as one unit; whatever goes wrong in either
// becomes a failure. `owner` keeps the repository (and with it the client) alive until the end.
template <class T>
QCoro::Task<CheckoutResult<T>> runCall([[maybe_unused]] std::shared_ptr<const void> owner,
                                       QCoro::Task<QJsonObject> request,
                                       std::function<T(const QJsonObject &)> map,
                                       bool ambiguousWrite = false)
{
    // The parameters are taken by value, so they live in the coroutine's frame while it waits. The
    // methods below return at once, and a reference to their lambda would dangle by the time the
    // answer arrives.
    try {
        const QJsonObject answer = co_await std::move(request);
        co_return CheckoutResult<T>::success(map(answer));
    } catch (const PosApiException &error) {
        CheckoutFailure failure;
        // The flag takes part in the choice of kind, because after a failed write the service may
        // or may not have done the work, while a failed read changed nothing.
        failure.kind = checkoutFailureKindFor(error.statusCode(), error.code(), ambiguousWrite);
        failure.code = error.code();
        failure.message = error.message();
        // A 401 is never reported as turned away unread, whatever the error itself says.
        failure.turnedAwayUnread = error.statusCode() != 401 && error.turnedAwayUnread();
        co_return CheckoutResult<T>::failed(failure);
    } catch (...) {
        // Reached when the answer arrived but could not be mapped, such as by
        // CheckoutResponseInvalid, and for every exception other than PosApiException. A write
        // gets its own failure, since it may have been carried out even though its answer is
        // unusable.
        co_return CheckoutResult<T>::failed(checkoutLocalFailure(
            ambiguousWrite ? CheckoutLocalFailure::responseInvalidOfWrite
                           : CheckoutLocalFailure::responseInvalid));
    }
}

// The answer of a write whose outcome the caller acts on must name what was written: an empty
// record would otherwise read as a bill 0, a payment without status or a refund of nothing.
CheckoutBill writtenBill(const QJsonObject &json, const QString &currency)
{
    CheckoutBill bill = mapCheckoutBill(json, currency);
    // Any positive id passes, as the id of a new bill cannot be known before the answer. A missing
    // id maps to 0 and is refused.
    if (bill.id <= 0)
        throw CheckoutResponseInvalid("bill without id");
    return bill;
}

// A read answers for the record it asked for. A body of another record, or of none (which maps
// to id 0), is no answer: money is never completed or released on it.
CheckoutOrder readOrder(const QJsonObject &json, const QString &currency, qint64 orderId)
{
    CheckoutOrder order = mapCheckoutOrder(json, currency);
    if (order.id != orderId)
        throw CheckoutResponseInvalid("order read answered for another order");
    return order;
}

CheckoutBill readBill(const QJsonObject &json, const QString &currency, qint64 billId)
{
    CheckoutBill bill = mapCheckoutBill(json, currency);
    if (bill.id != billId)
        throw CheckoutResponseInvalid("bill read answered for another bill");
    return bill;
}

CheckoutRefundResult writtenRefund(const QJsonObject &json)
{
    CheckoutRefundResult refund = mapCheckoutRefundResult(json);
    // Either mark is enough: id 0 with a status passes, and so does id 8 without one. Only an
    // answer with neither is refused.
    if (refund.id <= 0 && refund.status.isEmpty())
        throw CheckoutResponseInvalid("refund without id or status");
    return refund;
}

} // namespace

const Provider<std::shared_ptr<CheckoutRepository>> checkoutRepositoryProvider{
    {"checkoutRepositoryProvider"}, [](Scope &scope) {
        // Reading both while being made makes the repository follow each new client and record.
        std::shared_ptr<PosApiClient> client = scope.read(posApiClientProvider);
        const QString currency = scope.read(posSessionStateProvider).currency;
        std::shared_ptr<CheckoutRepository> repository;
        if (client)
            repository = std::make_shared<ApiCheckoutRepository>(std::move(client), currency);
        // Without a client the provided value is an empty shared_ptr, so callers must test it
        // before use.
        return std::make_unique<std::shared_ptr<CheckoutRepository>>(std::move(repository));
    }};

// The object must be owned by a shared_ptr before a request method is called, as each of them
// calls shared_from_this, which throws std::bad_weak_ptr otherwise.
ApiCheckoutRepository::ApiCheckoutRepository(std::shared_ptr<PosApiClient> client,
                                             QString sessionCurrency)
    : m_client(std::move(client)), m_sessionCurrency(std::move(sessionCurrency))
{
}

QCoro::Task<CheckoutResult<CheckoutOrder>> ApiCheckoutRepository::getOrder(qint64 orderId)
{
    // The mapping captures this copy and not the repository, so it holds all it needs by itself.
    const QString currency = m_sessionCurrency;
    return runCall<CheckoutOrder>(shared_from_this(), m_client->getOrder(orderId),
                                  [currency, orderId](const QJsonObject &json) {
                                      return readOrder(json, currency, orderId);
                                  });
}

QCoro::Task<CheckoutResult<CheckoutBill>> ApiCheckoutRepository::getBill(qint64 billId)
{
    const QString currency = m_sessionCurrency;
    return runCall<CheckoutBill>(shared_from_this(), m_client->getSettlementBill(billId),
                                 [currency, billId](const QJsonObject &json) {
                                     return readBill(json, currency, billId);
                                 });
}

QCoro::Task<CheckoutResult<QList<CheckoutOrder>>>
ApiCheckoutRepository::listSessionOrders(qint64 tableSessionId)
{
    // One request is made and no further page is fetched, so orders beyond this answer are missing
    // from the list without any sign of it.
    const QString currency = m_sessionCurrency;
    return runCall<QList<CheckoutOrder>>(
        shared_from_this(), m_client->listOrders(1, 50, {}, {}, tableSessionId),
        [currency](const QJsonObject &json) { return mapCheckoutOrders(json, currency); });
}

QCoro::Task<CheckoutResult<CheckoutBill>>
ApiCheckoutRepository::createBill(QString idempotencyKey, qint64 orderId,
                                  std::optional<qint64> tableSessionPartyId)
{
    // A party's bill covers all of its orders, so it names none of them.
    const bool forParty = tableSessionPartyId && *tableSessionPartyId > 0;
    QList<qint64> orderIds;
    if (!forParty)
        orderIds.append(orderId);
    // A party id of 0 or below is sent as none. Order 7 with party 3 asks with an empty order list
    // and party 3; order 7 with party 0 asks with the list [7] and no party.
    const std::optional<qint64> party = forParty ? tableSessionPartyId : std::nullopt;
    const QString currency = m_sessionCurrency;
    // The closing true marks an ambiguous write: a failure here does not prove that no bill was
    // made, so a repeat needs the same idempotency key.
    return runCall<CheckoutBill>(
        shared_from_this(), m_client->createSettlementBill(orderIds, party, idempotencyKey),
        [currency](const QJsonObject &json) { return writtenBill(json, currency); }, true);
}

QCoro::Task<CheckoutResult<QList<CheckoutPaymentMethod>>>
ApiCheckoutRepository::listPaymentMethods()
{
    // No id is there to compare, so the mapper is passed as it is. A list without usable methods
    // is a success with an empty list, not a failure.
    return runCall<QList<CheckoutPaymentMethod>>(shared_from_this(), m_client->listPaymentMethods(),
                                                 mapCheckoutPaymentMethods);
}

QCoro::Task<CheckoutResult<CheckoutFiscalPolicy>>
ApiCheckoutRepository::getFiscalPolicy(qint64 totalMinor)
{
    // An answer without the policy's members is still a success and reads as no invoice available
    // and no identity required.
    return runCall<CheckoutFiscalPolicy>(shared_from_this(), m_client->getFiscalPolicy(totalMinor),
                                         mapCheckoutFiscalPolicy);
}

QCoro::Task<CheckoutResult<CheckoutPaymentReceipt>> ApiCheckoutRepository::createPayment(
    qint64 amountMinor, qint64 billId, std::optional<CheckoutFiscalRecipient> fiscalRecipient,
    QString idempotencyKey, qint64 paymentMethodId, std::optional<qint64> receivedAmountMinor,
    std::optional<qint64> payerId)
{
    PosApiClient::PaymentRequest payment;
    payment.settlementBillId = billId;
    payment.paymentMethodId = paymentMethodId;
    payment.amountMinor = amountMinor;
    payment.receivedAmountMinor = receivedAmountMinor;
    // The recipient is turned into JSON only when there is one; otherwise the request's field
    // stays as it was constructed.
    if (fiscalRecipient)
        payment.fiscalRecipient = fiscalRecipient->toJson();
    payment.payerId = payerId;
    return runCall<CheckoutPaymentReceipt>(
        shared_from_this(), m_client->createPayment(payment, idempotencyKey),
        [](const QJsonObject &json) {
            CheckoutPaymentReceipt receipt = mapCheckoutPaymentReceipt(json);
            // The status is the one thing required, since the caller acts on it. A missing id or
            // amount reaches the caller as 0.
            if (receipt.status.isEmpty())
                throw CheckoutResponseInvalid("payment without status");
            return receipt;
        },
        true);
}

QCoro::Task<CheckoutResult<CheckoutBill>>
ApiCheckoutRepository::replacePayers(qint64 billId, QString idempotencyKey,
                                     QList<SplitPayerInput> payers, QString splitMode)
{
    // The payers go out in the order of the list given.
    QJsonArray payersJson;
    for (const SplitPayerInput &payer : payers)
        payersJson.append(payer.toJson());
    const QString currency = m_sessionCurrency;
    // Replacing the payers is repeatable as it stands: not an ambiguous write. Its answer marks
    // shares paid, so it must be the bill asked for, like a read.
    return runCall<CheckoutBill>(
        shared_from_this(),
        m_client->replaceBillPayers(billId, splitMode, payersJson, idempotencyKey),
        [currency, billId](const QJsonObject &json) { return readBill(json, currency, billId); });
}

QCoro::Task<CheckoutResult<CheckoutSplitFamily>>
ApiCheckoutRepository::splitGroups(qint64 billId, QList<CheckoutSplitGroupInput> groups,
                                   QString idempotencyKey, SplitCheckoutMode mode)
{
    QJsonArray groupsJson;
    for (const CheckoutSplitGroupInput &group : groups)
        groupsJson.append(group.toJson());
    const QString currency = m_sessionCurrency;
    return runCall<CheckoutSplitFamily>(
        shared_from_this(),
        m_client->splitBillGroups(billId, splitCheckoutModeWireText(mode), groupsJson,
                                  idempotencyKey),
        [currency](const QJsonObject &json) {
            CheckoutSplitFamily family = mapCheckoutSplitFamily(json, currency);
            // A root id alone passes, and so do bills without a root id; only an answer with
            // neither is refused. The ids of the single bills are not checked here.
            if (family.rootBillId <= 0 && family.bills.isEmpty())
                throw CheckoutResponseInvalid("split without bills");
            return family;
        },
        true);
}

QCoro::Task<CheckoutResult<CheckoutBill>>
ApiCheckoutRepository::mergeBills(QString idempotencyKey, QList<qint64> sourceBillIds,
                                  qint64 targetBillId)
{
    const QString currency = m_sessionCurrency;
    // The client takes the target before the sources, the reverse of this method's own order.
    return runCall<CheckoutBill>(
        shared_from_this(),
        m_client->mergeSettlementBills(targetBillId, sourceBillIds, idempotencyKey),
        [currency](const QJsonObject &json) { return writtenBill(json, currency); }, true);
}

// No idempotency key goes along, yet the call counts as an ambiguous write: the check may be
// queued although no usable answer came back. Repeating it after a failure can therefore print
// twice unless the service prevents it.
QCoro::Task<CheckoutResult<qint64>> ApiCheckoutRepository::printGuestCheck(qint64 billId)
{
    // An answer without a count means the print was queued before: callers say so.
    return runCall<qint64>(shared_from_this(), m_client->printGuestCheck(billId),
                           mapCheckoutJobsQueued, true);
}

QCoro::Task<CheckoutResult<CheckoutRefundResult>>
ApiCheckoutRepository::createRefund(qint64 amountMinor, QString idempotencyKey,
                                    qint64 paymentTransactionId, QString reason,
                                    std::optional<qint64> orderId)
{
    // The client takes the transaction before the amount, this method the amount first. Both are
    // qint64, so swapping them would still compile and refund a wrong sum on a wrong payment.
    return runCall<CheckoutRefundResult>(
        shared_from_this(),
        m_client->createRefund(paymentTransactionId, amountMinor, reason, idempotencyKey,
                               orderId),
        writtenRefund, true);
}

QCoro::Task<CheckoutResult<CheckoutRefundResult>>
ApiCheckoutRepository::completeManualRefund(QString idempotencyKey, qint64 refundId)
{
    // The answer passes the same test as that of createRefund; its id is not compared with
    // refundId.
    return runCall<CheckoutRefundResult>(
        shared_from_this(), m_client->completeManualRefund(refundId, idempotencyKey),
        writtenRefund, true);
}

} // namespace quorvale
