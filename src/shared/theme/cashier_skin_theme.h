#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace quorvale {

// The accent colours of the terminal, from the chosen cashier skin. Screens read them through the
// `PosTheme` singleton, never from a preset.
struct CashierSkinTheme {
    QColor primary;     // filled buttons, app bar, dialog headers, focused field borders
    QColor primaryDeep; // icons, secondary emphasis, quick-choice button text
    QColor background;  // behind all panels
    QColor surfaceTint; // panel and card fills, progress-bar tracks
    QColor border;      // outlines and dividers
    QColor ink;         // dark text on light surfaces
    QColor shadow;      // shadows and the fill of a selected row

    // Each colour moved per channel from this skin towards `other` by the fraction t.
    CashierSkinTheme lerp(const CashierSkinTheme &other, double t) const;

    bool operator==(const CashierSkinTheme &) const = default;
};

struct CashierSkinPreset {
    QString key;  // what the settings store
    QString name; // shown unchanged in every language
    CashierSkinTheme theme;
};

// The six presets in display order; the first is the default.
const QList<CashierSkinPreset> &cashierSkinPresets();
// The preset with exactly this key (case-sensitive, untrimmed); the default when none has it.
const CashierSkinPreset &cashierSkinPresetByKey(const QString &key);
bool isSupportedCashierSkinKey(const QString &key);

} // namespace quorvale
