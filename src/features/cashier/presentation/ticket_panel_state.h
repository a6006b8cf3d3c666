#pragma once

#include "features/cashier/presentation/cashier_view_state.h"

#include <QVariantList>

namespace quorvale {

// The ticket panel's state: its header and the lines of the ticket, each with its name and
// quantity.
class TicketPanelState : public CashierViewState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY compactChanged)
    Q_PROPERTY(QString title READ title NOTIFY viewChanged)
    Q_PROPERTY(QString ticketLabel READ ticketLabel NOTIFY viewChanged)
    // {lineId, name, quantity} per line, in ticket order.
    Q_PROPERTY(QVariantList lines READ lines NOTIFY viewChanged)
public:
    explicit TicketPanelState(QObject *parent = nullptr);

    bool compact() const { return m_compact; }
    void setCompact(bool compact);
    QString title() const;
    QString ticketLabel() const;
    QVariantList lines() const;

signals:
    void compactChanged();

private:
    bool m_compact = false;
};

} // namespace quorvale
