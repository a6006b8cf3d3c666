#include "features/cashier/presentation/ticket_panel_state.h"

#include "features/cashier/presentation/cashier_workspace.h"
#include "shared/i18n/pos_i18n.h"

#include <QVariantMap>

namespace quorvale {

TicketPanelState::TicketPanelState(QObject *parent) : CashierViewState(parent) {}

void TicketPanelState::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    emit compactChanged();
}

QString TicketPanelState::title() const
{
    return posT(cashierState().langCode, QStringLiteral("ticket.title"));
}

QString TicketPanelState::ticketLabel() const
{
    return cashierTicketLabel(cashierState());
}

QVariantList TicketPanelState::lines() const
{
    QVariantList out;
    for (const TicketLine &line : cashierState().lines)
        out.append(QVariantMap{{QStringLiteral("lineId"), line.id},
                               {QStringLiteral("name"), line.name},
                               {QStringLiteral("quantity"), line.quantity}});
    return out;
}

} // namespace quorvale
