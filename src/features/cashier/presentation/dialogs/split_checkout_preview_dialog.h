#pragma once

#include "features/cashier/presentation/dialogs/checkout_preview.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class QQuickItem;

namespace quorvale {

// The ways the demo's split preview divides the ticket, in the order of its pills. It lives only
// in the dialog, apart from the split modes the service knows.
enum class SplitCheckoutPreviewMode { byItem, equal, amount };

// The demo phase's split of the ticket as it stood when the dialog opened: a child bill of chosen
// lines, equal bills per guest, or a partial amount, all computed on the spot. Its buttons only
// close the dialog with a message on the opener's screen; nothing is sent or changed.
class SplitCheckoutPreviewState : public CheckoutPreviewState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showSplitCheckoutDialog")
    // "byItem", "equal" or "amount".
    Q_PROPERTY(QString mode READ modeKey NOTIFY changed)
    // {key, label, icon, selected} per mode pill.
    Q_PROPERTY(QVariantList modes READ modes NOTIFY changed)
    // Item mode. {id, name, amount} per ticket line.
    Q_PROPERTY(QVariantList lines READ lines CONSTANT)
    Q_PROPERTY(QStringList selectedLineIds READ selectedLineIds NOTIFY changed)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    Q_PROPERTY(QString childBillSubtitle READ childBillSubtitle NOTIFY changed)
    Q_PROPERTY(QString childBillText READ childBillText NOTIFY changed)
    Q_PROPERTY(QString remainingSubtitle READ remainingSubtitle NOTIFY changed)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    // {label, amount} per selected line, in ticket order.
    Q_PROPERTY(QVariantList childBillRows READ childBillRows NOTIFY changed)
    // Equal mode.
    Q_PROPERTY(QString dueText READ dueText CONSTANT)
    Q_PROPERTY(int guestCount READ guestCount NOTIFY changed)
    Q_PROPERTY(bool canRemoveGuest READ canRemoveGuest NOTIFY changed)
    // {title, subtitle, amount, highlighted} per equal bill.
    Q_PROPERTY(QVariantList equalBills READ equalBills NOTIFY changed)
    // Amount mode.
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(QString remainingDueText READ remainingDueText NOTIFY changed)
    Q_PROPERTY(QStringList quickChoices READ quickChoices NOTIFY changed)
    Q_PROPERTY(bool canPayAmount READ canPayAmount NOTIFY changed)
public:
    static constexpr int minimumGuests = 2;
    // The fixed quick amounts, in minor units of any currency.
    static constexpr qint64 quickAmountsMinor[2] = {1000, 2000};

    SplitCheckoutPreviewState(CashierState state, QPointer<QQuickItem> context,
                              QObject *parent = nullptr);

    SplitCheckoutPreviewMode mode() const { return m_mode; }
    QString modeKey() const;
    QVariantList modes() const;
    QString modeLabel(SplitCheckoutPreviewMode mode) const;
    QString itemCountText(qsizetype count) const;

    QVariantList lines() const;
    QStringList selectedLineIds() const;
    bool hasSelection() const { return !m_selectedLineIds.isEmpty(); }
    qint64 selectedTotalMinor() const;
    qsizetype selectedCount() const;
    qint64 remainingOriginalMinor() const;
    QString childBillSubtitle() const;
    QString childBillText() const { return money(selectedTotalMinor()); }
    QString remainingSubtitle() const;
    QString remainingText() const { return money(remainingOriginalMinor()); }
    QVariantList childBillRows() const;

    QString dueText() const { return money(dueMinor()); }
    int guestCount() const { return m_guestCount; }
    bool canRemoveGuest() const { return m_guestCount > minimumGuests; }
    // The amount of each equal bill: the remainder's cents go to the first bills.
    QList<qint64> equalSharesMinor() const;
    QVariantList equalBills() const;

    qint64 amountPayMinor() const { return m_amountPayMinor; }
    // The partial payment as shown: the stored amount limited to 0..due.
    qint64 amountMinor() const;
    QString amountText() const { return money(amountMinor()); }
    QString remainingDueText() const { return money(dueMinor() - amountMinor()); }
    QStringList quickChoices() const;
    bool canPayAmount() const { return amountMinor() > 0; }

    // Half of `minor`, halves rounded away from zero.
    static qint64 halfRounded(qint64 minor);

    Q_INVOKABLE void setMode(const QString &key);
    void setMode(SplitCheckoutPreviewMode mode);
    Q_INVOKABLE void toggleLine(const QString &id);
    Q_INVOKABLE void addGuest();
    Q_INVOKABLE void removeGuest();
    // 0 "Half", 1 and 2 the fixed amounts, 3 "Full amount".
    Q_INVOKABLE void chooseQuick(int index);
    Q_INVOKABLE void createChildBill();
    Q_INVOKABLE void settleNow();
    Q_INVOKABLE void createEqualBills();
    Q_INVOKABLE void payByAmount();
    Q_INVOKABLE void close() { dismiss(); }

private:
    SplitCheckoutPreviewMode m_mode = SplitCheckoutPreviewMode::byItem;
    QSet<QString> m_selectedLineIds;
    qint64 m_amountPayMinor = 0;
    int m_guestCount = minimumGuests;
};

// Shows the split preview of `state` over the window of `context`; a tap outside closes it.
// Returns at once.
void showSplitCheckoutDialog(QPointer<QQuickItem> context, CashierState state);

} // namespace quorvale
