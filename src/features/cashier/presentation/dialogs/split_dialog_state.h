#pragma once

#include "features/cashier/domain/cashier_benefit_approval.h"
#include "features/cashier/presentation/dialogs/cash_tender_panel_state.h"
#include "features/cashier/presentation/dialogs/fiscal_recipient_dialog_state.h"
#include "features/cashier/presentation/dialogs/pending_payment_panel.h"
#include "features/checkout/application/split_controller.h"
#include "shared/presentation/pos_dialog_host.h"
#include "shared/presentation/pos_text_controller.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>

#include <memory>
#include <vector>

class QQuickItem;

namespace quorvale {

// The split dialog's state over one split controller: the view of each phase with its texts and
// amounts, the amount fields of amount mode (one per share position, renewed whenever the shares
// are replaced), and what each control does. The dialog holds the controller; when it closes the
// controller stops changing, while requests already sent still finish.
class SplitDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showRealSplitDialog")
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY viewChanged)
    // "preparing", "configure", "collecting", "pending" (the share's payment waits for the guest
    // to pay its code), "paymentComplete", "done" or "error".
    Q_PROPERTY(QString view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY viewChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY viewChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY viewChanged)
    // "equal", "amount", "byItem" or "byOrderer".
    Q_PROPERTY(QString mode READ mode NOTIFY viewChanged)
    // {key, label, selected, enabled} per mode pill, in mode order.
    Q_PROPERTY(QVariantList modePills READ modePills NOTIFY viewChanged)
    Q_PROPERTY(QString ordererUnavailableText READ ordererUnavailableText NOTIFY viewChanged)
    // Why the bill cannot be split by orderer is told once staff tap that grey mode, until they
    // choose a mode: the other modes do not speak of it.
    Q_PROPERTY(bool ordererReasonShown READ ordererReasonShown NOTIFY viewChanged)
    Q_PROPERTY(int guestCount READ guestCount NOTIFY viewChanged)
    Q_PROPERTY(bool canRemoveGuest READ canRemoveGuest NOTIFY viewChanged)
    Q_PROPERTY(bool canAddGuest READ canAddGuest NOTIFY viewChanged)
    // {label, amountText, removable} per share.
    Q_PROPERTY(QVariantList shareRows READ shareRows NOTIFY viewChanged)
    // The amount fields of amount mode, by share position.
    Q_PROPERTY(QVariantList amountFields READ amountFields NOTIFY amountFieldsChanged)
    Q_PROPERTY(bool canAddPayer READ canAddPayer NOTIFY viewChanged)
    Q_PROPERTY(QString shareTotalText READ shareTotalText NOTIFY viewChanged)
    // {name, totalText, whole, checked, pickedText, picking, canLower, canRaise} per bill line.
    Q_PROPERTY(QVariantList itemLines READ itemLines NOTIFY viewChanged)
    Q_PROPERTY(bool canAddItemGroup READ canAddItemGroup NOTIFY viewChanged)
    // {text} per committed item group.
    Q_PROPERTY(QVariantList itemGroupChips READ itemGroupChips NOTIFY viewChanged)
    // By orderer: {label, left, lines, estimate} per person; {text, amount, value, choices} per
    // shared item with {label, value} per choice; {text} per planned group.
    Q_PROPERTY(QVariantList ordererPersons READ ordererPersons NOTIFY viewChanged)
    Q_PROPERTY(QVariantList sharedItemRows READ sharedItemRows NOTIFY viewChanged)
    Q_PROPERTY(QVariantList ordererSummary READ ordererSummary NOTIFY viewChanged)
    Q_PROPERTY(QString estimateText READ estimateText NOTIFY viewChanged)
    Q_PROPERTY(QString startText READ startText NOTIFY viewChanged)
    Q_PROPERTY(bool canStart READ canStart NOTIFY viewChanged)
    Q_PROPERTY(QString currency READ currency NOTIFY viewChanged)
    // Collecting: {text, paid, current} per share.
    Q_PROPERTY(QVariantList shareChips READ shareChips NOTIFY viewChanged)
    Q_PROPERTY(QString partialText READ partialText NOTIFY viewChanged)
    Q_PROPERTY(QString shareDueLabel READ shareDueLabel NOTIFY viewChanged)
    Q_PROPERTY(QString shareDueAmount READ shareDueAmount NOTIFY viewChanged)
    Q_PROPERTY(bool showsInvoice READ showsInvoice NOTIFY viewChanged)
    Q_PROPERTY(QString invoiceLine READ invoiceLine NOTIFY viewChanged)
    Q_PROPERTY(bool invoiceHighlighted READ invoiceHighlighted NOTIFY viewChanged)
    // {id, name, icon, selected} per payment method.
    Q_PROPERTY(QVariantList methods READ methods NOTIFY viewChanged)
    Q_PROPERTY(bool cashSelected READ cashSelected NOTIFY viewChanged)
    Q_PROPERTY(CashTenderPanelState *cashPanel READ cashPanel CONSTANT)
    Q_PROPERTY(bool collecting READ collecting NOTIFY viewChanged)
    Q_PROPERTY(bool showsReturnToEdit READ showsReturnToEdit NOTIFY viewChanged)
    Q_PROPERTY(bool canReturnToEdit READ canReturnToEdit NOTIFY viewChanged)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY viewChanged)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY viewChanged)
    // The share's payment waiting for the guest, as the pending payment panel shows it.
    Q_PROPERTY(QVariantMap pendingPanel READ pendingPanel NOTIFY viewChanged)
    // Payment complete.
    Q_PROPERTY(QString paidWithText READ paidWithText NOTIFY viewChanged)
    Q_PROPERTY(bool allPaid READ allPaid NOTIFY viewChanged)
    // Under the last share's payment: every share paid, or what the order still asks.
    Q_PROPERTY(QString allPaidText READ allPaidText NOTIFY viewChanged)
    Q_PROPERTY(QString changeText READ changeText NOTIFY viewChanged)
    Q_PROPERTY(QString acknowledgeText READ acknowledgeText NOTIFY viewChanged)
    // Done: {label, value} per row.
    Q_PROPERTY(QVariantList doneRows READ doneRows NOTIFY viewChanged)
