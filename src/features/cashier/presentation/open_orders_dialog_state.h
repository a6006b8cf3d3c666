#pragma once

#include "shared/presentation/pos_dialog_host.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>

#include <functional>
#include <memory>

class QQuickItem;

namespace quorvale {

class CashierController;
class OrdersRepository;
class Scope;

// What a row of the open-orders dialog is, by its status, acceptance mode and payment.
enum class OpenOrderRowKind { awaitingPayment, awaitingAcceptance, open, paid, other };

OpenOrderRowKind openOrderRowKind(const QJsonObject &order);
QString openOrdersPaymentStatusLabel(const QString &langCode, const QString &paymentStatus);
QString openOrdersSourceLabel(const QString &langCode, const QString &source);

// One button of a row.
struct OpenOrderAction {
    QString id; // "print-confirmation", "collect-payment", "cancel-unpaid", "reject", "accept",
                // "add-items", "new-same-table", "split", "print-guest-check", "settle", "refund"
    QString objectName; // empty: no key
    QString label;
    QString icon;
    bool filled = false;
    bool destructive = false;
    bool enabled = true;
    bool spinning = false; // a small progress indicator in place of the label

    bool operator==(const OpenOrderAction &) const = default;
};

// The buttons of an order's row in their order. `dialogTableSessionId` stands in for an order
// without a table session; `busy` marks an action running on the order.
QList<OpenOrderAction> openOrderActions(const QString &langCode, const QJsonObject &order,
                                        qint64 dialogTableSessionId, bool busy);

// The open-orders dialog: the list of one table session or of the restaurant under a payment
// filter, each row's actions, the orders with an action running and the error line. Only the
// newest load fills the list. Every action catches its own failures, shows them in the error line
// and frees its order on every path; an ended staff session signs out and closes the dialog.
class OpenOrdersDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showOpenOrdersDialog")
    Q_PROPERTY(QString langCode READ langCode NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString filter READ filter NOTIFY changed)
    // {value, label, icon, selected} per filter pill.
    Q_PROPERTY(QVariantList filters READ filters NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString refreshText READ refreshText NOTIFY changed)
    // {id, label, source, payment, paymentColor, statusLine, total, showsPrintChip,
    //  confirmationPrint, decision, actions} per order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // While an action runs the dialog closes only by its close button.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    OpenOrdersDialogState(Scope &scope, QPointer<QQuickItem> context, qint64 tableSessionId,
                          QString tableLabel, std::function<void()> onAppendStarted,
                          QObject *parent = nullptr);
    ~OpenOrdersDialogState() override;

    QString langCode() const;
    QString title() const;
    QString subtitle() const;
    QString filter() const { return m_filter; }
    QVariantList filters() const;
    bool loading() const { return m_loading; }
    QString errorText() const { return m_errorText; }
    QString emptyText() const;
    QString refreshText() const;
    QVariantList rows() const;
    bool busy() const { return !m_busy.isEmpty(); }
    bool isBusy(qint64 orderId) const { return m_busy.contains(orderId); }
    const QList<QJsonObject> &orders() const { return m_orders; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void setFilter(const QString &filter);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void act(qint64 orderId, const QString &action);
    Q_INVOKABLE void close() { dismiss(); }

    // The steps, awaited (tests drive the dialog through these).
    QCoro::Task<> load();
    QCoro::Task<> startAppendOrder(qint64 orderId, QString label);
    QCoro::Task<> acceptOrder(qint64 orderId);
    QCoro::Task<> rejectOrder(qint64 orderId);
    QCoro::Task<> printOrderConfirmation(qint64 orderId);
    QCoro::Task<> cancelPendingPaymentOrder(qint64 orderId);
    QCoro::Task<> printGuestCheck(qint64 orderId);
    QCoro::Task<> refund(qint64 orderId);

signals:
    void changed();

private:
    QString text(const char *key) const;
    QJsonObject order(qint64 orderId) const;
    void markBusy(qint64 orderId);
    void unmarkBusy(qint64 orderId);
    void setError(const QString &text);
    void signOut();
    void notify(const QString &message);
    void run(QCoro::Task<> task);
    enum class OrderCall { accept, reject, printConfirmation, cancelUnpaid };
    // The common course of accept, reject, print confirmation and cancel unpaid, once confirmed.
    QCoro::Task<> orderAction(qint64 orderId, OrderCall call);
    // A rejected order kept the guest's money: staff are told, and may refund it at once.
    QCoro::Task<> offerRefundOfRejected(qint64 orderId, qint64 keptMinor);

    Scope &m_scope;
    QPointer<QQuickItem> m_context;
    qint64 m_tableSessionId = 0;
    QString m_tableLabel;
    std::function<void()> m_onAppendStarted;
    QString m_filter;
    bool m_loading = true;
    bool m_started = false;
    QString m_errorText;
    QList<QJsonObject> m_orders;
    QSet<qint64> m_busy;
    quint64 m_loadGeneration = 0;
    QPointer<CashierController> m_rememberedController;
};

} // namespace quorvale
