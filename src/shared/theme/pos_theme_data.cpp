/*
 * Builds the whole application theme from one skin. A key is resolved to a preset first, while a
 * skin halfway through a colour change goes straight to posThemeForSkin, which runs again on each
 * animation step.
 */
#include "shared/theme/pos_theme_data.h"

namespace quorvale {

const QStringList &posFontFamilies()
{
    static const QStringList families = {
        QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans"),
        QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans Devanagari"),
        QStringLiteral("Noto Sans Thai")};
    return families;
}

// The line height is left out because QFont has no such setting; text that needs it must apply it
// separately.
QFont PosTextStyle::font() const
{
    QFont font;
    font.setFamilies(posFontFamilies());
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

PosThemeData posThemeForSkin(const CashierSkinTheme &skin)
{
    const QColor white(Qt::white);
    PosThemeData theme;
    theme.skin = skin;

    theme.primary = skin.primary;
    // Secondary, surface, fonts and sizes must not vary with the skin: PosTheme exposes them as
    // CONSTANT, so bindings would miss a change.
    theme.secondary = QColor::fromRgba(0xFF2E7D62);
    theme.surface = white;
    theme.scaffoldBackground = skin.background;

    theme.fontFamilies = posFontFamilies();
    theme.titleLarge = {20, QFont::Bold, 1.0};
    theme.titleMedium = {15, QFont::Bold, 1.0};
    theme.body = {13, QFont::Normal, 1.25};
    theme.button = {13, QFont::Bold, 1.0};

    theme.appBarBackground = skin.primary;
    theme.appBarForeground = white;
    theme.appBarCentersTitle = false;
    theme.appBarElevation = 0;

    theme.filledButtonBackground = skin.primary;
    theme.filledButtonForeground = white;
    theme.buttonMinimumSize = QSize(88, 42);
    theme.cornerRadius = 6;

    theme.outlinedButtonForeground = skin.ink;
    theme.outlinedButtonBorder = skin.border;

    theme.inputDense = true;
    theme.inputFill = white;
    // PosTheme passes on only left (12) and top (10), so keep opposite sides equal.
    theme.inputPadding = QMargins(12, 10, 12, 10);
    theme.inputBorder = skin.border;
    theme.inputFocusedBorder = skin.primary;
    theme.inputFocusedBorderWidth = 1.2;
    return theme;
}

PosThemeData buildPOSTheme(const QString &key)
{
    return posThemeForSkin(cashierSkinPresetByKey(key).theme);
}

} // namespace quorvale
