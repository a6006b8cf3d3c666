#pragma once

#include "features/cashier/presentation/dialogs/benefits/cashier_benefits_dialog.h"
#include "shared/presentation/pos_text_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

namespace quorvale {

// The gift reasons offered as chips, in their order.
QStringList cashierGiftReasonCodes();
// The label of a gift reason in a language, which is also the reason sent; a code outside the
// list (one the service kept on a line) gives the label of "customer_recovery". "other" has no
// label of its own to send: the cashier types it.
QString cashierGiftReasonLabel(const QString &langCode, const QString &code);

// The Item tab of the benefits dialog: a gift or a discount on the selected line. It exists
// while the tab is shown and starts from the line as the ticket holds it then; afterwards the
// fields keep what was typed while everything else follows the ticket.
class CashierBenefitsItemPanelState : public CashierBenefitsPanelState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PosTextController *amountField READ amountField CONSTANT)
    Q_PROPERTY(PosTextController *customReasonField READ customReasonField CONSTANT)
    Q_PROPERTY(PosTextController *discountReasonField READ discountReasonField CONSTANT)
    // "gift" or "discount".
    Q_PROPERTY(QString mode READ mode NOTIFY viewChanged)
    Q_PROPERTY(bool hasLine READ hasLine NOTIFY viewChanged)
    Q_PROPERTY(QString summaryName READ summaryName NOTIFY viewChanged)
    Q_PROPERTY(QString summaryAmount READ summaryAmount NOTIFY viewChanged)
    Q_PROPERTY(QString giftChoiceLabel READ giftChoiceLabel NOTIFY viewChanged)
    Q_PROPERTY(QString discountChoiceLabel READ discountChoiceLabel NOTIFY viewChanged)
    Q_PROPERTY(bool giftChoiceEnabled READ giftChoiceEnabled NOTIFY viewChanged)
    Q_PROPERTY(bool discountChoiceEnabled READ discountChoiceEnabled NOTIFY viewChanged)
    // "notice" (nothing to edit), "denied" (this mode is not for this staff member), "gift" or
    // "discount": what shows under the choice.
    Q_PROPERTY(QString form READ form NOTIFY viewChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY viewChanged)
    Q_PROPERTY(QString deniedText READ deniedText NOTIFY viewChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY viewChanged)
    Q_PROPERTY(QString currency READ currency NOTIFY viewChanged)
    // The discount form.
    Q_PROPERTY(QString amountLabel READ amountLabel NOTIFY viewChanged)
    Q_PROPERTY(QString discountReasonLabel READ discountReasonLabel NOTIFY viewChanged)
    Q_PROPERTY(QString discountReasonHint READ discountReasonHint NOTIFY viewChanged)
    Q_PROPERTY(bool presetsEnabled READ presetsEnabled NOTIFY viewChanged)
    Q_PROPERTY(QString dueAfterLabel READ dueAfterLabel NOTIFY viewChanged)
    Q_PROPERTY(QString dueAfterText READ dueAfterText NOTIFY viewChanged)
    Q_PROPERTY(QString draftNote READ draftNote NOTIFY viewChanged)
    Q_PROPERTY(QString limitText READ limitText NOTIFY viewChanged)
    Q_PROPERTY(QString feedbackText READ feedbackText NOTIFY viewChanged)
    Q_PROPERTY(QString feedbackIcon READ feedbackIcon NOTIFY viewChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY viewChanged)
    Q_PROPERTY(QString giftReplacedNotice READ giftReplacedNotice NOTIFY viewChanged)
    Q_PROPERTY(QString clearDiscountLabel READ clearDiscountLabel NOTIFY viewChanged)
    Q_PROPERTY(QString applyDiscountLabel READ applyDiscountLabel NOTIFY viewChanged)
    Q_PROPERTY(bool canClearDiscount READ canClearDiscount NOTIFY viewChanged)
    Q_PROPERTY(bool canApplyDiscount READ canApplyDiscount NOTIFY viewChanged)
    // The gift form.
    Q_PROPERTY(QString giftReasonHeading READ giftReasonHeading NOTIFY viewChanged)
    // {code, label, selected} per reason chip.
    Q_PROPERTY(QVariantList giftReasons READ giftReasons NOTIFY viewChanged)
    Q_PROPERTY(bool showsCustomReason READ showsCustomReason NOTIFY viewChanged)
    Q_PROPERTY(QString customReasonLabel READ customReasonLabel NOTIFY viewChanged)
    Q_PROPERTY(QString discountReplacedNotice READ discountReplacedNotice NOTIFY viewChanged)
    Q_PROPERTY(QString removeGiftLabel READ removeGiftLabel NOTIFY viewChanged)
    Q_PROPERTY(QString applyGiftLabel READ applyGiftLabel NOTIFY viewChanged)
    Q_PROPERTY(bool canRemoveGift READ canRemoveGift NOTIFY viewChanged)
    Q_PROPERTY(bool canApplyGift READ canApplyGift NOTIFY viewChanged)
