#pragma once

#include "core/json_strict_readers.h"
#include "features/cashier/domain/menu_models.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace quorvale {

// The tables answer of the service as the table board's records, in answer order: party counts
// summed, open orders most urgent first, the status label the board shows, the session's
// billing totals. `currency` fills summaries and billing totals that name none.
// Throws CashierMappingError on a present value of the wrong kind.
QList<DiningTable> buildTablesFromApi(const QJsonObject &tablesJson, const QString &currency);

// The same over a reader that is part of a larger answer; throws json::TypeError.
QList<DiningTable> readTables(const json::StrictObject &tables, const QString &currency);

} // namespace quorvale
