/*
 * Turns an ItemSpecSelection into the lists and texts that the dialog's QML binds to, and passes
 * taps back to it. Nothing derived is stored: each getter works from the selection when read, so a
 * tap changes the selection first and then emits viewChanged() to have QML read again. Confirming
 * finishes the session with the configuration wrapped in a QVariant, which showItemSpecDialog()
 * unwraps for its caller.
 */
#include "features/cashier/presentation/item_spec_dialog_state.h"

#include "features/cashier/presentation/menu_badges.h"
#include "features/cashier/presentation/menu_picture.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"

namespace quorvale {

namespace {

bool isQuantityType(const QString &selectionType)
{
    return selectionType == QLatin1String("quantity");
}

// The first character of a name for a picture's placeholder; "?" for none.
QString placeholderOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A character outside the basic plane takes two UTF-16 units, and cutting after the first
    // would leave half a pair. "Soup" gives one unit, "S"; a name that starts with an emoji gives
    // two.
    return trimmed.left(trimmed.at(0).isHighSurrogate() ? 2 : 1);
}

} // namespace

// Building m_selection from the dish already picks the default choices, so the first read of the
// view shows them together with their price.
ItemSpecDialogState::ItemSpecDialogState(
    MenuItem item, QString currency, QString langCode, QObject *parent)
    : PosDialogSession(parent)
    , m_selection(std::move(item))
    , m_currency(std::move(currency))
    , m_langCode(std::move(langCode))
{
}

QString ItemSpecDialogState::title() const
{
    return m_selection.item().name;
}

QString ItemSpecDialogState::subtitle() const
{
    return posT(m_langCode, QStringLiteral("item_spec.select_specs"));
}

QVariantList ItemSpecDialogState::tagChips() const
{
    QVariantList out;
    for (const MenuItemTag &tag : m_selection.item().tags)
        out.append(buildMenuTagChip(tag).toVariant());
    return out;
}

QVariantList ItemSpecDialogState::allergenChips() const
{
    // Unlike the tag chips, these are built with the dialog's language.
    QVariantList out;
    for (const MenuItemAllergen &allergen : m_selection.item().allergens)
        out.append(buildMenuAllergenChip(allergen, m_langCode).toVariant());
    return out;
}

QString ItemSpecDialogState::allergenHeading() const
{
    return posT(m_langCode, QStringLiteral("item_spec.allergen_statement"));
}

// The price text of an option: empty for a delta of 0, so that free options show no amount, and
// with a plus sign for a surcharge. A negative delta is left as the formatter writes it.
QString ItemSpecDialogState::optionPrice(qint64 deltaMinor) const
{
    if (deltaMinor == 0)
        return {};
    const QString amount = formatMoneyMinor(deltaMinor, m_currency);
    return deltaMinor >= 1 ? u'+' + amount : amount;
}

// Builds the whole tree anew on each read, in the order of the dish's own lists, so tiles keep
// their places whatever is tapped.
QVariantList ItemSpecDialogState::comboGroups() const
{
    const QString required = posT(m_langCode, QStringLiteral("item_spec.required"));
    QVariantList out;
    for (const ComboGroup &group : m_selection.item().comboGroups) {
        QVariantList tiles;
        for (const ComboOption &option : group.options) {
            // An option that was not chosen has quantity 0, which makes `selected` false and
            // leaves its component groups empty.
            const int quantity = m_selection.comboQuantity(group.id, option.id);
            const bool selected = quantity >= 1;
            QVariantList componentGroups;
            // A component's choices show only under a chosen option; they stay stored.
            for (const SpecGroup &spec : selected ? option.specGroups : QList<SpecGroup>()) {
                QVariantList options;
                for (const SpecOption &specOption : spec.options) {
                    // Component choices are found by the combo option's id, not by its combo
                    // group; the same three ids come back in selectComponentSpec() and
                    // stepComponentSpec().
                    const int chosen
                        = m_selection.componentSpecQuantity(option.id, spec.id, specOption.id);
                    options.append(QVariantMap { { QStringLiteral("id"), specOption.id },
                        { QStringLiteral("name"), specOption.name },
                        { QStringLiteral("quantity"), chosen },
                        { QStringLiteral("selected"), chosen >= 1 },
                        { QStringLiteral("pill"),
                            isQuantityType(spec.selectionType) && chosen >= 1 } });
                }
                componentGroups.append(QVariantMap { { QStringLiteral("id"), spec.id },
                    { QStringLiteral("heading"),
                        spec.required ? spec.name + QStringLiteral(" *") : spec.name },
                    { QStringLiteral("options"), options } });
            }
            tiles.append(QVariantMap { { QStringLiteral("id"), option.id },
                { QStringLiteral("name"), option.name },
                { QStringLiteral("description"), option.description },
                { QStringLiteral("priceText"), optionPrice(option.priceDeltaMinor) },
                { QStringLiteral("picture"), menuPictureUrl(option.imageUrl) },
                { QStringLiteral("placeholder"), placeholderOf(option.name) },
                { QStringLiteral("soldOut"), option.soldOut },
                { QStringLiteral("selected"), selected }, { QStringLiteral("quantity"), quantity },
                { QStringLiteral("showStepper"), selected && isQuantityType(group.selectionType) },
                { QStringLiteral("componentGroups"), componentGroups } });
        }
        out.append(QVariantMap { { QStringLiteral("id"), group.id },
            { QStringLiteral("name"), group.name },
            { QStringLiteral("description"), group.description },
            { QStringLiteral("requiredLabel"), group.required ? required : QString() },
            { QStringLiteral("tiles"), tiles } });
    }
    return out;
}