public:
    using RecipientPicker = std::function<QCoro::Task<FiscalRecipientSelection>(
        std::optional<CheckoutFiscalRecipient> current, QString langCode,
        CheckoutFiscalPolicy policy)>;

    SplitDialogState(std::shared_ptr<SplitController> controller, QObject *parent = nullptr);
    ~SplitDialogState() override;

    void setApproval(CashierBenefitApprovalCallback approval) { m_approval = std::move(approval); }
    void setRecipientPicker(RecipientPicker picker) { m_pickRecipient = std::move(picker); }
    // How the restaurant shows times: a share's code's expiry.
    void setTimePreferences(PosDateTimePreferences time) { m_pendingNotes.setTime(std::move(time)); }
    SplitController &controller() const { return *m_controller; }

    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &code);
    QString view() const;
    QString subtitle() const;
    QString progressText() const;
    QString errorText() const;
    QString mode() const;
    QVariantList modePills() const;
    QString ordererUnavailableText() const;
    bool ordererReasonShown() const;
    int guestCount() const;
    bool canRemoveGuest() const;
    bool canAddGuest() const;
    QVariantList shareRows() const;
    QVariantList amountFields() const;
    bool canAddPayer() const;
    QString shareTotalText() const;
    QVariantList itemLines() const;
    bool canAddItemGroup() const;
    QVariantList itemGroupChips() const;
    QVariantList ordererPersons() const;
    QVariantList sharedItemRows() const;
    QVariantList ordererSummary() const;
    QString estimateText() const;
    QString startText() const;
    bool canStart() const;
    QString currency() const;
    QVariantList shareChips() const;
    QString partialText() const;
    QString shareDueLabel() const;
    QString shareDueAmount() const;
    bool showsInvoice() const;
    QString invoiceLine() const;
    bool invoiceHighlighted() const;
    QVariantList methods() const;
    bool cashSelected() const;
    CashTenderPanelState *cashPanel() { return &m_cashPanel; }
    bool collecting() const;
    bool showsReturnToEdit() const;
    bool canReturnToEdit() const;
    QString confirmText() const;
    bool canConfirm() const;
    QVariantMap pendingPanel() const;
    QString paidWithText() const;
    bool allPaid() const;
    QString allPaidText() const;
    QString changeText() const;
    QString acknowledgeText() const;
    QVariantList doneRows() const;
    // The amount field of a share position; none outside the shares.
    PosTextController *amountField(int index) const;

    // Prepares the split; only the first call counts.
    Q_INVOKABLE void start();
    Q_INVOKABLE void selectMode(int index);
    // A tap on the "By orderer" mode while the bill cannot be split so.
    Q_INVOKABLE void explainOrdererMode();
    Q_INVOKABLE void changeGuests(int delta);
    Q_INVOKABLE void addPayer();
    Q_INVOKABLE void removePayer(int index);
    Q_INVOKABLE void lowerPick(int index);
    Q_INVOKABLE void raisePick(int index);
    Q_INVOKABLE void setLinePicked(int index, bool picked);
    Q_INVOKABLE void addItemGroup();
    Q_INVOKABLE void removeItemGroup(int index);
    Q_INVOKABLE void assignSharedItem(int row, const QString &value);
    Q_INVOKABLE void startCollection();
    Q_INVOKABLE void chooseMethod(int index);
    Q_INVOKABLE void confirmShare();
    Q_INVOKABLE void printQr();
    Q_INVOKABLE void checkPayment();
    Q_INVOKABLE void editInvoice();
    Q_INVOKABLE void acknowledge();
    Q_INVOKABLE void returnToEdit();
    Q_INVOKABLE void close();

    // The same steps, awaited (tests drive the dialog through these).
    QCoro::Task<> prepare();
    QCoro::Task<> submit();
    QCoro::Task<> collect();
    QCoro::Task<> editFiscalRecipient();

signals:
    void viewChanged();
    void amountFieldsChanged();

private:
    QString text(const char *key) const;
    QString money(qint64 amountMinor) const;
    void syncAmountFields();
    void syncCashPanel();
    // Asks for the invoice recipient when the policy wants an answer; false stops the payment.
    QCoro::Task<bool> ensureFiscalRecipient();
    void run(QCoro::Task<> task);

    std::shared_ptr<SplitController> m_controller;
    QString m_langCode;
    CashierBenefitApprovalCallback m_approval;
    RecipientPicker m_pickRecipient;
    CashTenderPanelState m_cashPanel;
    PendingPaymentNotes m_pendingNotes;
    std::vector<std::unique_ptr<PosTextController>> m_amountFields;
    quint64 m_fieldsGeneration = 0;
    bool m_started = false;
    bool m_ordererReasonShown = false;
};

// The text of why a bill cannot be split by orderer; empty when it can.
QString ordererUnavailableText(const QString &langCode, OrdererSplitUnavailableReason reason);

// Shows the split of an order's bill (order 0: the ticket, submitted first) over the window of
// `context` and returns at once; a tap outside does not close it.
void showRealSplitDialog(QPointer<QQuickItem> context, qint64 orderId);

} // namespace quorvale
