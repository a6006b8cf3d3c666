/*
 * Fetches membership records for the cashier through the REST client and turns the client's errors
 * into lookup failures. Both lookups follow the same path: refuse when there is no client or
 * restaurant, start the request, then await it inside a shared wrapper that maps PosApiException
 * and reports a 401. The provider builds the service from the session's restaurant and permissions
 * and supplies the callback that hands a 401 to the session controller.
 */
#include "features/cashier/data/cashier_member_lookup_service.h"

#include "features/auth/application/pos_session_controller.h"
#include "shared/data/api/pos_api_client.h"

#include <QPointer>

namespace quorvale {

namespace {

CashierMemberLookupFailure unavailable()
{
    return CashierMemberLookupFailure(QStringLiteral("POS_TERMINAL_UNAVAILABLE"),
        QStringLiteral("Member lookup is unavailable for this terminal."));
}

// The REST client's error as a lookup failure; a 401 signs the staff member out first.
QCoro::Task<QJsonObject> translated(
    QCoro::Task<QJsonObject> request, std::function<void()> onUnauthorized)
{
    // The await has to stay inside the try, because a failed request throws where it is awaited,
    // not where it was created. Exceptions of other types pass through untouched.
    try {
        const QJsonObject answer = co_await std::move(request);
        co_return answer;
    } catch (const PosApiException &error) {
        const bool unauthorized = error.statusCode() == 401;
        // The callback runs before the throw, so the session has been told by the time the caller
        // sees the failure; an empty callback is skipped.
        if (unauthorized && onUnauthorized)
            onUnauthorized();
        throw CashierMemberLookupFailure(error.code(), error.message(), unauthorized);
    }
}

} // namespace

CashierMemberLookupFailure::CashierMemberLookupFailure(
    QString code, QString message, bool unauthorized)
    : std::runtime_error(code.toStdString())
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_unauthorized(unauthorized)
{
}

CashierMemberLookupService::CashierMemberLookupService(std::shared_ptr<PosApiClient> client,
    qint64 restaurantId, bool canRedeemCoupons, std::function<void()> onUnauthorized)
    : m_client(std::move(client))
    , m_restaurantId(restaurantId)
    , m_canRedeemCoupons(canRedeemCoupons)
    , m_onUnauthorized(std::move(onUnauthorized))
{
}

QCoro::Task<QJsonObject> CashierMemberLookupService::search(QString text)
{
    // Inside a coroutine this throw reaches the caller at its co_await, as a failed request does.
    if (!isAvailable())
        throw unavailable();
    QCoro::Task<QJsonObject> request = m_client->searchMemberships(m_restaurantId, text.trimmed());
    QCoro::Task<QJsonObject> answer = translated(std::move(request), m_onUnauthorized);
    const QJsonObject members = co_await std::move(answer);
    co_return members;
}

QCoro::Task<QJsonObject> CashierMemberLookupService::loadMembership(qint64 membershipId)
{
    if (!isAvailable())
        throw unavailable();
    QCoro::Task<QJsonObject> request = m_client->getMembership(membershipId);
    QCoro::Task<QJsonObject> answer = translated(std::move(request), m_onUnauthorized);
    const QJsonObject membership = co_await std::move(answer);
    co_return membership;
}

const Provider<std::shared_ptr<CashierMemberLookupService>> cashierMemberLookupServiceProvider {
    { "cashierMemberLookupServiceProvider" },
    [](Scope &scope) {
        const PosSessionState &session = scope.read(posSessionStateProvider);
        std::shared_ptr<PosApiClient> client = scope.read(posApiClientProvider);
        // The service is shared and may outlive the scope; the QPointer turns null with it, and a
        // late 401 then skips the sign-out.
        const QPointer<Scope> guarded(&scope);
        return std::make_unique<std::shared_ptr<CashierMemberLookupService>>(
            std::make_shared<CashierMemberLookupService>(std::move(client), session.restaurantId,
                session.permissions.contains(QStringLiteral("promotion.redeem")), [guarded] {
                    if (guarded)
                        guarded->read(posSessionControllerProvider).handleUnauthorized();
                }));
    }
};

} // namespace quorvale
