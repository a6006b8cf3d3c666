#pragma once

#include "features/cashier/presentation/cashier_view_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>

class QQuickItem;

namespace quorvale {

// What the submit bar shows for a state (keys as in the QML): for a viewed order only the
// notice of an error with its continue button; otherwise the error or the last order sent, the
// missing-table banner and the submit button.
QVariantMap submitOrderBarFacts(const CashierState &state);

// The submit bar's state: its facts over the followed cashier state and the button's flows.
class SubmitOrderBarState : public CashierViewState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap facts READ facts NOTIFY viewChanged)
public:
    explicit SubmitOrderBarState(QObject *parent = nullptr);

    QVariantMap facts() const { return submitOrderBarFacts(cashierState()); }

    Q_INVOKABLE void submit(QQuickItem *context);
    Q_INVOKABLE void continueTicket(QQuickItem *context);
};

// Sends the ticket only while a shift is open (the demo sends without one); otherwise tells
// the cashier to open a shift and keeps the ticket.
QCoro::Task<> submitOrderWithOpenShiftGuard(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier);
// A dine-in draft without a table: the cashier chooses a table (the ticket keeps its lines) or
// takeaway (the draft becomes takeaway and is sent).
QCoro::Task<> resolveDraftOrderContextAndSubmit(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier);

} // namespace quorvale
