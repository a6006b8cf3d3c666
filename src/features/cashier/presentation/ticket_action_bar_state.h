#pragma once

#include "features/cashier/presentation/cashier_view_state.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantList>

class QQuickItem;

namespace quorvale {

// The five looks of a ticket command.
enum class TicketCommandTone { member, discount, primary, guestCheck, settle };

// One command of the action bar, as the bar shows it.
struct TicketCommand {
    QString key; // the objectName; empty for complete and clear
    QString label;
    QString icon;
    TicketCommandTone tone = TicketCommandTone::primary;
    bool active = false;
    int badge = 0;
    bool shown = true;
    bool enabled = false;
    QString disabledReason; // the tooltip of a disabled command

    // "99+" from 100 on; empty for 0.
    QString badgeText() const;
    QVariantMap toVariant() const;
    bool operator==(const TicketCommand &) const = default;
};

// What the bar's print flows are doing; kept across rebuilds.
struct TicketPrintFlags {
    bool printingOrderConfirmation = false;
    bool printingGuestCheck = false;
};

// The colours of each tone: {background, foreground, border, filled}; only the member tone reacts
// to the active flag.
class TicketCommandPalette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit TicketCommandPalette(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static QVariantMap colors(
        const QString &tone, bool active, const QColor &skinPrimary, const QColor &skinAccent);
};

// The commands in bar order: member, benefits, split, settle (the grid), then order
// confirmation, guest check, and complete and clear.
QList<TicketCommand> ticketCommands(
    const CashierState &state, const PosSessionState &session, TicketPrintFlags printing);
// The hint above the grid and whether it is the accent (else grey) text; empty for none.
std::pair<QString, bool> ticketActionHint(const CashierState &state);
// Two rows of two when compact or narrower than 520.
bool ticketActionTwoRows(bool compact, qreal width);

// The action bar's state: its commands over the followed cashier state and the two printing
// flags, which live as long as the bar.
class TicketActionBarState : public CashierViewState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY viewChanged)
    Q_PROPERTY(QVariantList grid READ grid NOTIFY viewChanged)
    // The order-confirmation, guest-check and complete-and-clear commands.
    Q_PROPERTY(QVariantMap confirmation READ confirmation NOTIFY viewChanged)
    Q_PROPERTY(QVariantMap guestCheck READ guestCheck NOTIFY viewChanged)
    Q_PROPERTY(QVariantMap complete READ complete NOTIFY viewChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY viewChanged)
    Q_PROPERTY(bool hintAccent READ hintAccent NOTIFY viewChanged)
    // The confirmation print state of the loaded order, for its status chip.
    Q_PROPERTY(QString confirmationStatus READ confirmationStatus NOTIFY viewChanged)
    Q_PROPERTY(bool printingOrderConfirmation READ printingOrderConfirmation NOTIFY viewChanged)
    Q_PROPERTY(bool printingGuestCheck READ printingGuestCheck NOTIFY viewChanged)
public:
    explicit TicketActionBarState(QObject *parent = nullptr);

    bool compact() const { return m_compact; }
    void setCompact(bool compact);
    QList<TicketCommand> commands() const;
    QVariantList grid() const;
    QVariantMap confirmation() const;
    QVariantMap guestCheck() const;
    QVariantMap complete() const;
    QString hint() const { return ticketActionHint(cashierState()).first; }
    bool hintAccent() const { return ticketActionHint(cashierState()).second; }
    QString confirmationStatus() const;
    bool printingOrderConfirmation() const { return m_printing.printingOrderConfirmation; }
    bool printingGuestCheck() const { return m_printing.printingGuestCheck; }

    Q_INVOKABLE static bool twoRows(bool compact, qreal width)
    {
        return ticketActionTwoRows(compact, width);
    }
    // Runs the command of a key ("complete" for complete and clear) when it is enabled.
    Q_INVOKABLE void run(QQuickItem *context, const QString &key);

    // The print flows of the loaded order; each clears its flag on every path.
    QCoro::Task<> printOrderConfirmation(QPointer<QQuickItem> context, CashierState state);
    QCoro::Task<> printGuestCheck(QPointer<QQuickItem> context, CashierState state);

private:
    const PosSessionState &session() const;
    void setPrinting(bool TicketPrintFlags::*flag, bool on);

    bool m_compact = false;
    TicketPrintFlags m_printing;
};

// Opens settlement from the bar: a takeaway draft asks first; the demo shows its preview; a
// split bill that is partly collected continues in the split dialog after the cashier agrees.
QCoro::Task<> openSettlementFromAction(QPointer<QQuickItem> context,
    QPointer<CashierController> cashier, CashierState state, qint64 existingOrderId, bool demo);
// Completes the paid order and releases its table after the cashier confirms.
QCoro::Task<> confirmCompleteAndClearLoadedOrder(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier);

} // namespace quorvale
