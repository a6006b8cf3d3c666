#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace quorvale {

// What a loaded order allows next.
enum class OrderContinuation {
    append, // the loaded order takes more items
    newSameTable, // a new order for the same table and dining party
    blocked, // neither
};

OrderContinuation resolveOrderContinuation(
    bool financiallyLocked, bool partyOpen, const QString &status);

// Who may continue: any continuation but `blocked` in the demo phase; otherwise appending needs
// "order.add_items" or "order.update" and a new order on the same table "order.create".
bool canContinueOrder(OrderContinuation continuation, const QStringList &permissions, bool demo);

// Money facts of an order (payments, refunds, paid or split bills) that forbid appending to it.
bool orderHasAppendFinancialLock(const QJsonObject &order);

// Whether the dining party is still open on the table's current session, by a tables answer.
bool tablePartyIsOpen(
    const QJsonObject &tables, qint64 partyId, qint64 tableSessionId, qint64 tableId);

} // namespace quorvale
