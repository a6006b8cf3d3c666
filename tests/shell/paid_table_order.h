#pragma once

// The demo restaurant's tables chosen on the cashier's board, as staff would tap them: T1's paid
// order, or another table's first order, fills the ticket.

#include "core/scope.h"
#include "demo/demo_cashier.h"
#include "features/cashier/application/cashier_controller.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "support/qcoro_test.h"

#include <QTest>

#include <optional>

namespace quorvale::test {

// False when the board shows no table `name` with an order, or its first order does not come.
inline bool showTableOrder(Scope &scope, const QString &name)
{
    CashierController &cashier = scope.read(cashierControllerProvider);
    cashier.setRightMode(CashierRightMode::tables);
    const auto shown = [&cashier, &name]() -> std::optional<DiningTable> {
        for (const DiningTable &table : cashier.state().tables) {
            if (table.name == name && !table.orderSummaries.isEmpty())
                return table;
        }
        return std::nullopt;
    };
    if (!QTest::qWaitFor([&] { return shown().has_value(); }, 10000))
        return false;
    const DiningTable table = *shown();
    const qint64 orderId = table.orderSummaries.first().id;
    await(cashier.orderContext().selectTable(table, table.orderSummaries.first()));
    return QTest::qWaitFor([&] { return cashier.state().appendOrderId == orderId; });
}

// False when the board shows no T1 with an order, or its order does not come.
inline bool showPaidTableOrder(Scope &scope)
{
    return showTableOrder(scope, QStringLiteral("T1"))
        && scope.read(cashierControllerProvider).state().appendOrderId == DemoCashier::paidOrderId;
}

} // namespace quorvale::test
