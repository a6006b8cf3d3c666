#include "features/appearance/application/theme_controller.h"
#include "shared/theme/pos_theme.h"

namespace quorvale {

// The theme shows the skin the controller shows, a previewed one included.
const Provider<PosTextSource> posShownSkinSourceProvider{
    {"posShownSkinSourceProvider"}, [](Scope &scope) {
        return posObjectTextSource(scope.read(themeControllerProvider),
                                   &ThemeController::stateChanged,
                                   &ThemeController::previewThemeKey);
    }};

} // namespace quorvale
