#pragma once

#include "core/scope.h"

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>

namespace quorvale {

class PosApiClient;

// An approval request as the service created it.
struct ManagerApprovalRequest {
    qint64 id = 0; // 0 when the answer lacked it
    QString approvalNo; // as people read it; may be empty

    bool operator==(const ManagerApprovalRequest &) const = default;
};

// Why an approval step failed: the service's status, code and message, or one of the service's
// own failures (status 0). Never carries a PIN or a token.
class ManagerApprovalFailure : public std::runtime_error
{
public:
    ManagerApprovalFailure(QString message, int status, QString code);

    const QString &message() const { return m_message; }
    int status() const { return m_status; }
    const QString &code() const { return m_code; }
    bool terminalUnavailable() const { return m_code == u"POS_TERMINAL_UNAVAILABLE"; }

private:
    QString m_message;
    int m_status = 0;
    QString m_code;
};

// A manager's consent on this terminal, in three calls: the request is created under the
// cashier's staff session, the manager signs in beside the cashier, and approves the request
// with that second session, which lives only inside approve() and is never kept. The cashier's
// sign-in is untouched; a 401 here is the manager's, so it is never reported to the session.
class ManagerApprovalService
{
public:
    static constexpr const char *approvalDeviceLabel = "pos-quillon-approval";

    explicit ManagerApprovalService(std::shared_ptr<PosApiClient> client);

    QCoro::Task<ManagerApprovalRequest> createRequest(qint64 amountMinor, QString approvalType,
        QJsonObject context, QString currency, QString reason, qint64 targetId,
        QString targetType);
    // The approval token, never empty.
    QCoro::Task<QString> approve(qint64 requestId, QString pin, QString reason, QString staffNo);

private:
    std::shared_ptr<PosApiClient> m_client;
};

// True when the entered staff number is the signed-in staff member's own (blanks and letter case
// aside); false when either is empty.
bool isSelfApprovalAttempt(const QString &enteredStaffNo, const QString &signedInStaffNo);

// A service bound to the session's client; none while nobody is signed in.
extern const Provider<std::shared_ptr<ManagerApprovalService>> managerApprovalServiceProvider;

} // namespace quorvale
