/*
 * Reaches the orders of the service through the client that the provider hands over, and turns its
 * answers and errors into what the callers expect. Each operation wraps one client call in a
 * lambda and passes it to `run`, which holds the client, awaits the answer and translates errors.
 * The answer then goes back whole, is dropped by `withoutAnswer`, or is reduced to a count by
 * `jobsQueued`. Failures travel inside the task, so a caller sees them only when it awaits the
 * operation.
 */
#include "features/orders/data/orders_repository.h"

#include "core/json_readers.h"
#include "features/auth/application/pos_session_controller.h"
#include "shared/data/api/pos_api_client.h"

namespace quorvale {

namespace {

// The callers' tasks are made by plain functions and awaited here, so that no temporary of a
// call lives across a suspension.
QCoro::Task<> withoutAnswer(QCoro::Task<QJsonObject> call)
{
    co_await std::move(call);
}

QCoro::Task<qint64> jobsQueued(QCoro::Task<QJsonObject> call)
{
    const QJsonObject answer = co_await std::move(call);
    // An answer without a readable "jobs_queued" counts as 0, so callers cannot tell "nothing
    // queued" from "count not given".
    co_return json::numberIntValue(answer.value(QLatin1String("jobs_queued"))).value_or(0);
}

} // namespace

const Provider<std::shared_ptr<OrdersRepository>> ordersRepositoryProvider {
    { "ordersRepositoryProvider" },
    [](Scope &scope) {
        std::shared_ptr<PosApiClient> client = scope.read(posApiClientProvider);
        std::shared_ptr<OrdersRepository> repository;
        // Without a client the provider still yields a value, but the pointer in it is null;
        // readers must test it before calling an operation.
        if (client)
            repository = std::make_shared<ApiOrdersRepository>(std::move(client));
        return std::make_unique<std::shared_ptr<OrdersRepository>>(std::move(repository));
    }
};

// `m_what` is built from the member, because the parameter has already been moved from. This
// relies on `m_message` being declared before `m_what` in the class; the stored bytes keep the
// pointer returned by `what()` valid while the exception lives.
OrdersFailure::OrdersFailure(QString message, QString code, bool unauthorized)
    : m_message(std::move(message))
    , m_code(std::move(code))
    , m_unauthorized(unauthorized)
    , m_what(m_message.toUtf8())
{
}

ApiOrdersRepository::ApiOrdersRepository(std::shared_ptr<PosApiClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<QJsonObject> ApiOrdersRepository::run(Call call)
{
    // The client is held by the task, so a repository dropped mid-call does not end it.
    const std::shared_ptr<PosApiClient> client = m_client;
    try {
        // `call` is a by-value parameter and so lives in the coroutine frame, which keeps the
        // captured arguments alive until the answer is in.
        auto request = call(*client);
        const QJsonObject answer = co_await std::move(request);
        co_return answer;
    } catch (const PosApiException &error) {
        // Only a 401 marks the failure as unauthorized. Exceptions of other types pass through
        // untranslated.
        throw OrdersFailure(error.message(), error.code(), error.statusCode() == 401);
    }
}

QCoro::Task<QJsonObject> ApiOrdersRepository::list(
    int page, int pageSize, QString paymentStatus, QString status, qint64 tableSessionId)
{
    // The client takes the status filter first.
    return run([=](PosApiClient &client) {
        return client.listOrders(page, pageSize, status, paymentStatus, tableSessionId);
    });
}

QCoro::Task<QJsonObject> ApiOrdersRepository::get(qint64 orderId)
{
    // The id is captured by value and `this` is not captured, so the request does not depend on
    // the repository object.
    return run([=](PosApiClient &client) { return client.getOrder(orderId); });
}

QCoro::Task<> ApiOrdersRepository::accept(qint64 orderId)
{
    return withoutAnswer(run([=](PosApiClient &client) { return client.acceptOrder(orderId); }));
}

QCoro::Task<> ApiOrdersRepository::reject(qint64 orderId, QString reason)
{
    return withoutAnswer(
        run([=](PosApiClient &client) { return client.rejectOrder(orderId, reason); }));
}

QCoro::Task<qint64> ApiOrdersRepository::printOrderConfirmation(qint64 orderId)
{
    return jobsQueued(
        run([=](PosApiClient &client) { return client.printOrderConfirmation(orderId); }));
}

QCoro::Task<QJsonObject> ApiOrdersRepository::cancelPendingPayment(qint64 orderId, QString)
{
    return run([=](PosApiClient &client) { return client.cancelPendingPaymentOrder(orderId); });
}

QCoro::Task<> ApiOrdersRepository::acceptItemBatch(qint64 orderId, QString batchNo)
{
    return withoutAnswer(
        run([=](PosApiClient &client) { return client.acceptOrderItemBatch(orderId, batchNo); }));
}

QCoro::Task<> ApiOrdersRepository::rejectItemBatch(qint64 orderId, QString batchNo, QString reason)
{
    return withoutAnswer(run([=](PosApiClient &client) {
        return client.rejectOrderItemBatch(orderId, batchNo, reason);
    }));
}

QCoro::Task<qint64> ApiOrdersRepository::reprintReceipt(qint64 orderId)
{
    return jobsQueued(run([=](PosApiClient &client) { return client.reprintReceipt(orderId); }));
}

QCoro::Task<> ApiOrdersRepository::confirmPickup(qint64 orderId)
{
    return withoutAnswer(run([=](PosApiClient &client) { return client.completeOrder(orderId); }));
}

} // namespace quorvale
