#pragma once

#include "shared/theme/cashier_skin_theme.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QSize>
#include <QString>
#include <QStringList>

namespace quorvale {

// The fonts of the whole terminal, in fallback order: the simplified Chinese face first (it also
// covers Latin, Greek, Cyrillic, Vietnamese, Japanese and Korean), then the faces of the scripts it
// lacks (Arabic, Devanagari, Thai).
const QStringList &posFontFamilies();

struct PosTextStyle {
    int pixelSize = 0;
    int weight = QFont::Normal;
    qreal lineHeight = 1.0; // proportional to the font's own

    // The style as a font of the terminal's families.
    QFont font() const;
    bool operator==(const PosTextStyle &) const = default;
};

// The application theme of one skin: colour scheme, fonts, text styles and the looks of bars,
// buttons and input fields.
struct PosThemeData {
    CashierSkinTheme skin;

    QColor primary;
    QColor secondary;
    QColor surface;
    QColor scaffoldBackground;

    QStringList fontFamilies;
    PosTextStyle titleLarge;
    PosTextStyle titleMedium;
    PosTextStyle body;
    PosTextStyle button;

    QColor appBarBackground;
    QColor appBarForeground;
    bool appBarCentersTitle = false;
    qreal appBarElevation = 0;

    QColor filledButtonBackground;
    QColor filledButtonForeground;
    QSize buttonMinimumSize;
    qreal cornerRadius = 0; // buttons and input outlines alike

    QColor outlinedButtonForeground;
    QColor outlinedButtonBorder;

    bool inputDense = false;
    QColor inputFill;
    QMargins inputPadding;
    QColor inputBorder;
    QColor inputFocusedBorder;
    qreal inputFocusedBorderWidth = 1;

    bool operator==(const PosThemeData &) const = default;
};

// The theme for a skin key; an unknown key gives the default skin's theme.
PosThemeData buildPOSTheme(const QString &key);
// The theme around any skin, also one between two presets while the skin changes.
PosThemeData posThemeForSkin(const CashierSkinTheme &skin);

} // namespace quorvale
