#pragma once

#include "features/cashier/domain/menu_models.h"
#include "features/cashier/domain/ticket_line.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace quorvale {

// The menus answer (fresh or cached) and the tables answer as the catalog the cashier sells
// from. `currency` is the restaurant's; a dish naming its own currency overrides it for the
// catalog (the last one wins), never for the tables. `now` decides whether a sold-out mark with
// an end time is still in force. Throws CashierMappingError on a present value of the wrong kind.
CashierCatalog buildCatalogFromApi(const QString &currency, const QJsonObject &menusJson,
    const QJsonObject &tablesJson, const QDateTime &now);

// The lines renamed after the dishes, options and combo choices of a catalog in another
// language; what the catalog does not know keeps its old name. Ids, prices and quantities stay.
QList<TicketLine> localizeTicketLinesForCatalog(
    const QList<TicketLine> &lines, const CashierCatalog &catalog);

// The label of the All category for the answer's language code.
QString cashierAllCategoryLabel(const QString &langCode);

} // namespace quorvale
