#pragma once

#include "features/cashier/domain/cashier_benefit_approval.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

namespace quorvale {

class ManagerApprovalService;

// What a manager is asked to approve and how the dialog words it.
struct ManagerApprovalPrompt {
    QString approvalType;
    QString reason;
    qint64 targetId = 0;
    QString targetType;
    QString title; // what is being approved
    qint64 amountMinor = 0;
    QJsonObject approvalContext;
    std::optional<QString> cancelLabel; // none: "Cancel"
    std::optional<QString> confirmLabel; // none: "Confirm approval"
    QString currency;
    QString explanation; // shown in bold on top when not empty

    bool operator==(const ManagerApprovalPrompt &) const = default;
};

// The manager approval dialog's state: it creates the request when it opens, takes the
// manager's staff number and 6-digit PIN on the spot, and finishes its session with the approval
// token. The PIN is never shown, only its length; the token reaches nothing but the session's
// result. Cancel and the frame's close button dismiss it without a value.
class ManagerApprovalDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through requestManagerApproval")
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString explanation READ explanation CONSTANT)
    Q_PROPERTY(QString staffNo READ staffNo NOTIFY changed)
    Q_PROPERTY(int pinLength READ pinLength NOTIFY changed)
    Q_PROPERTY(bool processing READ processing NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
    Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY changed)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)
    // Four rows of three labels: digits, "" (no key) and "back".
    Q_PROPERTY(QVariantList keyRows READ keyRows CONSTANT)
public:
    static constexpr int pinDigits = 6;
    using UnauthorizedHandler = std::function<void()>;

    // Without a service (nobody signed in) the dialog says approval is unavailable.
    ManagerApprovalDialogState(std::shared_ptr<ManagerApprovalService> service,
        QString signedInStaffNo, ManagerApprovalPrompt prompt,
        UnauthorizedHandler onUnauthorized = {}, QObject *parent = nullptr);
    ~ManagerApprovalDialogState() override;

    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &code);
    QString subtitle() const;
    QString explanation() const { return m_prompt.explanation; }
    QString staffNo() const { return m_staffNo; }
    int pinLength() const { return int(m_pin.size()); }
    bool processing() const { return m_processing; }
    QString errorText() const { return m_errorText; }
    qint64 requestId() const { return m_requestId; }
    bool canConfirm() const { return !m_processing && m_requestId >= 1; }
    QString cancelLabel() const;
    QString confirmLabel() const;
    QVariantList keyRows() const;

    // Creates the request; only the first call counts.
    Q_INVOKABLE void start();
    // A digit, or "back".
    Q_INVOKABLE void pressKey(const QString &key);
    // Opens the staff number keyboard over `context`.
    Q_INVOKABLE void chooseStaffNumber(QQuickItem *context);
    void acceptStaffNumber(const QString &staffNo);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

    // The same steps, awaited (tests drive the dialog through these).
    QCoro::Task<> createRequest();
    QCoro::Task<> approve();

signals:
    void changed();

private:
    QString text(const char *key) const;
    void setError(const QString &text);

    std::shared_ptr<ManagerApprovalService> m_service;
    QString m_signedInStaffNo;
    ManagerApprovalPrompt m_prompt;
    UnauthorizedHandler m_onUnauthorized;
    QString m_langCode = QStringLiteral("zh-CN");
    bool m_started = false;
    bool m_processing = false;
    QString m_errorText;
    qint64 m_requestId = 0;
    QString m_approvalNo;
    QString m_staffNo;
    QString m_pin;
};

// Opens the manager approval dialog over the window of `context`; a tap outside does not close
// it. The approval token, or nothing when it was closed without one.
QCoro::Task<std::optional<QString>> requestManagerApproval(
    QPointer<QQuickItem> context, ManagerApprovalPrompt prompt);

// How a price change is put to the manager: gift or benefits, the policy's limit message when
// the service named one, and the discount wording for a discount override.
ManagerApprovalPrompt cashierBenefitApprovalPrompt(
    const CashierBenefitApprovalRequest &request, const QString &langCode);
QCoro::Task<std::optional<QString>> requestCashierBenefitApproval(
    QPointer<QQuickItem> context, CashierBenefitApprovalRequest request, QString langCode);
// The approval callback of a price change asked from a screen.
CashierBenefitApprovalCallback cashierBenefitApprovalCallback(
    QPointer<QQuickItem> context, QString langCode);

} // namespace quorvale
