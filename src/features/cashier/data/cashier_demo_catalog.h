#pragma once

#include "features/cashier/domain/menu_models.h"

namespace quorvale {

// The catalog of the demo phase: ten dishes in five categories (no All category) and six tables,
// priced in euros, with pictures shipped with the application.
CashierCatalog cashierDemoCatalog();

} // namespace quorvale