QVariantList ItemSpecDialogState::specGroups() const
{
    QVariantList out;
    for (const SpecGroup &group : m_selection.item().specGroups) {
        // Being required takes precedence over the limit. An optional "multiple" group with
        // maxSelect 3 gets the limit text with count 3; with maxSelect 1 or 0 its note stays
        // empty, as it does for an optional group of another type.
        QString note;
        if (group.required)
            note = posT(m_langCode, QStringLiteral("item_spec.required"));
        else if (group.selectionType == u"multiple" && group.maxSelect > 1)
            note = posT(m_langCode, QStringLiteral("item_spec.max_select"),
                { { QStringLiteral("count"), group.maxSelect } });
        QVariantList options;
        for (const SpecOption &option : group.options) {
            const int quantity = m_selection.specQuantity(group.id, option.id);
            // An empty price text means no surcharge, and the label is then the bare name without
            // a trailing space.
            const QString price = optionPrice(option.priceDeltaMinor);
            options.append(QVariantMap { { QStringLiteral("id"), option.id },
                { QStringLiteral("label"),
                    price.isEmpty() ? option.name : option.name + u' ' + price },
                { QStringLiteral("quantity"), quantity },
                { QStringLiteral("selected"), quantity >= 1 },
                { QStringLiteral("pill"), isQuantityType(group.selectionType) && quantity >= 1 } });
        }
        out.append(QVariantMap { { QStringLiteral("id"), group.id },
            { QStringLiteral("name"), group.name }, { QStringLiteral("note"), note },
            { QStringLiteral("noteIsRequired"), group.required },
            { QStringLiteral("options"), options } });
    }
    return out;
}

// The price of one unit of the dish with its current choices.
QString ItemSpecDialogState::priceText() const
{
    return formatMoneyMinor(m_selection.unitMinor(), m_currency);
}

bool ItemSpecDialogState::canConfirm() const
{
    // missingRequired() gives the name of the first incomplete choice, so an empty name means that
    // nothing is missing.
    return m_selection.missingRequired().isEmpty();
}

// Uses the same check as canConfirm(), so the button's text and its enabled state agree. With
// several gaps only the first is named; the next appears once that one is filled.
QString ItemSpecDialogState::confirmLabel() const
{
    const QString missing = m_selection.missingRequired();
    if (missing.isEmpty())
        return posT(m_langCode, QStringLiteral("item_spec.add_to_ticket"));
    return posT(m_langCode, QStringLiteral("item_spec.choose_required"),
        { { QStringLiteral("name"), missing } });
}

QString ItemSpecDialogState::cancelLabel() const
{
    return posT(m_langCode, QStringLiteral("common.cancel"));
}

void ItemSpecDialogState::tapSpecOption(qint64 groupId, qint64 optionId)
{
    m_selection.tapSpecOption(groupId, optionId);
    // Emitted even when the selection ignored the tap, for example at a group's limit; QML then
    // reads the same values again.
    emit viewChanged();
}

void ItemSpecDialogState::stepSpecOption(qint64 groupId, qint64 optionId, int delta)
{
    // The sign of `delta` gives the direction; a step down to 0 or below removes the option.
    m_selection.stepSpecOption(groupId, optionId, delta);
    emit viewChanged();
}

void ItemSpecDialogState::selectCombo(qint64 groupId, qint64 optionId)
{
    m_selection.selectCombo(groupId, optionId);
    emit viewChanged();
}

void ItemSpecDialogState::stepCombo(qint64 groupId, qint64 optionId, int delta)
{
    m_selection.stepCombo(groupId, optionId, delta);
    emit viewChanged();
}

void ItemSpecDialogState::selectComponentSpec(qint64 comboOptionId, qint64 groupId, qint64 optionId)
{
    m_selection.selectComponentSpec(comboOptionId, groupId, optionId);
    emit viewChanged();
}

void ItemSpecDialogState::stepComponentSpec(
    qint64 comboOptionId, qint64 groupId, qint64 optionId, int delta)
{
    m_selection.stepComponentSpec(comboOptionId, groupId, optionId, delta);
    emit viewChanged();
}

void ItemSpecDialogState::confirm()
{
    // Checked here as well because QML can invoke this at any time. With a gap left, the call does
    // nothing and the dialog's session stays open.
    if (canConfirm())
        finish(QVariant::fromValue(m_selection.configuration()));
}

// The dish and the texts come by value because a coroutine keeps its parameters in its own frame,
// while references could outlive what they refer to during the wait.
QCoro::Task<std::optional<ItemConfiguration>> showItemSpecDialog(
    QPointer<QQuickItem> context, MenuItem item, QString currency, QString langCode)
{
    // The state exists before the dialog is opened, and its ownership moves into
    // PosDialogHost::open(); it must not be used here after that.
    auto state = std::make_unique<ItemSpecDialogState>(
        std::move(item), std::move(currency), std::move(langCode));
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("features/cashier/presentation/ItemSpecDialog.qml"));
    QCoro::Task<std::optional<QVariant>> opening
        = PosDialogHost::open(context, url, std::move(state));
    const std::optional<QVariant> result = co_await std::move(opening);
    // No result, or a result of another type, both count as no configuration for the caller.
    if (!result || !result->canConvert<ItemConfiguration>())
        co_return std::nullopt;
    co_return result->value<ItemConfiguration>();
}

} // namespace quorvale
