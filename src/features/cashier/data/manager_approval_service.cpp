/*
 * Obtains a manager's approval token through the cashier's API client. createRequest() registers
 * what is to be approved and yields the request id; approve() takes that id, signs the manager in
 * and exchanges the resulting session token for an approval token. API errors and incomplete
 * approval answers alike reach the caller as ManagerApprovalFailure. The service keeps no state
 * between the calls beyond its shared client, so the caller carries the id from one to the other.
 */
#include "features/cashier/data/manager_approval_service.h"

#include "core/json_readers.h"
#include "features/auth/application/pos_app_version.h"
#include "features/auth/application/pos_session_controller.h"
#include "shared/data/api/pos_api_client.h"

namespace quorvale {

namespace {

ManagerApprovalFailure failureOf(const PosApiException &error)
{
    return ManagerApprovalFailure(error.message(), error.statusCode(), error.code());
}

} // namespace

// what() yields only the code; the readable text is reached through message(). The base is built
// before the members, so `code` is still whole when it is read there and is moved from only
// afterwards.
ManagerApprovalFailure::ManagerApprovalFailure(QString message, int status, QString code)
    : std::runtime_error(code.toStdString())
    , m_message(std::move(message))
    , m_status(status)
    , m_code(std::move(code))
{
}

ManagerApprovalService::ManagerApprovalService(std::shared_ptr<PosApiClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<ManagerApprovalRequest> ManagerApprovalService::createRequest(qint64 amountMinor,
    QString approvalType, QJsonObject context, QString currency, QString reason, qint64 targetId,
    QString targetType)
{
    // The frame holds its own share of the client, so the call can finish even if the service is
    // destroyed while suspended. The parameters are taken by value for the same reason.
    const std::shared_ptr<PosApiClient> client = m_client;
    PosApiClient::ApprovalRequest request;
    request.approvalType = approvalType;
    request.targetType = targetType;
    request.targetId = targetId;
    request.amountMinor = amountMinor;
    request.currency = currency;
    request.reason = reason;
    request.context = context;
    QJsonObject answer;
    try {
        // The task gets a name before it is awaited, which keeps a temporary with a destructor out
        // of the co_await expression; the catalog cache store's read() tells why.
        QCoro::Task<QJsonObject> create = client->createApprovalToken(request);
        answer = co_await std::move(create);
    } catch (const PosApiException &error) {
        throw failureOf(error);
    }
    const QJsonObject approval = json::objectValue(answer.value(QLatin1String("approval")));
    ManagerApprovalRequest created;
    created.id = json::numberIntValue(approval.value(QLatin1String("id"))).value_or(0);
    const QJsonValue number = approval.value(QLatin1String("approval_no"));
    // A number that is not text counts as missing and leaves the field empty, without failing a
    // request that was already created.
    created.approvalNo = number.isString() ? number.toString() : QString();
    co_return created;
}

QCoro::Task<QString> ManagerApprovalService::approve(
    qint64 requestId, QString pin, QString reason, QString staffNo)
{
    const std::shared_ptr<PosApiClient> client = m_client;
    try {
        QCoro::Task<QJsonObject> signIn = client->login(staffNo, pin,
            QString::fromLatin1(approvalDeviceLabel), currentPOSAppVersion());
        const QJsonObject session = co_await std::move(signIn);
        // The manager's session exists only in this frame.
        const QJsonValue managerToken = session.value(QLatin1String("staff_session_token"));
        // Thrown inside the try, yet it passes the handler below untouched, since that one catches
        // only PosApiException. Status 0 tells it from an answer the service refused.
        if (!managerToken.isString() || managerToken.toString().isEmpty())
            throw ManagerApprovalFailure(
                QStringLiteral("Manager login response is missing session token"), 0,
                QStringLiteral("APPROVAL_LOGIN_FAILED"));
        // The manager's token travels as an argument of this one call and is not stored in the
        // service.
        QCoro::Task<QJsonObject> approval
            = client->approveApprovalToken(requestId, managerToken.toString(), reason);
        const QJsonObject answer = co_await std::move(approval);
        const QJsonValue token = answer.value(QLatin1String("approval_token"));
        // Holds the promise that callers never receive an empty token: a missing, non-text or
        // empty one becomes a failure.
        if (!token.isString() || token.toString().isEmpty())
            throw ManagerApprovalFailure(
                QStringLiteral("Approval response is missing approval token"), 0,
                QStringLiteral("APPROVAL_TOKEN_MISSING"));
        const QString approved = token.toString();
        co_return approved;
    } catch (const PosApiException &error) {
        throw failureOf(error);
    }
}

bool isSelfApprovalAttempt(const QString &enteredStaffNo, const QString &signedInStaffNo)
{
    // Trimming comes before the emptiness test, so a field of blanks counts as empty and two blank
    // numbers are no match. " a12 " against "A12" is one.
    const QString entered = enteredStaffNo.trimmed();
    const QString signedIn = signedInStaffNo.trimmed();
    return !entered.isEmpty() && !signedIn.isEmpty()
        && entered.compare(signedIn, Qt::CaseInsensitive) == 0;
}

const Provider<std::shared_ptr<ManagerApprovalService>> managerApprovalServiceProvider {
    { "managerApprovalServiceProvider" },
    [](Scope &scope) {
        std::shared_ptr<PosApiClient> client = scope.read(posApiClientProvider);
        std::shared_ptr<ManagerApprovalService> service;
        // Without a client the provider still has a value, a null pointer, so readers must test it
        // before use. Holding a shared pointer lets a reader keep the service for the length of a
        // call.
        if (client)
            service = std::make_shared<ManagerApprovalService>(std::move(client));
        return std::make_unique<std::shared_ptr<ManagerApprovalService>>(std::move(service));
    }
};

} // namespace quorvale
