#pragma once

#include "features/cashier/domain/cashier_benefit_approval.h"
#include "features/cashier/presentation/dialogs/cash_tender_panel_state.h"
#include "features/cashier/presentation/dialogs/fiscal_recipient_dialog_state.h"
#include "features/cashier/presentation/dialogs/pending_payment_panel.h"
#include "features/checkout/application/settlement_controller.h"
#include "shared/i18n/pos_translations.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

namespace quorvale {

class CheckoutCashierOperations;
struct CashierState;

// The icon of a payment method by how it is paid.
QString checkoutPaymentMethodIcon(const CheckoutPaymentMethod &method);
// {id, name, icon, selected} per method, for the method cards.
QVariantList checkoutPaymentMethodCards(const QList<CheckoutPaymentMethod> &methods,
                                        const std::optional<CheckoutPaymentMethod> &selected);

// What staff read for a settlement failure: checkout's own failures by their text key, the
// service's by its code and message.
QString settlementFailureText(const QString &langCode, const std::optional<CheckoutFailure> &failure,
                              const std::optional<CheckoutBill> &bill, const QString &currency);

// Under a payment that paid its bill while the order still owes: what the order collected and
// what is left.
QString checkoutOrderOwedText(const QString &langCode, qint64 collectedMinor, qint64 owedMinor,
                              const QString &currency);

// Under a payment that paid a bill of several orders while others of them still owe: which, and
// how much each.
QString checkoutOrdersStillOwedText(const QString &langCode, const QList<OrderStillOwed> &orders,
                                   const QString &currency);

// The subtitle of a checkout dialog's header: `preparingKey`'s text until a bill is read, then
// `billKey` with the bill's reference as {bill} and the given amounts.
QString checkoutDialogSubtitle(const QString &langCode, const std::optional<CheckoutBill> &bill,
                               const std::optional<CheckoutOrder> &order, const char *preparingKey,
                               const char *billKey, PosI18nArgs amounts);

// The settlement dialog's state over one settlement controller: the view of each phase with its
// texts and amounts, the invoice recipient chosen while the dialog is open, and what each button
// does. The dialog holds the controller; when it closes the controller is disposed, which ends
// the wait for an online payment.
class SettlementDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showRealSettlementDialog")
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY viewChanged)
    // "progress", "pending", "methods", "reconciliation", "done" or "error".
    Q_PROPERTY(QString view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY viewChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY viewChanged)
    Q_PROPERTY(QString dueText READ dueText NOTIFY viewChanged)
    // Under the due amount: the other orders of the table's party that it takes in, and what it
    // leaves out (other orders of the party, additions still waiting for the restaurant), one
    // line each.
    Q_PROPERTY(QString leftOutText READ leftOutText NOTIFY viewChanged)
    // {id, name, icon, selected} per payment method.
    Q_PROPERTY(QVariantList methods READ methods NOTIFY viewChanged)
    Q_PROPERTY(bool cashSelected READ cashSelected NOTIFY viewChanged)
    Q_PROPERTY(CashTenderPanelState *cashPanel READ cashPanel CONSTANT)
    // {icon, text} per chip of the benefits summary; empty: no summary.
    Q_PROPERTY(QVariantList benefitChips READ benefitChips NOTIFY viewChanged)
    Q_PROPERTY(bool showsRecipientCard READ showsRecipientCard NOTIFY viewChanged)
    Q_PROPERTY(QString recipientLine READ recipientLine NOTIFY viewChanged)
    Q_PROPERTY(bool recipientHighlighted READ recipientHighlighted NOTIFY viewChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY viewChanged)
    // The grey line under the reconciliation view's text; empty for a payment still pending,
    // which has not failed, and for a payment taken while the order is still being read (the
    // change to hand back, when there is some).
    Q_PROPERTY(QString reconciliationNote READ reconciliationNote NOTIFY viewChanged)
    Q_PROPERTY(QString cancelText READ cancelText NOTIFY viewChanged)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY viewChanged)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY viewChanged)
    Q_PROPERTY(qint64 billId READ billId NOTIFY viewChanged)
    Q_PROPERTY(bool offersOpenShift READ offersOpenShift NOTIFY viewChanged)
    Q_PROPERTY(QString doneTitle READ doneTitle NOTIFY viewChanged)
    Q_PROPERTY(QString changeText READ changeText NOTIFY viewChanged)
    Q_PROPERTY(QString acknowledgeText READ acknowledgeText NOTIFY viewChanged)
    // The pending online payment, as the pending payment panel shows it.
    Q_PROPERTY(QVariantMap pendingPanel READ pendingPanel NOTIFY viewChanged)