public:
    enum class Mode { gift, discount };

    explicit CashierBenefitsItemPanelState(QObject *parent = nullptr);

    PosTextController *amountField() { return &m_amount; }
    PosTextController *customReasonField() { return &m_customReason; }
    PosTextController *discountReasonField() { return &m_discountReason; }

    QString mode() const;
    Mode modeValue() const { return m_mode; }
    QString giftReasonCode() const { return m_giftReasonCode; }
    bool hasLine() const { return line().has_value(); }
    QString summaryName() const;
    QString summaryAmount() const;
    QString giftChoiceLabel() const;
    QString discountChoiceLabel() const;
    bool giftChoiceEnabled() const;
    bool discountChoiceEnabled() const;
    QString form() const;
    QString noticeText() const;
    QString deniedText() const;
    bool busy() const;
    QString currency() const { return state().currency; }

    // The typed amount in minor units (0 when it does not read), and limited to the line.
    qint64 parsedAmountMinor() const;
    qint64 clampedAmountMinor() const;
    QString amountLabel() const;
    QString discountReasonLabel() const;
    QString discountReasonHint() const;
    bool presetsEnabled() const;
    QString dueAfterLabel() const;
    QString dueAfterText() const;
    QString draftNote() const;
    QString limitText() const;
    QString feedbackText() const;
    QString feedbackIcon() const;
    QString errorText() const;
    QString giftReplacedNotice() const;
    QString clearDiscountLabel() const;
    QString applyDiscountLabel() const;
    bool canClearDiscount() const;
    bool canApplyDiscount() const;

    QString giftReasonHeading() const;
    QVariantList giftReasons() const;
    bool showsCustomReason() const { return m_giftReasonCode == u"other"; }
    QString customReasonLabel() const;
    QString discountReplacedNotice() const;
    QString removeGiftLabel() const;
    QString applyGiftLabel() const;
    bool canRemoveGift() const;
    bool canApplyGift() const;

    Q_INVOKABLE void chooseMode(const QString &mode);
    Q_INVOKABLE void chooseGiftReason(const QString &code);
    // Started from a button; nobody waits for them.
    Q_INVOKABLE void applyDiscount();
    Q_INVOKABLE void clearDiscount();
    Q_INVOKABLE void applyGift();
    Q_INVOKABLE void removeGift();

    // The same, awaitable; they end quietly once the tab is gone.
    QCoro::Task<> runApplyDiscount();
    QCoro::Task<> runApplyGift();

private:
    void start() override;
    std::optional<TicketLine> line() const;
    QString lang() const;
    // The line may get a benefit: it is pending, or the loaded order's price may change (a
    // change in flight counts: the controls are busy until it ends).
    bool lineEditable() const;
    QCoro::Task<bool> confirmReplacement(QString subtitle, QString message);

    PosTextController m_amount;
    PosTextController m_customReason;
    PosTextController m_discountReason;
    Mode m_mode = Mode::gift;
    QString m_giftReasonCode = QStringLiteral("customer_recovery");
    bool m_busy = false;
    bool m_errorVisible = false;
};

} // namespace quorvale
