#pragma once

#include "features/cashier/domain/cashier_benefit_approval.h"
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
    // "preparing", "configure", "collecting", "paymentComplete", "done" or "error".
    Q_PROPERTY(QString view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY viewChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY viewChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY viewChanged)
    // "equal", "amount", "byItem" or "byOrderer".
    Q_PROPERTY(QString mode READ mode NOTIFY viewChanged)
    // {key, label, selected, enabled} per mode pill, in mode order.
    Q_PROPERTY(QVariantList modePills READ modePills NOTIFY viewChanged)
    Q_PROPERTY(QString ordererUnavailableText READ ordererUnavailableText NOTIFY viewChanged)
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
    Q_PROPERTY(QString estimateText READ estimateText NOTIFY viewChanged)
    Q_PROPERTY(QString startText READ startText NOTIFY viewChanged)
    Q_PROPERTY(bool canStart READ canStart NOTIFY viewChanged)
    Q_PROPERTY(QString currency READ currency NOTIFY viewChanged)
public:
    SplitDialogState(std::shared_ptr<SplitController> controller, QObject *parent = nullptr);
    ~SplitDialogState() override;

    void setApproval(CashierBenefitApprovalCallback approval) { m_approval = std::move(approval); }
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
    int guestCount() const;
    bool canRemoveGuest() const;
    bool canAddGuest() const;
    QVariantList shareRows() const;
    QVariantList amountFields() const;
    bool canAddPayer() const;
    QString shareTotalText() const;
    QVariantList itemLines() const;
    bool canAddItemGroup() const;
    QString estimateText() const;
    QString startText() const;
    bool canStart() const;
    QString currency() const;
    // The amount field of a share position; none outside the shares.
    PosTextController *amountField(int index) const;

    // Prepares the split; only the first call counts.
    Q_INVOKABLE void start();
    Q_INVOKABLE void selectMode(int index);
    Q_INVOKABLE void changeGuests(int delta);
    Q_INVOKABLE void addPayer();
    Q_INVOKABLE void removePayer(int index);
    Q_INVOKABLE void lowerPick(int index);
    Q_INVOKABLE void raisePick(int index);
    Q_INVOKABLE void setLinePicked(int index, bool picked);
    Q_INVOKABLE void startCollection();
    Q_INVOKABLE void close();

    // The same steps, awaited (tests drive the dialog through these).
    QCoro::Task<> prepare();
    QCoro::Task<> submit();

signals:
    void viewChanged();
    void amountFieldsChanged();

private:
    QString text(const char *key) const;
    QString money(qint64 amountMinor) const;
    void syncAmountFields();
    void run(QCoro::Task<> task);

    std::shared_ptr<SplitController> m_controller;
    QString m_langCode;
    CashierBenefitApprovalCallback m_approval;
    std::vector<std::unique_ptr<PosTextController>> m_amountFields;
    quint64 m_fieldsGeneration = 0;
    bool m_started = false;
};

// The text of why a bill cannot be split by orderer; empty when it can.
QString ordererUnavailableText(const QString &langCode, OrdererSplitUnavailableReason reason);

// Shows the split of an order's bill (order 0: the ticket, submitted first) over the window of
// `context` and returns at once; a tap outside does not close it.
void showRealSplitDialog(QPointer<QQuickItem> context, qint64 orderId);

} // namespace quorvale
