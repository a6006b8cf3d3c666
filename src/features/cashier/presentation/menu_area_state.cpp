/*
 * Turns the cashier state into the dish cards and pane texts of the menu, and runs what a tap on a
 * card's buttons starts. Each state change makes MenuAreaState compare a snapshot of the pane's
 * facts and then bring the cards up to date. The free functions at the top compute one card from a
 * dish, its ticket quantities and a shared context, and the grid model hands these facts to QML.
 * Ticket lines and dishes meet only through a common quantity key, so both key functions must stay
 * in step. Taps run as detached coroutines that check their screen and cashier again after waiting
 * for a dialog.
 */
#include "features/cashier/presentation/menu_area_state.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "features/cashier/application/cashier_catalog_refresh_state.h"
#include "features/cashier/application/cashier_item_adjustment_state.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "features/cashier/presentation/item_spec_dialog_state.h"
#include "features/cashier/presentation/menu_badges.h"
#include "features/cashier/presentation/menu_picture.h"
#include "features/cashier/presentation/order_context_resolution_dialog.h"
#include "features/cashier/presentation/order_continuation_dialog.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_confirm_dialog.h"
#include "shared/presentation/pos_snack_bar.h"

#include <QQuickItem>
#include <QSet>

#include <cmath>

namespace quorvale {

namespace {

// Decides, through mayRestore, whether a sold-out card's restore button works.
const QString voidItemPermission = QStringLiteral("order.void_item");

// The two prefixes keep the id spaces apart: menu item 12 gives "menu-item:12", while a dish
// without a menu item id whose local id is "12" gives "local-item:12".
QString keyOf(qint64 menuItemId, const QString &localId)
{
    // Ids start at 1; zero or less means there is no menu item id, and the local id has to serve.
    if (menuItemId >= 1)
        return QStringLiteral("menu-item:%1").arg(menuItemId);
    return QStringLiteral("local-item:") + localId;
}

} // namespace

QString menuItemQuantityKey(const MenuItem &item)
{
    return keyOf(item.menuItemId, item.id);
}

QString ticketLineQuantityKey(const TicketLine &line)
{
    // A line id such as "soup|large" counts towards the dish "soup", so differently configured
    // lines of one dish add up on the same card.
    return keyOf(line.menuItemId, line.id.section(QLatin1Char('|'), 0, 0));
}

QHash<QString, MenuItemTicketQuantity> menuItemTicketQuantities(const CashierState &state)
{
    QHash<QString, MenuItemTicketQuantity> out;
    for (const TicketLine &line : state.lines) {
        if (line.quantity < 1)
            continue;
        // operator[] creates a zero entry on first sight, so several lines of a dish accumulate.
        // Submitted lines of 2 and 3 plus an unsubmitted line of 1 give existing 5 and added 1.
        MenuItemTicketQuantity &entry = out[ticketLineQuantityKey(line)];
        (line.submitted ? entry.existing : entry.added) += line.quantity;
    }
    return out;
}

QString menuQuantityCountText(int count)
{
    return count >= 1000 ? QStringLiteral("999+") : QString::number(count);
}

QString menuItemSalesLabel(const MenuItem &item, const QString &langCode)
{
    const double quantity = item.salesProofQuantity;
    // Written as a negation so that NaN, which fails every comparison, gives no label either.
    if (!(quantity >= 10))
        return {};
    QString count;
    // Whole numbers print without decimals. Others are rounded to two places and then trimmed:
    // 12.5 becomes "12.50" and then "12.5", while 12.004 becomes "12.00", "12." and finally "12".
    if (quantity == std::floor(quantity)) {
        count = QString::number(qint64(quantity));
    } else {
        count = QString::number(quantity, 'f', 2);
        while (count.endsWith(QLatin1Char('0')))
            count.chop(1);
        // The point is left over only when both decimals were zeros. The zero loop stops at it, so
        // zeros of the whole part, as in "20.", are kept.
        if (count.endsWith(QLatin1Char('.')))
            count.chop(1);
    }
    const bool approximate = item.salesProofMode == u"approximate";
    return posT(langCode,
        approximate ? QStringLiteral("menu.sales_approximate") : QStringLiteral("menu.sales_exact"),
        { { QStringLiteral("count"), count } });
}

QString menuItemSoldOutText(
    const MenuItem &item, const QString &langCode, const PosDateTimePreferences &time)
{
    // The manual text is also the fallback when no usable end time exists. These checks must come
    // before the dereference below.
    if (item.soldOutMode == u"manual" || !item.soldOutUntil || !item.soldOutUntil->isValid())
        return posT(langCode, QStringLiteral("ticket.sold_out_manual"));
    return posT(langCode, QStringLiteral("ticket.sold_out_until"),
        { { QStringLiteral("time"), PosTimeFormatter::fullDateTime(*item.soldOutUntil, time) } });
}

// Gathers the state and session facts the cards depend on. rebuildCards() compares the whole
// context and remakes all cards when any field differs, so a new fact used by a card belongs here,
// and one that changes often would make ticket edits expensive.
MenuCardContext menuCardContext(const CashierState &state, const PosSessionState &session)
{
    MenuCardContext context;
    context.currency = state.currency;
    context.langCode = state.langCode;
    context.time.timezone = session.timezone;
    context.time.effectiveDateFormat = session.effectiveDateFormat;
    context.time.effectiveTimeFormat = session.effectiveTimeFormat;
    // An order id above zero means that an order is loaded, which changes the wording of the added
    // quantity on the cards.
    context.hasLoadedOrder = state.appendOrderId > 0;
    context.submitting = state.submitting;
    context.mayRestore = session.permissions.contains(voidItemPermission);
    return context;
}

// Builds a card from its arguments alone, without reading the live state. That lets rebuildCards()
// remake a single card from the stored dish and a new quantity.
MenuItemCardFacts menuItemCardFacts(
    const MenuItem &item, MenuItemTicketQuantity quantity, const MenuCardContext &context)
{
    const QString &lang = context.langCode;
    MenuItemCardFacts card;
    card.id = item.id;
    card.name = item.name;
    card.priceText = formatMoneyMinor(item.unitPriceMinor, context.currency);
    if (!item.imageUrl.isEmpty())
        card.picture = menuPictureUrl(item.imageUrl);
    // The application's own pictures live in its resources.
    if (item.imageUrl.isEmpty() && !item.assetImage.isEmpty())
        card.assetImage = QStringLiteral("qrc:/") + item.assetImage;
    // mid() returns fewer entries when the dish has fewer than two tags, so no length check is
    // needed.
    for (const MenuItemTag &tag : item.tags.mid(0, 2)) {
        const MenuBadgeVisual look = tagVisual(tag.iconKey, tag.color);
        card.tags.append(QVariantMap { { QStringLiteral("emoji"), look.emoji },
            { QStringLiteral("label"), tag.name },
            { QStringLiteral("foreground"), look.foreground } });
    }
    card.badge = item.badge;
    card.soldOut = item.soldOut;
    if (item.soldOut) {
        card.soldOutLabel = posT(lang, QStringLiteral("ticket.sold_out"));
        card.soldOutText = menuItemSoldOutText(item, lang, context.time);
    }
    card.salesLabel = menuItemSalesLabel(item, lang);

    // The accessible label starts with the name and gains one phrase per quantity shown, joined by
    // commas.
    QStringList spoken { item.name };
    const auto count = [](int n) { return PosI18nArgs { { QStringLiteral("count"), n } }; };
    // Badges use the capped count and the spoken label the exact one: with 1200 on the ticket the
    // badge holds "999+" while the label says 1200.
    const auto capped
        = [](int n) { return PosI18nArgs { { QStringLiteral("count"), menuQuantityCountText(n) } }; };
    if (quantity.existing >= 1) {
        const QString key = QStringLiteral("cashier.item_existing_quantity");
        card.existingText = posT(lang, key, capped(quantity.existing));
        spoken.append(posT(lang, key, count(quantity.existing)));
    }
    if (quantity.added >= 1) {
        // With an order loaded, the new quantity is worded as added to it; otherwise it is simply
        // what has been selected.
        const QString key = context.hasLoadedOrder ? QStringLiteral("cashier.item_added_quantity")
                                                   : QStringLiteral("cashier.item_selected_quantity");
        card.addedText = posT(lang, key, capped(quantity.added));
        spoken.append(posT(lang, key, count(quantity.added)));
        // Only quantities not yet submitted highlight a card; a dish found solely in the submitted
        // lines stays plain.
        card.highlighted = true;
    }
    card.accessibleLabel = spoken.join(QStringLiteral(", "));
    // A card never offers both actions, since one needs the dish on sale and the other needs it
    // sold out. While the ticket is being submitted it offers neither.
    card.canAdd = !item.soldOut && !context.submitting;
    card.canRestore = item.soldOut && !context.submitting && context.mayRestore;
    card.addTooltip = posT(lang, QStringLiteral("cashier.add_item"));
    card.restoreTooltip = posT(lang, QStringLiteral("ticket.restore_sale"));
    return card;
}

MenuItemGridModel::MenuItemGridModel(QObject *parent) : CashierRowModel(parent) {}

QVariant MenuItemGridModel::data(const QModelIndex &index, int role) const
{
    // An index without a row yields an invalid QVariant instead of a dereferenced null pointer.
    const MenuItemCardFacts *row = rowAt(index);
    if (!row)
        return {};
    const MenuItemCardFacts &card = *row;
    switch (role) {
    case ItemIdRole: return card.id;
    case Qt::DisplayRole:
    case NameRole: return card.name;
    case PriceTextRole: return card.priceText;
    case PictureRole: return card.picture;
    case AssetImageRole: return card.assetImage;
    case TagsRole: return card.tags;
    case BadgeRole: return card.badge;
    case SoldOutRole: return card.soldOut;
    case SoldOutLabelRole: return card.soldOutLabel;
    case SoldOutTextRole: return card.soldOutText;
    case SalesLabelRole: return card.salesLabel;
    case ExistingTextRole: return card.existingText;
    case AddedTextRole: return card.addedText;
    case HighlightedRole: return card.highlighted;
    case AccessibleLabelRole: return card.accessibleLabel;
    case CanAddRole: return card.canAdd;
    case CanRestoreRole: return card.canRestore;
    case AddTooltipRole: return card.addTooltip;
    case RestoreTooltipRole: return card.restoreTooltip;
    default: return {};
    }
}

QHash<int, QByteArray> MenuItemGridModel::roleNames() const
{
    // These are the names QML delegates bind to. A new role needs an entry here as well as a case
    // in data(). Default role names are not merged in, so the display role has no name here.
    return { { ItemIdRole, "itemId" }, { NameRole, "name" }, { PriceTextRole, "priceText" },
        { PictureRole, "picture" }, { AssetImageRole, "assetImage" }, { TagsRole, "tags" },
        { BadgeRole, "badge" }, { SoldOutRole, "soldOut" }, { SoldOutLabelRole, "soldOutLabel" },
        { SoldOutTextRole, "soldOutText" }, { SalesLabelRole, "salesLabel" },
        { ExistingTextRole, "existingText" }, { AddedTextRole, "addedText" },
        { HighlightedRole, "highlighted" }, { AccessibleLabelRole, "accessibleLabel" },
        { CanAddRole, "canAdd" }, { CanRestoreRole, "canRestore" },
        { AddTooltipRole, "addTooltip" }, { RestoreTooltipRole, "restoreTooltip" } };
}

void MenuItemGridModel::setCards(QList<MenuItemCardFacts> cards)
{
    // The dish id is handed over as the identity of a row.
    replaceRows(std::move(cards), [](const MenuItemCardFacts &card) { return card.id; });
}

void MenuItemGridModel::setCard(qsizetype row, MenuItemCardFacts card)
{
    replaceRow(row, std::move(card));
}

MenuAreaState::MenuAreaState(QObject *parent) : CashierViewState(parent)
{
    // Slots run in the order they were connected, so the pane's change is announced before the
    // cards are rebuilt.
    connect(this, &CashierViewState::recordChanged, this, &MenuAreaState::rebuildPane);
    connect(this, &CashierViewState::recordChanged, this, &MenuAreaState::rebuildCards);
}

void MenuAreaState::rebuildPane()
{
    const CashierState &state = cashierState();
    // This snapshot serves only to detect changes; the getters read the live state. Whatever a
    // paneChanged property depends on must therefore be part of Pane, or QML would keep showing an
    // old value.
    Pane pane { state.catalogStatus, state.catalogError, state.langCode, state.categories,
        state.selectedCategoryId };
    if (pane == m_pane)
        return;
    m_pane = std::move(pane);
    emit paneChanged();
}

QString MenuAreaState::status() const
{
    const CashierState &state = cashierState();
    switch (state.catalogStatus) {
    case CatalogStatus::loading: return QStringLiteral("loading");
    case CatalogStatus::error: return QStringLiteral("error");
    // Every remaining status lands here, not just ready: without categories it counts as "empty",
    // otherwise as "menu".
    default: return state.categories.isEmpty() ? QStringLiteral("empty") : QStringLiteral("menu");
    }
}

QString MenuAreaState::errorText() const
{
    const CashierState &state = cashierState();
    return state.catalogError.isEmpty() ? posT(state.langCode, QStringLiteral("cashier.menu_load_failed"))
                                        : state.catalogError;
}

QString MenuAreaState::reloadLabel() const
{
    return posT(cashierState().langCode, QStringLiteral("cashier.reload_menu"));
}

QString MenuAreaState::noMenuText() const
{
    return posT(cashierState().langCode, QStringLiteral("cashier.no_menu"));
}

QVariantList MenuAreaState::categories() const
{
    const CashierState &state = cashierState();
    QVariantList out;
    for (const MenuCategory &category : state.categories)
        out.append(QVariantMap { { QStringLiteral("id"), category.id },
            { QStringLiteral("name"), category.name },
            { QStringLiteral("selected"), category.id == state.selectedCategoryId } });
    return out;
}

// Finds the smallest number of columns that keeps cards within maxCardWidth. Adding one spacing to
// the width pairs each card with a gap: 696 gives 708 / 236 = 3 columns, and 697 gives just over 3
// and so 4. The small subtraction stops a rounding error from turning an exact 3 into 4, and a
// tiny or negative width still gives 1.
int MenuAreaState::columnsFor(qreal width)
{
    return qMax(1, int(std::ceil((width + gridSpacing) / (maxCardWidth + gridSpacing) - 1e-9)));
}

void MenuAreaState::selectCategory(const QString &categoryId)
{
    if (cashier())
        cashier()->selectCategory(categoryId);
}

void MenuAreaState::reload()
{
    if (!cashier())
        return;
    // The load runs detached, so this returns before the catalog has arrived.
    posSpawn(cashier()->catalogRefresh().loadCatalog(false));
}

// Has three outcomes: no cards outside the "menu" status, a full rebuild when dishes, filter or
// context changed, and otherwise a remake of just the cards whose ticket quantities differ.
void MenuAreaState::rebuildCards()
{
    const CashierState &state = cashierState();
    // Stands in while no cashier is attached, so the context can be built either way.
    static const PosSessionState noSession;
    const MenuCardContext context
        = menuCardContext(state, cashier() ? cashier()->session().state : noSession);
    if (status() != u"menu") {
        // Must go together with the cards. A basis left behind could match the next state and lead
        // to updates of rows that no longer exist.
        m_basis.reset();
        m_cards.setCards({});
        return;
    }
    // isSharedWith() tells whether both lists use the same storage, without comparing dishes. The
    // copy held in the basis keeps that storage alive and makes a later writer detach, so sharing
    // proves equal content. An equal list built separately merely costs a full rebuild.
    const bool sameDishes = m_basis && m_basis->items.isSharedWith(state.items)
        && m_basis->categoryId == state.selectedCategoryId
        && m_basis->query == state.menuSearchQuery && m_basis->context == context;
    if (!sameDishes) {
        // The visible dishes are stored with the basis because the row numbers collected below are
        // positions in exactly this list.
        Basis basis { state.items, state.selectedCategoryId, state.menuSearchQuery, context,
            state.visibleItems(), {}, state.lines, menuItemTicketQuantities(state) };
        QList<MenuItemCardFacts> cards;
        cards.reserve(basis.visible.size());
        for (qsizetype row = 0; row < basis.visible.size(); ++row) {
            const MenuItem &item = basis.visible.at(row);
            const QString key = menuItemQuantityKey(item);
            // A dish that appears in several visible rows has one key with several rows, and all
            // of them must show the same quantity.
            basis.rowsByKey[key].append(row);
            cards.append(menuItemCardFacts(item, basis.quantities.value(key), context));
        }
        m_basis = std::move(basis);
        m_cards.setCards(std::move(cards));
        return;
    }
    // The lines still share their storage with the last ones seen, so no quantity can have
    // changed.
    if (m_basis->lines.isSharedWith(state.lines))
        return;
    const QHash<QString, MenuItemTicketQuantity> quantities = menuItemTicketQuantities(state);
    QSet<QString> changed;
    for (auto it = quantities.cbegin(); it != quantities.cend(); ++it) {
        // A key missing from the old quantities reads as 0 and 0, so a dish just put on the ticket
        // counts as changed.
        if (m_basis->quantities.value(it.key()) != it.value())
            changed.insert(it.key());
    }
    // The first loop cannot see dishes that left the ticket. If the only line of menu item 7 is
    // removed, "menu-item:7" exists just in the old quantities, and without this pass its card
    // would keep the old badge.
    for (auto it = m_basis->quantities.cbegin(); it != m_basis->quantities.cend(); ++it) {
        if (!quantities.contains(it.key()))
            changed.insert(it.key());
    }
    // Stored even if no visible card changes, since the next comparison must start from these
    // lines.
    m_basis->lines = state.lines;
    m_basis->quantities = quantities;
    for (const QString &key : std::as_const(changed)) {
        // A changed dish that the current filter hides has no rows here and is skipped. For one
        // that left the ticket, quantities.value() gives zeros, which clears its texts and
        // highlight.
        for (const qsizetype row : m_basis->rowsByKey.value(key)) {
            m_cards.setCard(
                row, menuItemCardFacts(m_basis->visible.at(row), quantities.value(key), context));
        }
    }
}

// Searches the whole catalog rather than the visible dishes, and returns a copy that stays valid
// if the catalog is replaced while a dialog is open.
std::optional<MenuItem> MenuAreaState::itemById(const QString &itemId) const
{
    for (const MenuItem &item : cashierState().items) {
        if (item.id == itemId)
            return item;
    }
    return std::nullopt;
}

void MenuAreaState::addItem(QQuickItem *context, const QString &itemId)
{
    const std::optional<MenuItem> item = itemById(itemId);
    if (!cashier() || !item || cashierState().submitting)
        return;
    // The state is passed by value, so the flow keeps the one from the moment of the tap as its
    // fallback.
    posSpawn(handleMenuItemTap(context, cashier(), cashierState(), *item));
}

void MenuAreaState::restoreSale(QQuickItem *context, const QString &itemId)
{
    const std::optional<MenuItem> item = itemById(itemId);
    if (!cashier() || !item)
        return;
    posSpawn(restoreMenuItemSale(context, cashier(), *item));
}

namespace {

// A viewed order takes no dish: the cashier is told how to continue it, with the action when
// the staff member may.
void offerContinuation(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier, const CashierState &viewed)
{
    const PosSessionState &session = cashier->session().state;
    // What continuing means comes from the order itself; whether this staff member may do it
    // depends on the permissions and on the demo phase.
    const OrderContinuation continuation = viewed.orderContinuation();
    const bool allowed = canContinueOrder(
        continuation, session.permissions, session.phase == PosSessionPhase::demo);
    const QString &lang = viewed.langCode;
    QString message;
    QString action;
    // Tested from the most specific case down. Only the two allowed cases set an action, and its
    // absence later selects the plain notice; a blocked order is told apart from a missing
    // permission.
    if (allowed && continuation == OrderContinuation::newSameTable) {
        message = posT(lang, QStringLiteral("ticket.new_same_table_confirm"));
        action = posT(lang, QStringLiteral("ticket.new_same_table"));
    } else if (allowed) {
        message = posT(lang, QStringLiteral("ticket.enter_append_hint"));
        action = posT(lang, QStringLiteral("ticket.start_append"));
    } else if (continuation == OrderContinuation::blocked) {
        message = posT(lang, QStringLiteral("ticket.append_context_unavailable"));
    } else {
        message = posT(lang, QStringLiteral("ticket.append_permission_required"));
    }
    hidePosSnackBar(context);
    const QString key = QStringLiteral("menu-existing-ticket-notice");
    if (action.isEmpty()) {
        showPosSnackBar(context, message, key);
        return;
    }
    // Copied because the action runs later, when the viewed state may be gone.
    const qint64 orderId = viewed.appendOrderId;
    showPosSnackBar(context, message, key,
        PosSnackBarAction { action, [context, cashier, orderId] {
            // The notice can outlive its screen or its order. If another order has been loaded
            // meanwhile, the button does nothing rather than continue the wrong one.
            if (!context || !cashier || cashier->state().appendOrderId != orderId)
                return;
            // The pointers are parameters, not captures: parameters are copied into the
            // coroutine's frame, while captures would be lost with the temporary lambda at its
            // first suspension.
            posSpawn([](QPointer<QQuickItem> at, QPointer<CashierController> owner) -> QCoro::Task<> {
                auto continuing = continueCurrentTicket(at, owner);
                const bool continued = co_await std::move(continuing);
                if (continued || !at || !owner)
                    co_return;
                // Reached only when the ticket was not continued. An empty error means there is
                // nothing to report, so no snack bar appears.
                const QString error = owner->state().submitError;
                if (!error.isEmpty())
                    showPosSnackBar(at, error);
            }(context, cashier));
        } });
}

// The steps run in a fixed order: viewed order, table question, configuration, adding. Giving up
// in either dialog ends the flow before anything is added.
QCoro::Task<> runMenuItemTap(QPointer<QQuickItem> context, QPointer<CashierController> cashier,
    CashierState built, MenuItem item)
{
    if (!context || !cashier || cashier->state().submitting)
        co_return;
    // A copy, because the cashier's state can change while a dialog is awaited and the steps below
    // should work from one consistent state.
    const CashierState current = cashier->state();
    // While the catalog is not ready, the state the card was built from is used instead.
    const CashierState &s = current.catalogStatus == CatalogStatus::ready ? current : built;

    // A loaded order accepts dishes only in append mode; otherwise the flow ends with the offer to
    // continue it.
    if (s.appendOrderId > 0 && !s.appendModeActive) {
        offerContinuation(context, cashier, s);
        co_return;
    }

    // Stays empty when no table is needed. Past the question it always holds an answer, which lets
    // the final branch tell the cases apart.
    std::optional<OrderContextResolution> resolution;
    if (s.needsTable()) {
        auto asking = showOrderContextResolutionDialog(context, s.langCode);
        resolution = co_await std::move(asking);
        if (!resolution || !context || !cashier)
            co_return;
    }

    // A dish without choices is added with this default configuration.
    ItemConfiguration configuration;
    if (item.hasConfiguration()) {
        auto configuring = showItemSpecDialog(context, item, s.currency, s.langCode);
        const std::optional<ItemConfiguration> chosen = co_await std::move(configuring);
        if (!chosen)
            co_return;
        configuration = *chosen;
    }
    // Checked again because the screen may have closed or a submission may have started while the
    // dialogs were open.
    if (!context || !cashier || cashier->state().submitting)
        co_return;

    if (!resolution) {
        cashier->addItemWithConfiguration(item, configuration);
    } else if (*resolution == OrderContextResolution::selectTable) {
        // The dish and its configuration are handed over with the request for a table, so they are
        // not added directly here.
        cashier->orderContext().beginTableSelectionForNewTicket(item, configuration);
    } else {
        auto adding = cashier->orderContext().addItemAsTakeaway(item, configuration);
        co_await std::move(adding);
    }
}

} // namespace

QCoro::Task<> handleMenuItemTap(QPointer<QQuickItem> context,
    QPointer<CashierController> cashier, CashierState built, MenuItem item)
{
    // Started from a tap: nothing may escape into the event loop.
    try {
        // The work sits in its own coroutine so that awaiting it inside the try block catches a
        // failure from any step, including those after a dialog.
        auto running = runMenuItemTap(context, cashier, std::move(built), std::move(item));
        co_await std::move(running);
    } catch (...) {
        qCWarning(lcPosCashier, "A dish could not be added to the ticket");
    }
}

// Failures are logged and end here, as nobody awaits this coroutine when it is started from a
// card.
QCoro::Task<> restoreMenuItemSale(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier, MenuItem item)
{
    try {
        if (!context || !cashier)
            co_return;
        // Taken before the dialog opens, so all its texts share one language.
        const QString lang = cashier->state().langCode;
        auto asking = showPosConfirmDialog(context,
            posT(lang, QStringLiteral("ticket.restore_sale_title")), QString(),
            posT(lang, QStringLiteral("ticket.restore_sale_confirm"),
                { { QStringLiteral("item"), item.name } }),
            QStringLiteral("refresh"), posT(lang, QStringLiteral("ticket.restore_sale")),
            posT(lang, QStringLiteral("common.cancel")), QStringLiteral("refresh"));
        const bool confirmed = co_await std::move(asking);
        // The cashier may have cancelled, the screen may have gone or a submission may have begun
        // while the question was open; in each case the dish stays as it is.
        if (!confirmed || !context || !cashier || cashier->state().submitting)
            co_return;
        auto restoring = cashier->itemAdjustment().restoreMenuItem(item);
        co_await std::move(restoring);
    } catch (...) {
        qCWarning(lcPosCashier, "A dish could not be put back on sale");
    }
}

} // namespace quorvale
