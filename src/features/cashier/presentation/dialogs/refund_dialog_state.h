#pragma once

#include "features/checkout/application/refund_controller.h"
#include "shared/presentation/pos_dialog_host.h"
#include "shared/presentation/pos_text_controller.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>

#include <memory>
#include <optional>

class QQuickItem;

namespace quorvale {

// What staff read for a refund failure: the refund's own texts by code, a checkout text key by
// its prefix, else the service's error text.
QString refundFailureText(const QString &langCode, const CheckoutFailure &failure);

// The refund dialog's state over one refund controller: which view shows, every text and amount
// it shows, and what its buttons do. The two fields hold only what staff typed. It finishes its
// session with true once a refund finished (Done, Complete later) and with false for Cancel or
// Close; the header's close button dismisses it without a value.
class RefundDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showRefundDialog")
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY viewChanged)
    Q_PROPERTY(PosTextController *amountField READ amountField CONSTANT)
    Q_PROPERTY(PosTextController *reasonField READ reasonField CONSTANT)
    // "progress", "form", "reconciliation" or "done".
    Q_PROPERTY(QString view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY viewChanged)
    Q_PROPERTY(QString currency READ currency NOTIFY viewChanged)
    Q_PROPERTY(bool hasPayments READ hasPayments NOTIFY viewChanged)
    // The one text of a form without refundable payments.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY viewChanged)
    // {label, value} per row of the summary box.
    Q_PROPERTY(QVariantList summaryRows READ summaryRows NOTIFY viewChanged)
    // {title, note, amount, selected} per refundable payment.
    Q_PROPERTY(QVariantList payments READ payments NOTIFY viewChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY viewChanged)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY viewChanged)
    Q_PROPERTY(bool completed READ completed NOTIFY viewChanged)
    Q_PROPERTY(QString doneTitle READ doneTitle NOTIFY viewChanged)
    Q_PROPERTY(QVariantList doneRows READ doneRows NOTIFY viewChanged)
    Q_PROPERTY(QString remainingNote READ remainingNote NOTIFY viewChanged)
    Q_PROPERTY(bool manualActionRequired READ manualActionRequired NOTIFY viewChanged)
public:
    RefundDialogState(std::shared_ptr<RefundController> controller, qint64 orderId,
                      QString sessionCurrency, QObject *parent = nullptr);

    RefundController &controller() const { return *m_controller; }
    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &code);
    PosTextController *amountField() { return &m_amount; }
    PosTextController *reasonField() { return &m_reason; }

    QString view() const;
    QString subtitle() const;
    QString currency() const;
    bool hasPayments() const;
    QString emptyText() const;
    QVariantList summaryRows() const;
    QVariantList payments() const;
    QString errorText() const;
    bool canConfirm() const;
    bool completed() const;
    QString doneTitle() const;
    QVariantList doneRows() const;
    QString remainingNote() const;
    bool manualActionRequired() const;

    // Loads the order; only the first call counts.
    Q_INVOKABLE void start();
    // A tap on the card of the refundable payment at `index`.
    Q_INVOKABLE void selectPayment(int index);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void confirmManualRefund();
    // Cancel and Close give false; Done and Complete later give true.
    Q_INVOKABLE void close(bool refundFinished);

    // The same operations, awaited (tests drive the dialog through these).
    QCoro::Task<> load();
    QCoro::Task<> submit();

signals:
    void viewChanged();
    // A chosen payment wrote its refundable amount into the amount field.
    void amountFilled();

private:
    QString text(const char *key) const;
    QString money(qint64 amountMinor) const;
    qint64 refundableBalanceMinor() const;
    void run(QCoro::Task<> task);

    std::shared_ptr<RefundController> m_controller;
    qint64 m_orderId = 0;
    QString m_sessionCurrency;
    QString m_langCode = QStringLiteral("es");
    PosTextController m_amount;
    PosTextController m_reason;
    bool m_started = false;
};

// Opens the refund dialog of an order over the window of `context`; a tap outside does not close
// it. True when a refund finished, false when staff cancelled or closed it from the form or the
// reconciliation view, nothing when the header's close button was used.
QCoro::Task<std::optional<bool>> showRefundDialog(QPointer<QQuickItem> context, qint64 orderId);

} // namespace quorvale
