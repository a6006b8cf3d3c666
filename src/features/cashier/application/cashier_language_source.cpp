/*
 * Builds the text source for the cashier's views from the controller's langCode, with stateChanged
 * passed along as the signal that goes with it.
 */
#include "features/cashier/application/cashier_controller.h"
#include "shared/i18n/pos_i18n_scope.h"

namespace quorvale {

// The views' language is the cashier's.
const Provider<PosTextSource> posCashierLanguageSourceProvider{
    {"posCashierLanguageSourceProvider"}, [](Scope &scope) {
        return posObjectTextSource(scope.read(cashierControllerProvider),
                                   &CashierController::stateChanged,
                                   &CashierController::langCode);
    }};

} // namespace quorvale
