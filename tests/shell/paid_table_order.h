#pragma once

// The demo restaurant's table T1 chosen on the cashier's board, as staff would tap it: its paid
// order fills the ticket.

#include "core/scope.h"
#include "demo/demo_cashier.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "support/qcoro_test.h"

#include <QTest>

#include <optional>

namespace quorvale::test {

// False when the board shows no T1 with an order, or its order does not come.
inline bool showPaidTableOrder(Scope &scope)
{
    CashierController &cashier = scope.read(cashierControllerProvider);
    cashier.setRightMode(CashierRightMode::tables);
    const auto t1 = [&cashier]() -> std::optional<DiningTable> {
        for (const DiningTable &table : cashier.state().tables) {
            if (table.name == u"T1" && !table.orderSummaries.isEmpty())
                return table;
        }
        return std::nullopt;
    };
    if (!QTest::qWaitFor([&] { return t1().has_value(); }, 10000))
        return false;
    const DiningTable table = *t1();
    await(cashier.orderContext().selectTable(table, table.orderSummaries.first()));
    return QTest::qWaitFor(
        [&] { return cashier.state().appendOrderId == DemoCashier::paidOrderId; });
}

} // namespace quorvale::test
