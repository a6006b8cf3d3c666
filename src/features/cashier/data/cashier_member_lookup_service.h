#pragma once

#include "core/scope.h"

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>

namespace quorvale {

class PosApiClient;

// Why a member lookup failed: the service's code and message, or the terminal's own
// "POS_TERMINAL_UNAVAILABLE". `unauthorized`: the service answered 401 and the staff member is
// being signed out.
class CashierMemberLookupFailure : public std::runtime_error
{
public:
    CashierMemberLookupFailure(QString code, QString message, bool unauthorized = false);

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    bool unauthorized() const { return m_unauthorized; }

private:
    QString m_code;
    QString m_message;
    bool m_unauthorized = false;
};

// The restaurant's membership records as the cashier reaches them: a search over active members
// (the first 20 only) and one membership with its coupons. The answers pass on unchanged.
class CashierMemberLookupService
{
public:
    CashierMemberLookupService(std::shared_ptr<PosApiClient> client, qint64 restaurantId,
        bool canRedeemCoupons, std::function<void()> onUnauthorized);

    bool isAvailable() const { return m_client && m_restaurantId > 0; }
    bool canRedeemCoupons() const { return m_canRedeemCoupons; }

    QCoro::Task<QJsonObject> search(QString text);
    QCoro::Task<QJsonObject> loadMembership(qint64 membershipId);

private:
    std::shared_ptr<PosApiClient> m_client;
    qint64 m_restaurantId = 0;
    bool m_canRedeemCoupons = false;
    std::function<void()> m_onUnauthorized;
};

// Always a service; without a client while nobody is signed in.
extern const Provider<std::shared_ptr<CashierMemberLookupService>>
    cashierMemberLookupServiceProvider;

} // namespace quorvale
