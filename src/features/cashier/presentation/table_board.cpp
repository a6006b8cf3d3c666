/*
 * Builds the cards of the dining-table board from the cashier state and runs what the cashier does
 * on them. A change of the state record or the minute timer leads to refresh(), which makes the
 * cards, hands them to the list model and sets the timer for the next change of a minute count.
 * Taps and moves run as coroutines that look the table up, may ask in a dialog, and then test the
 * board and the submission again before they act through the order context. Errors thrown in these
 * flows end in the log.
 */
#include "features/cashier/presentation/table_board.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "features/cashier/presentation/open_orders_dialog.h"
#include "features/cashier/presentation/table_board_dialogs.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_inline_text.h"
#include "shared/presentation/pos_snack_bar.h"

namespace quorvale {

namespace {

// A row holds a key followed by the English, Spanish and Chinese text. Some entries end in a
// separator or a space because the code appends a table name to them. The whole list also reaches
// the view through texts(), so a key is shared with the QML and must be renamed in both places.
constexpr PosInlineText boardTexts[] = {
    {"noTables", "No tables are configured. Please set tables in Kestrune first.",
     "No hay mesas configuradas. Configúralas en Kestrune.",
     "当前门店没有桌台，请先在商户后台「桌台与桌码」配置。"},
    {"all", "All", "Todas", "全部"},
    {"tableActions", "Table actions", "Acciones de mesa", "桌台操作"},
    {"viewOrder", "View order", "Ver pedido", "查看单据"},
    {"moveTable", "Move table", "Cambiar mesa", "换桌"},
    {"chooseOrder", "Choose order · ", "Elegir pedido · ", "选择单据 · "},
    {"chooseOrderMessage",
     "This table has multiple orders. Load one into Current ticket to add items, settle, or "
     "clear the table.",
     "Esta mesa tiene varios pedidos. Carga uno en Cuenta actual para añadir, cobrar o liberar "
     "la mesa.",
     "该桌存在多张单据，请选择要载入左侧「当前单据」的订单，以便加菜、结账或清台。"},
    {"loadTicket", "Load ticket", "Cargar cuenta", "载入当前单据"},
    {"chooseMove", "Choose order to move · ", "Elegir pedido a mover · ", "选择要换桌的单据 · "},
    {"chooseMoveMessage",
     "This version only supports moving the whole table, not one order safely.",
     "Esta versión solo mueve la mesa completa, no un pedido por separado.",
     "当前后端只支持整桌换桌，不能安全地单独移动某一张已下单单据。"},
    {"gotIt", "Got it", "Entendido", "我知道了"},
    {"moveBlocked",
     "This table has multiple orders, so moving the whole table is blocked to prevent mistakes.",
     "Hay varios pedidos; se bloquea mover toda la mesa para evitar errores.",
     "该桌存在多张单据，当前版本已阻止整桌换桌以防换错顾客。"},
    {"movedTo", "Moved to ", "Movido a ", "已换到 "},
};

QVariantList chipList(const QList<TableMetaChip> &chips)
{
    QVariantList list;
    for (const TableMetaChip &chip : chips) {
        list.append(QVariantMap{{QStringLiteral("icon"), chip.icon},
                                {QStringLiteral("text"), chip.text},
                                {QStringLiteral("warning"), chip.warning}});
    }
    return list;
}

} // namespace

// Pure function of its arguments: the time comes in as `now`, so the same state and time give
// equal cards and the model can skip rows that did not change.
QList<TableBoardCard> tableBoardCards(const CashierState &state, bool demo, const QDateTime &now)
{
    QList<TableBoardCard> cards;
    for (const DiningTable &table : state.visibleTables()) {
        TableBoardCard card;
        card.table = table;
        card.facts = tableCardFacts(state.langCode, table, now);
        // The lower bound keeps an unset id from matching: with a tableId of 0 and a
        // selectedTableId of 0 the card is not marked as selected.
        card.selected = table.tableId >= 1 && table.tableId == state.selectedTableId;
        card.canTap = !state.submitting;
        // Both the order list and the move work on a table's session, so a table without one
        // (sessionId below 1) offers neither, and the demo offers them on no card.
        card.canViewOrders = table.sessionId >= 1 && !demo && !state.submitting;
        card.canMove = card.canViewOrders;
        cards.append(card);
    }
    return cards;
}

TableBoardModel::TableBoardModel(QObject *parent) : QAbstractListModel(parent) {}

int TableBoardModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which would be one of the rows, has no children.
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant TableBoardModel::data(const QModelIndex &index, int role) const
{
    // Rejects an invalid index, a row out of range and an index with a parent, so the access to
    // m_cards below stays within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TableBoardCard &card = m_cards.at(index.row());
    const TableCardFacts &facts = card.facts;
    switch (role) {
    case TableIdRole:
        return card.table.tableId;
    case Qt::DisplayRole:
    case NameRole:
        return card.table.name;
    case AreaRole:
        return card.table.areaName;
    case SelectedRole:
        return card.selected;
    case StatusTextRole:
        return facts.statusText;
    // The colours and the icon are not stored on the card: they are derived from its look each
    // time the view asks.
    case AccentRole:
        return tableStatusVisual(facts.look).accent;
    case BackgroundRole:
        return tableStatusVisual(facts.look).background;
    case BorderRole:
        return tableStatusVisual(facts.look).border;
    case InkRole:
        return tableStatusVisual(facts.look).text;
    case StatusIconRole:
        return tableStatusVisual(facts.look).icon;
    case ChipsRole:
        return chipList(facts.chips);
    case OrderLineRole:
        return facts.orderLine;
    case DueLabelRole:
        return facts.dueLabel;
    case DueTextRole:
        return facts.dueText;
    case FooterStatusRole:
        return facts.footerStatusText;
    case PulsingRole:
        return facts.pulsing;
    case CanTapRole:
        return card.canTap;
    case CanViewOrdersRole:
        return card.canViewOrders;
    case CanMoveRole:
        return card.canMove;
    default:
        return {};
    }
}

QHash<int, QByteArray> TableBoardModel::roleNames() const
{
    return {
        {TableIdRole, "tableId"},
        {NameRole, "name"},
        {AreaRole, "areaName"},
        {SelectedRole, "selected"},
        {StatusTextRole, "statusText"},
        {AccentRole, "accent"},
        {BackgroundRole, "background"},
        {BorderRole, "borderColor"},
        {InkRole, "ink"},
        {StatusIconRole, "statusIcon"},
        {ChipsRole, "chips"},
        {OrderLineRole, "orderLine"},
        {DueLabelRole, "dueLabel"},
        {DueTextRole, "dueText"},
        {FooterStatusRole, "footerStatus"},
        {PulsingRole, "pulsing"},
        {CanTapRole, "canTap"},
        {CanViewOrdersRole, "canViewOrders"},
        {CanMoveRole, "canMove"},
    };
}

// Compares the new cards with the held ones by table id, row by row. With tables A and B held, a
// new B in the same place changes row 1 alone, while the order B, A or a third table resets the
// model.
void TableBoardModel::setCards(QList<TableBoardCard> cards)
{
    bool sameTables = cards.size() == m_cards.size();
    for (qsizetype i = 0; sameTables && i < cards.size(); ++i)
        sameTables = cards.at(i).table.id == m_cards.at(i).table.id;
    if (!sameTables) {
        // The swap must happen between the begin and end calls, so that views drop their old
        // indexes before the rows change.
        beginResetModel();
        m_cards = std::move(cards);
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < cards.size(); ++i) {
        // Equality covers the table, the facts and the flags, so a tick that changes one table's
        // minutes notifies that row alone.
        if (cards.at(i) == m_cards.at(i))
            continue;
        m_cards[i] = cards.at(i);
        const QModelIndex changed = index(int(i));
        // No roles are named, which tells the view that any of the row's roles may have changed.
        emit dataChanged(changed, changed);
    }
}

std::optional<qint64> tableBoardNextMinuteIn(const QList<DiningTable> &tables,
                                             const QDateTime &now)
{
    constexpr qint64 minute = 60 * 1000;
    std::optional<qint64> soonest;
    for (const DiningTable &table : tables) {
        for (const std::optional<QDateTime> &since : {table.openedAt, table.oldestPendingAt}) {
            if (!since)
                continue;
            // Whole minutes, cut toward zero: a time ahead of the clock counts as none until a
            // minute has passed since it.
            const qint64 elapsed = since->msecsTo(now);
            // With 150000 ms elapsed the count is at 2 and changes in 60000 - 30000 = 30000 ms.
            // For a time 5000 ms ahead, elapsed is -5000 and the wait is 65000 ms. Exactly on a
            // minute the wait is a full 60000 ms.
            const qint64 next = elapsed < minute ? minute - elapsed : minute - elapsed % minute;
            // value_or lets the first time found stand as the minimum; later ones replace it only
            // when they are sooner.
            soonest = std::min(soonest.value_or(next), next);
        }
    }
    return soonest;
}

// The timer is single shot because refresh() sets it anew with a different delay. The last call
// fills the model at once, without waiting for the first change of the state.
TableBoardState::TableBoardState(QObject *parent) : CashierViewState(parent)
{
    m_minuteTick.setSingleShot(true);
    connect(&m_minuteTick, &QTimer::timeout, this, &TableBoardState::refresh);
    connect(this, &CashierViewState::recordChanged, this, &TableBoardState::refresh);
    refresh();
}

void TableBoardState::setView(QQuickItem *view)
{
    if (view == m_view)
        return;
    m_view = view;
    emit viewItemChanged();
}

bool TableBoardState::demo() const
{
    return cashier() && cashier()->session().state.phase == PosSessionPhase::demo;
}

// A clock set from outside comes first, then the controller's, and the system time in UTC serves
// while there is no controller.
QDateTime TableBoardState::now() const
{
    if (m_clock)
        return m_clock();
    return cashier() ? cashier()->now() : QDateTime::currentDateTimeUtc();
}

// One reading of the time serves both the cards and the next tick; two readings could fall on
// either side of a minute and leave a card showing the old count.
void TableBoardState::refresh()
{
    const QDateTime at = now();
    const CashierState &state = cashierState();
    m_model.setCards(tableBoardCards(state, demo(), at));
    // A wait of 30000 ms gives a timer of 30001, the extra millisecond landing just past the
    // change. A wait of 65000 is cut to 60001, after which the refresh works out the rest.
    const std::optional<qint64> next = tableBoardNextMinuteIn(state.visibleTables(), at);
    if (!next) {
        // No visible table counts minutes, so the timer rests until a change of the state record
        // brings the next refresh.
        m_minuteTick.stop();
        return;
    }
    // A time far ahead of the clock is looked at again within the minute.
    m_minuteTick.start(int(std::min<qint64>(*next, 60 * 1000)) + 1);
}

bool TableBoardState::loading() const
{
    const CashierState &state = cashierState();
    // Tables that are already held stay on show while the catalog loads again; only an empty board
    // counts as loading.
    return state.catalogStatus == CatalogStatus::loading && state.tables.isEmpty();
}

bool TableBoardState::choosingTable() const
{
    return !loading() && cashierState().selectingTableForNewTicket;
}

QVariantList TableBoardState::areaChips() const
{
    const CashierState &state = cashierState();
    // An empty filter means no area was picked, so the chip for all areas is marked as selected.
    const QString selected = state.tableAreaFilter.isEmpty() ? tableAreaAll : state.tableAreaFilter;
    QVariantList chips;
    for (const QString &area : tableAreaChips(state.tables)) {
        // The value stays the untranslated area, which selectArea() passes back as the filter;
        // only the label of the chip for all areas depends on the language.
        chips.append(QVariantMap{
            {QStringLiteral("value"), area},
            {QStringLiteral("label"),
             area == tableAreaAll ? posInlineText(boardTexts, "all", state.langCode) : area},
            {QStringLiteral("selected"), area == selected},
        });
    }
    return chips;
}

QVariantMap TableBoardState::texts() const
{
    const QString &lang = cashierState().langCode;
    QVariantMap texts = posInlineTexts(boardTexts, lang);
    texts.insert(QStringLiteral("selectionHint"), posT(lang, QStringLiteral("ticket.table_selection_hint")));
    texts.insert(QStringLiteral("cancel"), posT(lang, QStringLiteral("common.cancel")));
    texts.insert(QStringLiteral("takeaway"), posT(lang, QStringLiteral("ticket.switch_takeaway")));
    return texts;
}

bool TableBoardState::shown() const
{
    // The item may be destroyed, not yet in a window, or hidden; in all three cases the board
    // counts as gone for messages and for flows that resume after a dialog.
    return m_view && m_view->window() && m_view->isVisible();
}

// Searches all tables, not just those the area filter leaves visible, and returns a copy that a
// flow can keep across a wait while the state's list is replaced.
std::optional<DiningTable> TableBoardState::table(qint64 tableId) const
{
    for (const DiningTable &table : cashierState().tables) {
        if (table.tableId == tableId)
            return table;
    }
    return std::nullopt;
}

// A message is dropped when the board is not on show, so callers need not test for that
// themselves.
void TableBoardState::notify(const QString &message)
{
    if (shown())
        showPosSnackBar(m_view, message);
}

// Starts a flow without waiting for it. The handler logs an exception, since the caller has
// already returned and cannot catch it.
void TableBoardState::run(QCoro::Task<> flow)
{
    posSpawn(std::move(flow),
        [](std::exception_ptr) { qCWarning(lcPosCashier, "A table board action failed"); });
}

void TableBoardState::selectArea(const QString &area)
{
    if (cashier())
        cashier()->setTableAreaFilter(area);
}

void TableBoardState::tapTable(qint64 tableId)
{
    run(handleTableTap(tableId));
}

void TableBoardState::moveTable(qint64 tableId)
{
    run(showMoveTableFlow(tableId));
}

void TableBoardState::viewOrders(qint64 tableId)
{
    const std::optional<DiningTable> found = table(tableId);
    // The card's flag may be older than the state, so the session and the submission are tested
    // again at the moment of the tap.
    if (!cashier() || submitting() || !found || found->sessionId < 1)
        return;
    showOpenOrdersDialog(m_view, found->sessionId, found->name);
}

void TableBoardState::cancelTableChoice()
{
    if (cashier() && !submitting())
        cashier()->orderContext().cancelTableSelectionForNewTicket();
}

void TableBoardState::useTakeaway()
{
    if (cashier() && !submitting())
        run(cashier()->orderContext().switchPendingTableSelectionToTakeaway());
}

// The table is copied before any dialog opens, and that copy is what selectTable receives. The
// QPointer to this object is needed because the board can be destroyed while the picker is open.
QCoro::Task<> TableBoardState::handleTableTap(qint64 tableId)
{
    QPointer<TableBoardState> self(this);
    QPointer<CashierController> controller(cashier());
    const std::optional<DiningTable> found = table(tableId);
    if (!controller || !found || controller->state().submitting)
        co_return;
    const QString lang = controller->state().langCode;
    // While a table is being chosen for a new ticket, one that cannot start a ticket is refused
    // with a message and the selection goes on.
    if (controller->state().selectingTableForNewTicket && !found->canStartNewTicket()) {
        notify(posT(lang, QStringLiteral("ticket.table_occupied_for_new_order")));
        co_return;
    }
    std::optional<DiningTableOrderSummary> chosen;
    // The picker opens only for two or more orders. With one or none, `chosen` stays empty and
    // selectTable gets the table without a particular order.
    if (found->occupied && found->orderSummaries.size() > 1) {
        QCoro::Task<std::optional<DiningTableOrderSummary>> picking = showTableOrderPickerDialog(
            m_view, posInlineText(boardTexts, "chooseOrder", lang) + found->name,
            posInlineText(boardTexts, "chooseOrderMessage", lang), found->orderSummaries,
            posInlineText(boardTexts, "loadTicket", lang), lang);
        chosen = co_await std::move(picking);
        if (!chosen)
            co_return;
    }
    // The order matters: `self` must be tested before shown() is called through it, and the
    // controller before its state is read.
    if (!self || !controller || !self->shown() || controller->state().submitting)
        co_return;
    QCoro::Task<> selecting = controller->orderContext().selectTable(*found, chosen);
    co_await std::move(selecting);
}

// Moves a table's whole session to a free table. A table with two or more orders gets an
// explanation instead and is not moved, whatever is chosen there.
QCoro::Task<> TableBoardState::showMoveTableFlow(qint64 tableId)
{
    QPointer<TableBoardState> self(this);
    QPointer<CashierController> controller(cashier());
    const std::optional<DiningTable> found = table(tableId);
    if (!controller || !found || found->sessionId < 1 || controller->state().submitting)
        co_return;
    const QString lang = controller->state().langCode;
    if (found->orderSummaries.size() >= 2) {
        QCoro::Task<std::optional<DiningTableOrderSummary>> explaining =
            showTableOrderPickerDialog(m_view,
                                       posInlineText(boardTexts, "chooseMove", lang) + found->name,
                                       posInlineText(boardTexts, "chooseMoveMessage", lang),
                                       found->orderSummaries,
                                       posInlineText(boardTexts, "gotIt", lang), lang);
        const std::optional<DiningTableOrderSummary> picked = co_await std::move(explaining);
        // Confirming a row brings the notice that the move is blocked, while dismissing the dialog
        // ends the flow silently.
        if (self && picked)
            self->notify(posInlineText(boardTexts, "moveBlocked", lang));
        co_return;
    }
    const QList<DiningTable> tables = controller->state().tables;
    QCoro::Task<std::optional<DiningTable>> choosing =
        showMoveTableDialog(m_view, *found, tables, lang);
    const std::optional<DiningTable> target = co_await std::move(choosing);
    // A submission may have started while the dialog was open, so it is tested again here before
    // the session is moved.
    if (!target || !self || !controller || !self->shown() || controller->state().submitting)
        co_return;
    QCoro::Task<std::optional<QString>> moving =
        controller->orderContext().moveTableSession(found->sessionId, target->tableId);
    // The optional holds a failure text: an empty one means that the move succeeded.
    const std::optional<QString> failure = co_await std::move(moving);
    // The move itself does not depend on the board; if the board went away meanwhile, only the
    // closing message is left out.
    if (!self)
        co_return;
    self->notify(failure ? *failure : posInlineText(boardTexts, "movedTo", lang) + target->name);
}

} // namespace quorvale
