#pragma once

#include "core/scope.h"

#include <QString>

namespace quorvale {

// What the realtime controller needs of the cashier: the interface language of notices and
// speech, and the two refreshes that events ask for. Both refreshes return at once.
class PosRealtimeCashier
{
public:
    virtual ~PosRealtimeCashier() = default;
    virtual QString language() const = 0;
    virtual void refreshTables() = 0;
    virtual void loadCatalog(bool forceRefresh) = 0;
};

// The cashier controller of the scope behind that interface.
extern const Provider<PosRealtimeCashier> posRealtimeCashierProvider;

} // namespace quorvale
