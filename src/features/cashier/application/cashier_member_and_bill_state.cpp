#include "features/cashier/application/cashier_member_and_bill_state.h"

// Until this behaviour is built its operations leave the state as it is.

namespace quorvale {

QCoro::Task<> CashierMemberAndBillState::loadOrderIntoTicket(
    qint64, QString, std::optional<DiningTable>)
{
    co_return;
}

void CashierMemberAndBillState::enterAppendMode()
{
}

void CashierMemberAndBillState::cancelAppendMode()
{
}

void CashierMemberAndBillState::applyLoadedOrderSnapshot(
    const QJsonObject &, const QString &, const std::optional<DiningTable> &)
{
}

void CashierMemberAndBillState::updateLoadedBillFacts(qint64, qint64, const QString &, qint64)
{
}

void CashierMemberAndBillState::clearTicketAfterSettlement(const QString &)
{
}

void CashierMemberAndBillState::selectMember(qint64, const QString &, const QString &,
    const QString &, qint64, qint64, const QString &, const QString &)
{
}

void CashierMemberAndBillState::clearMember()
{
}

} // namespace quorvale
