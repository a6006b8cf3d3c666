#pragma once

#include "features/cashier/presentation/dialogs/checkout_preview.h"

#include <QColor>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

class QQuickItem;

namespace quorvale {

// One of the six fixed payment methods the demo's settlement preview offers.
struct PaymentMethodOption {
    QString code;
    QString icon;
    QColor color;
};

const QList<PaymentMethodOption> &paymentMethodOptions();
// The tile label of a method: the inline text of cash, card and the external terminal, the code
// itself for any other method.
QString paymentMethodLabel(const QString &langCode, const QString &code);

// The demo phase's settlement of the ticket as it stood when the dialog opened: the bill, one of
// six fixed methods, the cash received and the change. Confirming only closes the dialog with a
// message on the opener's screen; nothing is sent, printed or changed.
class SettlementPreviewState : public CheckoutPreviewState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showSettlementDialog")
    // {name, amount, gift} per ticket line.
    Q_PROPERTY(QVariantList lines READ lines CONSTANT)
    // {label, value, emphasized} per total row.
    Q_PROPERTY(QVariantList totals READ totals NOTIFY changed)
    Q_PROPERTY(QString dueText READ dueText CONSTANT)
    // {code, label, icon, color, selected} per method tile.
    Q_PROPERTY(QVariantList methods READ methods NOTIFY changed)
    Q_PROPERTY(bool cashSelected READ cashSelected NOTIFY changed)
    Q_PROPERTY(QStringList quickChoices READ quickChoices NOTIFY changed)
    Q_PROPERTY(QString receivedText READ receivedText NOTIFY changed)
    Q_PROPERTY(QString changeText READ changeText NOTIFY changed)
    Q_PROPERTY(bool printReceipt READ printReceipt NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm CONSTANT)
public:
    // The "+" quick choices of cash, in minor units of any currency.
    static constexpr qint64 quickAddsMinor[3] = {500, 1000, 2000};
    static constexpr qreal tileGap = 10;

    SettlementPreviewState(CashierState state, QPointer<QQuickItem> context,
                           QObject *parent = nullptr);

    QVariantList lines() const;
    QVariantList totals() const;
    QString dueText() const { return money(dueMinor()); }
    QVariantList methods() const;
    bool cashSelected() const { return selectedCode() == u"cash"; }
    QStringList quickChoices() const;
    QString receivedText() const { return money(m_receivedMinor); }
    QString changeText() const { return money(changeMinor()); }
    bool printReceipt() const { return m_printReceipt; }
    bool canConfirm() const { return dueMinor() > 0; }

    qint64 receivedMinor() const { return m_receivedMinor; }
    qint64 changeMinor() const;
    QString selectedCode() const;
    // What the opener's screen shows after confirming.
    QString finishMessage() const;
    // The width of a method tile in a panel of `panelWidth`: three to a row from 360 up, else two.
    Q_INVOKABLE static qreal tileWidth(qreal panelWidth);

    Q_INVOKABLE void selectMethod(const QString &code);
    // 0 "Exact", then the three "+" choices.
    Q_INVOKABLE void chooseQuick(int index);
    Q_INVOKABLE void togglePrintReceipt();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void close() { dismiss(); }

private:
    QString m_selectedCode = QStringLiteral("cash");
    bool m_printReceipt = true;
    qint64 m_receivedMinor = 0;
};

// Shows the settlement preview of `state` over the window of `context`; a tap outside closes it.
// Returns at once.
void showSettlementDialog(QPointer<QQuickItem> context, CashierState state);

} // namespace quorvale
