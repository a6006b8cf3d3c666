#pragma once

#include <QJsonObject>

#include <QCoro/QCoroTask>

#include <memory>

namespace quorvale {

class PosApiClient;

// The two reads that confirm an order's continuation against the service: the order itself and
// the tables of its restaurant (whose sessions say whether the dining party is still seated).
class CashierContinuationRepository
{
public:
    virtual ~CashierContinuationRepository() = default;
    virtual QCoro::Task<QJsonObject> getOrder(qint64 orderId) = 0;
    virtual QCoro::Task<QJsonObject> getTables(qint64 restaurantId) = 0;
};

class ApiCashierContinuationRepository : public CashierContinuationRepository
{
public:
    explicit ApiCashierContinuationRepository(std::shared_ptr<PosApiClient> client);

    QCoro::Task<QJsonObject> getOrder(qint64 orderId) override;
    QCoro::Task<QJsonObject> getTables(qint64 restaurantId) override;

private:
    std::shared_ptr<PosApiClient> m_client;
};

} // namespace quorvale
