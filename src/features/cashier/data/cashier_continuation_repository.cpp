/*
 * Passes the two continuation reads to the REST client and returns the answers unparsed, so
 * checking their shape is left to the caller, as is handling a failed read.
 */
#include "features/cashier/data/cashier_continuation_repository.h"

#include "shared/data/api/pos_api_client.h"

namespace quorvale {

ApiCashierContinuationRepository::ApiCashierContinuationRepository(
    std::shared_ptr<PosApiClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<QJsonObject> ApiCashierContinuationRepository::getOrder(qint64 orderId)
{
    // The client stays alive for the whole read, whoever drops the repository meanwhile.
    const std::shared_ptr<PosApiClient> client = m_client;
    QCoro::Task<QJsonObject> read = client->getOrder(orderId);
    QJsonObject answer = co_await std::move(read);
    co_return answer;
}

QCoro::Task<QJsonObject> ApiCashierContinuationRepository::getTables(qint64 restaurantId)
{
    // Same hold on the client as in getOrder: nothing after the wait may touch the repository's
    // members.
    const std::shared_ptr<PosApiClient> client = m_client;
    QCoro::Task<QJsonObject> read = client->listTables(restaurantId);
    QJsonObject answer = co_await std::move(read);
    co_return answer;
}

} // namespace quorvale
