#pragma once

#include "features/cashier/data/loaded_order_benefit_facts.h"
#include "features/cashier/domain/ticket_line.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <optional>

namespace quorvale {

// The order item object every order write sends for a pending line: the dish references, the
// quantity, and the options and combo choices only when there are any. Prices and benefits are
// the service's to compute, so none of them goes on the wire.
QJsonObject posOrderLinePayload(const TicketLine &line);

// An order answer as submitted ticket lines, in the order of its "items": inactive rows
// dropped, combo components folded into their parent line (an orphaned component stands
// alone), gift and discount marks from the benefit facts (computed from the order when none are
// given). Throws CashierMappingError on a present value of the wrong kind.
QList<TicketLine> ticketLinesFromPOSOrder(
    const QJsonObject &order, const std::optional<LoadedOrderBenefitFacts> &benefitFacts = {});

// A line quantity the service sent as a number or a numeric text: rounded half away from zero,
// 1 to 999; anything unreadable, zero or negative gives 1.
int parsePOSOrderQuantity(const QJsonValue &value);

// A component quantity: a number as it is, else the text read as a decimal, else 1.
double parsePOSOrderDecimal(const QJsonValue &value);

} // namespace quorvale
