#pragma once

#include "features/cashier/domain/menu_models.h"

#include <QColor>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quorvale {

// The look of one menu badge: an emoji and its two colours.
struct MenuBadgeVisual {
    QString emoji;
    QColor foreground;
    QColor background;

    bool operator==(const MenuBadgeVisual &) const = default;
};

// The look of an allergen code (trimmed, exact case); unknown codes get the warning look.
MenuBadgeVisual allergenVisual(const QString &code);
// The look of a tag's icon key (trimmed, exact case; unknown keys look like "tag"), in the tag's
// own colour when it gives a valid one.
MenuBadgeVisual tagVisual(const QString &iconKey, const QString &color);
// "#RRGGBB" (either case, surrounding blanks allowed), fully opaque; anything else gives none.
std::optional<QColor> parseMenuBadgeColor(const QString &text);
// What the presence type of an allergen says: contains (also for empty or unknown types), may
// contain, trace amount or unknown.
QString menuAllergenPresenceLabel(const QString &langCode, const QString &presenceType);

// One chip as the badge chip view draws it: the emoji in front of the label, the label's
// colour, the fill, the outline and the tooltip (empty for none).
struct MenuBadgeChip {
    QString emoji;
    QString label;
    QColor labelColor;
    QColor fill;
    QColor outline;
    bool boldLabel = false;
    QString tooltip;

    QVariantMap toVariant() const;
    bool operator==(const MenuBadgeChip &) const = default;
};

MenuBadgeChip buildMenuTagChip(const MenuItemTag &tag);
MenuBadgeChip buildMenuAllergenChip(const MenuItemAllergen &allergen, const QString &langCode);

} // namespace quorvale
