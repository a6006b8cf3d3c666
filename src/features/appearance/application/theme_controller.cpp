#include "features/appearance/application/theme_controller.h"

namespace quorvale {

const Provider<ThemeController> themeControllerProvider{
    {"themeControllerProvider"}, [](Scope &) { return std::make_unique<ThemeController>(); }};

} // namespace quorvale
