/*
 * Turns allergen codes and tag icon keys into an emoji with colours, and those into finished chips
 * for the menu. Two lookup tables, each built once on first use, hold the looks; the chip builders
 * fetch a look, then derive the outline by lowering the alpha of its foreground. A tag may bring
 * its own colour, which replaces the table's pair, while an allergen's look depends on its code
 * alone. Results are returned by value, so callers can change them without touching the tables.
 */
#include "features/cashier/presentation/menu_badges.h"

#include "shared/i18n/pos_i18n.h"

#include <QHash>
#include <QRegularExpression>

namespace quorvale {

namespace {

// Literal form of a look, so that the tables can be written as rows of UTF-8 text and 0xRRGGBB
// numbers.
struct BadgeRow {
    const char *key;
    const char *emoji;
    QRgb foreground;
    QRgb background;
};

MenuBadgeVisual visualOf(const BadgeRow &row)
{
    // QColor::fromRgb ignores the alpha byte of a QRgb, so 0xB45309 comes out fully opaque
    // although its top byte is 0.
    return { QString::fromUtf8(row.emoji), QColor::fromRgb(row.foreground),
        QColor::fromRgb(row.background) };
}

QHash<QString, MenuBadgeVisual> tableOf(std::initializer_list<BadgeRow> rows)
{
    // A key listed twice would keep only its last row, because insert replaces the value. Keys are
    // read as Latin-1, so they must stay within that set.
    QHash<QString, MenuBadgeVisual> out;
    for (const BadgeRow &row : rows)
        out.insert(QString::fromLatin1(row.key), visualOf(row));
    return out;
}

const QHash<QString, MenuBadgeVisual> &allergenBadgeVisuals()
{
    static const QHash<QString, MenuBadgeVisual> table = tableOf({
        { "gluten", "\U0001F33E", 0xB45309, 0xFFF7ED },
        { "crustaceans", "\U0001F990", 0xF97316, 0xFFF7ED },
        { "eggs", "\U0001F95A", 0xEAB308, 0xFEFCE8 },
        { "fish", "\U0001F41F", 0x0EA5E9, 0xEFF6FF },
        { "peanuts", "\U0001F95C", 0xA16207, 0xFEF3C7 },
        { "soybeans", "\U0001FAD8", 0x16A34A, 0xECFDF5 },
        { "milk", "\U0001F95B", 0x2563EB, 0xEFF6FF },
        { "nuts", "\U0001F330", 0x92400E, 0xFFF7ED },
        { "celery", "\U0001F96C", 0x65A30D, 0xF7FEE7 },
        { "mustard", "\U0001F7E1", 0xCA8A04, 0xFEFCE8 },
        { "sesame", "\u26AA", 0xD97706, 0xFFF7ED },
        { "sulphites", "\U0001F377", 0x7C3AED, 0xF5F3FF },
        { "lupin", "\U0001F338", 0x9333EA, 0xFAF5FF },
        { "molluscs", "\U0001F41A", 0x64748B, 0xF1F5F9 },
    });
    return table;
}

const QHash<QString, MenuBadgeVisual> &tagBadgeVisuals()
{
    // The "tag" row must stay: tagVisual falls back to it for keys without a row, and without it
    // such tags would get an empty emoji and invalid colours.
    static const QHash<QString, MenuBadgeVisual> table = tableOf({
        { "tag", "\U0001F3F7\uFE0F", 0x4080FF, 0xECF5FF },
        { "star", "\u2B50", 0xF59E0B, 0xFFF7ED },
        { "trophy", "\U0001F3C6", 0xEF4444, 0xFEF2F2 },
        { "new", "\U0001F195", 0x4080FF, 0xECF5FF },
        { "fire", "\U0001F525", 0xF97316, 0xFFF7ED },
        { "clock", "\u23F1\uFE0F", 0x7C3AED, 0xF5F3FF },
        { "cocktail", "\U0001F379", 0x0891B2, 0xECFEFF },
        { "food", "\U0001F37D\uFE0F", 0xF97316, 0xFFF7ED },
        { "leaf", "\U0001F331", 0x16A34A, 0xECFDF5 },
        { "vegan", "\U0001F96C", 0x059669, 0xECFDF5 },
        { "halal", "\U0001F54C", 0x0F766E, 0xECFDF5 },
        { "wheat", "\U0001F33E", 0xB45309, 0xFFF7ED },
        { "low_sugar", "\U0001F36C", 0xDB2777, 0xFDF2F8 },
        { "healthy", "\U0001F49A", 0x16A34A, 0xECFDF5 },
        { "chili", "\U0001F336\uFE0F", 0xDC2626, 0xFEF2F2 },
        { "very_spicy", "\U0001F336\uFE0F\U0001F525", 0xB91C1C, 0xFEF2F2 },
        { "honey", "\U0001F36F", 0xDB2777, 0xFDF2F8 },
        { "dessert", "\U0001F370", 0xDB2777, 0xFDF2F8 },
        { "drink", "\U0001F377", 0x0891B2, 0xECFEFF },
        { "burger", "\U0001F354", 0xB45309, 0xFFFBEB },
        { "price", "\U0001F4B6", 0x7C3AED, 0xF5F3FF },
    });
    return table;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

MenuBadgeVisual allergenVisual(const QString &code)
{
    static const MenuBadgeVisual warning { QStringLiteral("\u26A0\uFE0F"),
        QColor::fromRgb(0xF97316), QColor::fromRgb(0xFFF7ED) };
    return allergenBadgeVisuals().value(code.trimmed(), warning);
}

MenuBadgeVisual tagVisual(const QString &iconKey, const QString &color)
{
    const QHash<QString, MenuBadgeVisual> &table = tagBadgeVisuals();
    MenuBadgeVisual visual = table.value(iconKey.trimmed(), table.value(QStringLiteral("tag")));
    // Both colours change together, so the fill stays a pale tint of the text colour: "#FF0000"
    // gives red text on red at 10 % alpha. The emoji is still that of the icon key.
    if (const std::optional<QColor> custom = parseMenuBadgeColor(color)) {
        visual.foreground = *custom;
        visual.background = withAlpha(*custom, 0.10);
    }
    return visual;
}

std::optional<QColor> parseMenuBadgeColor(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    const QString trimmed = text.trimmed();
    // The pattern demands exactly six hex digits, so the conversion below cannot fail. Short forms
    // such as "#F00" and colour names, which QColor itself could read, are turned away here.
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    return QColor::fromRgb(QRgb(trimmed.sliced(1).toUInt(nullptr, 16)));
}

QString menuAllergenPresenceLabel(const QString &langCode, const QString &presenceType)
{
    // The comparison is exact, without trimming or case folding, so "Trace" would end at the last
    // line and be labelled as contains.
    if (presenceType == u"may_contain")
        return posT(langCode, QStringLiteral("allergen.presence.may_contain"));
    if (presenceType == u"trace")
        return posT(langCode, QStringLiteral("allergen.presence.trace"));
    if (presenceType == u"unknown")
        return posT(langCode, QStringLiteral("allergen.presence.unknown"));
    return posT(langCode, QStringLiteral("allergen.presence.contains"));
}

QVariantMap MenuBadgeChip::toVariant() const
{
    // The compiler does not check these keys against whoever reads the map, so a renamed key has
    // to be changed on both sides.
    return { { QStringLiteral("emoji"), emoji }, { QStringLiteral("label"), label },
        { QStringLiteral("labelColor"), labelColor }, { QStringLiteral("fill"), fill },
        { QStringLiteral("outline"), outline }, { QStringLiteral("boldLabel"), boldLabel },
        { QStringLiteral("tooltip"), tooltip } };
}

MenuBadgeChip buildMenuTagChip(const MenuItemTag &tag)
{
    const MenuBadgeVisual visual = tagVisual(tag.iconKey, tag.color);
    // The braces fill MenuBadgeChip in the order its fields are declared, so reordering those
    // fields changes what lands where.
    return { visual.emoji, tag.name, visual.foreground, visual.background,
        withAlpha(visual.foreground, 0.22), true, QString() };
}

MenuBadgeChip buildMenuAllergenChip(const MenuItemAllergen &allergen, const QString &langCode)
{
    const MenuBadgeVisual visual = allergenVisual(allergen.allergenCode);
    const QString presence = menuAllergenPresenceLabel(langCode, allergen.presenceType);
    QString tooltip = presence;
    if (!allergen.note.isEmpty())
        tooltip += QStringLiteral("：") + allergen.note;
    // The allergen's colour shows only in the outline; the text is dark grey on white. The
    // presence appears in the label and again in the tooltip, where a note follows it if there is
    // one.
    return { visual.emoji, allergen.name + QStringLiteral(" · ") + presence,
        QColor::fromRgb(0x424242), QColor(Qt::white), withAlpha(visual.foreground, 0.28), false,
        tooltip };
}

} // namespace quorvale