public:
    using RecipientPicker = std::function<QCoro::Task<FiscalRecipientSelection>(
        std::optional<CheckoutFiscalRecipient> current, QString langCode,
        CheckoutFiscalPolicy policy)>;

    SettlementDialogState(std::shared_ptr<SettlementController> controller,
                          std::shared_ptr<CheckoutCashierOperations> cashier, qint64 orderId,
                          QObject *parent = nullptr);
    ~SettlementDialogState() override;

    // The recipient dialog, the manager's approval and the open-shift dialog, as the opener
    // provides them.
    void setRecipientPicker(RecipientPicker picker) { m_pickRecipient = std::move(picker); }
    void setApproval(CashierBenefitApprovalCallback approval) { m_approval = std::move(approval); }
    void setOpenShiftDialog(std::function<void()> open) { m_openShiftDialog = std::move(open); }
    // How the restaurant shows times: the code's expiry.
    void setTimePreferences(PosDateTimePreferences time) { m_pendingNotes.setTime(std::move(time)); }

    SettlementController &controller() const { return *m_controller; }
    bool recipientConfirmed() const { return m_recipientConfirmed; }
    const std::optional<CheckoutFiscalRecipient> &recipient() const { return m_recipient; }

    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &code);
    QString currency() const;
    QString view() const;
    QString subtitle() const;
    QString progressText() const;
    QString dueText() const;
    QString leftOutText() const;
    QVariantList methods() const;
    bool cashSelected() const;
    CashTenderPanelState *cashPanel() { return &m_cashPanel; }
    QVariantList benefitChips() const;
    bool showsRecipientCard() const;
    QString recipientLine() const;
    bool recipientHighlighted() const;
    QString errorText() const;
    QString reconciliationNote() const;
    QString cancelText() const;
    QString confirmText() const;
    bool canConfirm() const;
    qint64 billId() const;
    bool offersOpenShift() const;
    QString doneTitle() const;
    QString changeText() const;
    QString acknowledgeText() const;
    QVariantMap pendingPanel() const;

    // Prepares the settlement; only the first call counts.
    Q_INVOKABLE void start();
    Q_INVOKABLE void selectMethod(int index);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void editRecipient();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void openShift();
    Q_INVOKABLE void reconcile();
    Q_INVOKABLE void printQr();
    Q_INVOKABLE void checkPayment();
    Q_INVOKABLE void close();

    // The same steps, awaited (tests drive the dialog through these).
    QCoro::Task<> prepare();
    QCoro::Task<> submitPayment();
    QCoro::Task<> editFiscalRecipient();

signals:
    void viewChanged();

private:
    QString text(const char *key) const;
    QString money(qint64 amountMinor) const;
    // What the rounds still waiting for the restaurant add, as a line of the dialog.
    QString waitingText(qint64 amountMinor) const;
    qint64 dueMinor() const;
    bool isCash() const;
    void syncCashPanel();
    // Keeps the controller alive until the step ends, even when the dialog is gone by then.
    void run(QCoro::Task<> task);

    std::shared_ptr<SettlementController> m_controller;
    std::shared_ptr<CheckoutCashierOperations> m_cashier;
    qint64 m_orderId = 0;
    QString m_langCode;
    CashTenderPanelState m_cashPanel;
    RecipientPicker m_pickRecipient;
    CashierBenefitApprovalCallback m_approval;
    std::function<void()> m_openShiftDialog;
    bool m_recipientConfirmed = false;
    std::optional<CheckoutFiscalRecipient> m_recipient;
    PendingPaymentNotes m_pendingNotes;
    bool m_started = false;
};

// Shows the settlement of an order (0: the ticket, sent first) over the window of `context`
// and returns at once; a tap outside does not close it.
void showRealSettlementDialog(QPointer<QQuickItem> context, qint64 orderId);

} // namespace quorvale
