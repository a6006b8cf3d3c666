#pragma once

#include "shared/presentation/pos_dialog_host.h"
#include "shared/presentation/pos_text_controller.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QQuickItem;

namespace quorvale {

class Scope;
class ShiftController;

// Cash put into or taken out of the drawer during an open shift, recorded for the audit trail.
// The form checks the shift and the amount before anything is sent; a recorded movement turns
// the dialog into its confirmation. Answers that arrive after the dialog closed change nothing.
class CashManagementDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showCashManagementDialog")
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY changed)
    Q_PROPERTY(bool cashIn READ cashIn NOTIFY changed)
    Q_PROPERTY(PosTextController *amountField READ amountField CONSTANT)
    Q_PROPERTY(PosTextController *reasonField READ reasonField CONSTANT)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString successText READ successText NOTIFY changed)
    Q_PROPERTY(bool recorded READ recorded NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString cashInLabel READ cashInLabel NOTIFY changed)
    Q_PROPERTY(QString cashOutLabel READ cashOutLabel NOTIFY changed)
    Q_PROPERTY(bool showsExpectedCash READ showsExpectedCash NOTIFY changed)
    Q_PROPERTY(QString expectedCashLabel READ expectedCashLabel NOTIFY changed)
    Q_PROPERTY(QString expectedCash READ expectedCash NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QString currency READ currency NOTIFY changed)
    Q_PROPERTY(QString amountLabel READ amountLabel NOTIFY changed)
    Q_PROPERTY(QString reasonLabel READ reasonLabel NOTIFY changed)
    Q_PROPERTY(QString reasonHint READ reasonHint NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changed)
public:
    CashManagementDialogState(Scope &scope, QObject *parent = nullptr);

    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &langCode);
    bool cashIn() const { return m_cashIn; }
    PosTextController *amountField() { return &m_amount; }
    PosTextController *reasonField() { return &m_reason; }
    bool submitting() const { return m_submitting; }
    QString errorText() const { return m_error; }
    QString successText() const { return m_success; }
    bool recorded() const { return !m_success.isEmpty(); }
    QString title() const;
    QString subtitle() const;
    QString cashInLabel() const;
    QString cashOutLabel() const;
    bool showsExpectedCash() const;
    QString expectedCashLabel() const;
    QString expectedCash() const;
    QString hint() const;
    // The signed-in restaurant's currency, read afresh.
    QString currency() const;
    QString amountLabel() const;
    QString reasonLabel() const;
    QString reasonHint() const;
    QString note() const;
    QString submitLabel() const;
    // The typed amount in minor units; 0 when it does not parse.
    qint64 amountMinor() const;

    // A tap on a mode pill: the mode changes and the message goes; not while submitting.
    Q_INVOKABLE void setCashIn(bool cashIn);
    Q_INVOKABLE void submit();
    QCoro::Task<> submitMovement();

signals:
    void changed();

private:
    QString text(const char *en, const char *es, const char *zh) const;

    Scope &m_scope;
    QPointer<ShiftController> m_shift;
    QString m_langCode = QStringLiteral("en");
    bool m_cashIn = true;
    PosTextController m_amount;
    PosTextController m_reason;
    bool m_submitting = false;
    QString m_error;
    QString m_success;
};

// Opens the cash in/out dialog over the window of `context`; completes when it has closed.
QCoro::Task<> showCashManagementDialog(QPointer<QQuickItem> context);

} // namespace quorvale
