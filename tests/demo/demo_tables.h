#pragma once

#include <QJsonObject>

namespace quorvale::test {

class DemoBackoffice;

// More tables of the demo dining room, in a third area, so that the table board shows every
// status: a table in use with one order and one with two, one awaiting payment with an amount
// due, one paid and waiting for the kitchen, and one that needs clearing. Their orders are in the
// back office's list, so they load into the ticket; their sessions are not the cashier's, so a
// move of one of them is refused.
class DemoTables
{
public:
    DemoTables() = delete;

    static constexpr qint64 oneOrderTableId = 31;
    static constexpr qint64 twoOrdersTableId = 32;
    static constexpr qint64 awaitingPaymentTableId = 33;
    static constexpr qint64 kitchenTableId = 34;
    static constexpr qint64 needsClearingTableId = 35;

    // Puts the tables' orders in the back office's list.
    static void seedOrders(DemoBackoffice &backoffice);
    // The tables answer with these tables added after the others, seated when the back
    // office's day says.
    static QJsonObject extend(qint64 restaurantId, QJsonObject tables,
                              const DemoBackoffice &backoffice);
};

} // namespace quorvale::test
