#pragma once

#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_discount_policy_controller.h"
#include "features/cashier/domain/cashier_benefit_approval.h"
#include "features/cashier/domain/cashier_discount_policy.h"
#include "features/cashier/domain/cashier_state.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>

#include <functional>
#include <optional>

namespace quorvale {

// What the signed-in staff member may change in the benefits dialog now.
struct CashierBenefitsCapabilities {
    bool canEditGift = false;
    bool canEditDiscount = false;
    bool canEditPromotion = false;

    bool operator==(const CashierBenefitsCapabilities &) const = default;
};

// The demo phase may give gifts and discounts but redeems no codes; otherwise the permissions
// decide. Nothing may change while a loaded order's price cannot (append mode, a change in
// flight, pending lines, a lock).
CashierBenefitsCapabilities cashierBenefitsCapabilities(
    const PosSessionState &session, const CashierState &state);

// Asks a manager, from a screen item and in a language, to approve a price change; the token,
// or none when the manager step was cancelled.
using CashierBenefitApprover = std::function<QCoro::Task<std::optional<QString>>(
    QPointer<QQuickItem> context, CashierBenefitApprovalRequest request, QString langCode)>;

// The benefits dialog: the gift or discount of the selected line, the order's discount or
// rounding, and the promotion code. It keeps no state of its own: it follows the cashier state
// (rebuilt with every session change), the session it was built for and the discount policy, works out what may change, and routes every action
// either to the draft ticket (stored at once) or to the loaded order on the service (awaited,
// with a manager's approval where the service or the policy asks for one). Its three tabs have
// states of their own, created while the tab is shown.
class CashierBenefitsDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showCashierBenefitsDialog")
    Q_PROPERTY(QString langCode READ langCode NOTIFY viewChanged)
    Q_PROPERTY(QString title READ title NOTIFY viewChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY viewChanged)
    // {label, icon} per tab: Item, Order, Promo code.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY viewChanged)
    Q_PROPERTY(bool priceLocked READ priceLocked NOTIFY viewChanged)
    Q_PROPERTY(QString lockText READ lockText NOTIFY viewChanged)
    Q_PROPERTY(bool canEditGift READ canEditGift NOTIFY viewChanged)
    Q_PROPERTY(bool canEditDiscount READ canEditDiscount NOTIFY viewChanged)
    Q_PROPERTY(bool canEditPromotion READ canEditPromotion NOTIFY viewChanged)
    Q_PROPERTY(QVariantList lineReasonPresets READ lineReasonPresets NOTIFY viewChanged)
    Q_PROPERTY(QVariantList orderReasonPresets READ orderReasonPresets NOTIFY viewChanged)
    Q_PROPERTY(QString reasonPresetsHeading READ reasonPresetsHeading NOTIFY viewChanged)
    Q_PROPERTY(QString reasonPresetsHint READ reasonPresetsHint NOTIFY viewChanged)
    // The dialog's own item: confirmations, snack bars and the manager dialog open from it.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewItemChanged)
public:
    CashierBenefitsDialogState(CashierController *cashier,
        CashierDiscountPolicyController *policy, CashierBenefitApprover approver,
        QPointer<QQuickItem> opener, QObject *parent = nullptr);

    const CashierState &cashierState() const;
    const PosSessionState &sessionState() const;
    std::optional<CashierDiscountPolicy> discountPolicy() const;
    CashierBenefitsCapabilities capabilities() const;
    CashierController *cashier() const { return m_cashier; }

    QString langCode() const { return cashierState().langCode; }
    QString title() const;
    QString subtitle() const;
    QVariantList tabs() const;
    bool priceLocked() const { return cashierState().loadedOrderPriceLocked(); }
    QString lockText() const;
    bool canEditGift() const { return capabilities().canEditGift; }
    bool canEditDiscount() const { return capabilities().canEditDiscount; }
    bool canEditPromotion() const { return capabilities().canEditPromotion; }
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    // Where the dialog's own prompts open: its item, else the screen that opened it.
    QPointer<QQuickItem> promptContext() const;

    // The actions the tabs run. A loaded order viewed outside append mode changes on the
    // service and is awaited; otherwise the draft ticket changes at once.
    QCoro::Task<bool> applyGift(QString reason, QString reasonCode);
    QCoro::Task<> clearGift();
    QCoro::Task<> applyLineDiscount(qint64 amountMinor, QString reason);
    QCoro::Task<> clearLineDiscount();
    QCoro::Task<> applyOrderBenefit(
        qint64 amountMinor, QString discountType, qint64 rateBasisPoints, QString reason);
    QCoro::Task<> clearOrderBenefit();
    // The promotion code operations route by themselves.
    QCoro::Task<bool> validatePromotionCode(QString text);
    void clearPromotionCode();

    // The manager step handed to the loaded order's changes: the manager dialog over this
    // dialog, in the cashier's language. Asked once this dialog has closed, it counts as
    // cancelled, so the change ends without leaving the ticket busy.
    CashierBenefitApprovalCallback approval();

    // {code, text} per quick discount reason in the cashier's language; the rounding reason
    // only when asked for.
    QVariantList reasonPresets(bool includeRounding) const;
    QVariantList lineReasonPresets() const { return reasonPresets(false); }
    QVariantList orderReasonPresets() const { return reasonPresets(true); }
    QString reasonPresetsHeading() const;
    QString reasonPresetsHint() const;

signals:
    void viewChanged();
    void viewItemChanged();

private:
    bool routesToLoadedOrder() const { return cashierState().isViewingExistingOrder(); }

    QPointer<CashierController> m_cashier;
    QPointer<CashierDiscountPolicyController> m_policy;
    CashierBenefitApprover m_approver;
    QPointer<QQuickItem> m_opener;
    QPointer<QQuickItem> m_view;
};

// An inline text of the benefits dialog in the cashier's language (UTF-8 literals).
QString cashierBenefitsText(const QString &langCode, const char *en, const char *es,
    const char *zhCN, const char *zhTW);

// What the three tabs share: the dialog they belong to, whose changes they pass on, and the
// ticket they read. A tab takes its first values from the ticket when it gets its dialog.
class CashierBenefitsPanelState : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(CashierBenefitsDialogState *dialog READ dialog WRITE setDialog NOTIFY viewChanged)
public:
    explicit CashierBenefitsPanelState(QObject *parent = nullptr) : QObject(parent) {}

    CashierBenefitsDialogState *dialog() const { return m_dialog; }
    void setDialog(CashierBenefitsDialogState *dialog);

signals:
    void viewChanged();

protected:
    // The first values, from the ticket as it is now.
    virtual void start() = 0;
    // Every change of the ticket, the session or the policy, before the view hears of it.
    virtual void follow() { }
    const CashierState &state() const;
    QString text(const char *en, const char *es, const char *zhCN, const char *zhTW) const;

    QPointer<CashierBenefitsDialogState> m_dialog;
};

// The quick discount reasons: {code, text}, in their order.
struct CashierDiscountReasonPreset {
    QString code;
    QString text;
};
QList<CashierDiscountReasonPreset> cashierDiscountReasonPresets(
    const QString &langCode, bool includeRounding);

// Opens the benefits dialog over `context` and completes when it closes (its close button or a
// tap outside). A change of the loaded order still in flight then goes on by itself.
QCoro::Task<> showCashierBenefitsDialog(QPointer<QQuickItem> context);

} // namespace quorvale
