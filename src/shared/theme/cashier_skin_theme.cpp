/*
 * Holds the fixed colour presets of the cashier skin, finds them by key and blends one theme into
 * another. Both key functions search the same list, which is built on first use. Its first entry
 * doubles as the fallback, so the list must not be empty and its order matters.
 */
#include "shared/theme/cashier_skin_theme.h"

#include <QtMath>

#include <algorithm>

namespace quorvale {

namespace {

// Halfway from 0 to 255 is 127.5, rounded to 128. A t outside 0 to 1 extrapolates, so the clamp
// keeps the channel valid: 200 to 255 at t = 2 gives 310, cut to 255.
int lerpChannel(int from, int to, double t)
{
    return std::clamp(qRound(from + (to - from) * t), 0, 255);
}

// Alpha is blended too, since shadows are translucent: 0x1F to 0x26 at 0.5 gives 35.
QColor lerpColor(const QColor &from, const QColor &to, double t)
{
    return QColor(lerpChannel(from.red(), to.red(), t), lerpChannel(from.green(), to.green(), t),
                  lerpChannel(from.blue(), to.blue(), t),
                  lerpChannel(from.alpha(), to.alpha(), t));
}

CashierSkinPreset preset(const char *key, const char *name, QRgb primary, QRgb primaryDeep,
                         QRgb background, QRgb surfaceTint, QRgb border, QRgb ink, QRgb shadow)
{
    // fromRgba() keeps the alpha byte; the plain QColor(QRgb) constructor would make the shadows
    // opaque.
    const auto argb = [](QRgb value) { return QColor::fromRgba(value); };
    // The colours are matched by position, so this order must follow the theme's fields; a swap
    // would still compile.
    return {QString::fromLatin1(key), QString::fromUtf8(name),
            {argb(primary), argb(primaryDeep), argb(background), argb(surfaceTint), argb(border),
             argb(ink), argb(shadow)}};
}

} // namespace

CashierSkinTheme CashierSkinTheme::lerp(const CashierSkinTheme &other, double t) const
{
    return {lerpColor(primary, other.primary, t),         lerpColor(primaryDeep, other.primaryDeep, t),
            lerpColor(background, other.background, t),   lerpColor(surfaceTint, other.surfaceTint, t),
            lerpColor(border, other.border, t),           lerpColor(ink, other.ink, t),
            lerpColor(shadow, other.shadow, t)};
}

const QList<CashierSkinPreset> &cashierSkinPresets()
{
    // Note that "graphite" names the teal skin; the key is what settings already store.
    static const QList<CashierSkinPreset> presets = {
        preset("classic_blue", "经典蓝", 0xFF6681F1, 0xFF4F6FE8, 0xFFDDE6FF, 0xFFF2F5FF,
               0xFFE3E7F1, 0xFF1D3975, 0x1F6681F1),
        preset("graphite", "海盐青", 0xFF2C8FA3, 0xFF176B7C, 0xFFDFF4F7, 0xFFF1FBFC, 0xFFCFE5EA,
               0xFF0E5360, 0x262C8FA3),
        preset("emerald", "翡翠绿", 0xFF22A06B, 0xFF147A52, 0xFFDDF4EA, 0xFFF0FAF5, 0xFFD6EBE1,
               0xFF0F5132, 0x2622A06B),
        preset("coral_red", "珊瑚红", 0xFFE66A5C, 0xFFC94A3C, 0xFFFFE6E1, 0xFFFFF3F0, 0xFFF3D5CF,
               0xFF8B2E24, 0x26E66A5C),
        preset("amber", "琥珀金", 0xFFD9901F, 0xFFB76D00, 0xFFFFF0D5, 0xFFFFF8EA, 0xFFEEDDBF,
               0xFF6B3F00, 0x26D9901F),
        preset("violet", "丁香紫", 0xFF8467D7, 0xFF6746C4, 0xFFECE5FF, 0xFFF6F2FF, 0xFFE1D8F4,
               0xFF3F2A7A, 0x268467D7),
    };
    // The static list lives until the program ends, so references into it may be kept.
    return presets;
}

const CashierSkinPreset &cashierSkinPresetByKey(const QString &key)
{
    const auto &presets = cashierSkinPresets();
    const auto it = std::find_if(presets.cbegin(), presets.cend(),
                                 [&](const CashierSkinPreset &p) { return p.key == key; });
    // The match is exact: "Emerald" or an empty key gets classic_blue.
    return it == presets.cend() ? presets.first() : *it;
}

// Tells a real match from the silent fallback of cashierSkinPresetByKey().
bool isSupportedCashierSkinKey(const QString &key)
{
    const auto &presets = cashierSkinPresets();
    return std::any_of(presets.cbegin(), presets.cend(),
                       [&](const CashierSkinPreset &p) { return p.key == key; });
}

} // namespace quorvale
