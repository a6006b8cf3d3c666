/*
 * Turns the cashier state into what the ticket panel shows and passes the panel's taps back to the
 * cashier. Free functions derive labels, flags, list rows and the amount column's width from the
 * state, and TicketPanelState hands them to QML. Each recordChanged signal runs rebuild(), which
 * renews the width, the line model and the selected row, while the fact maps are computed anew on
 * every read. Taps that open dialogs or wait for work are started as coroutines, and those
 * coroutines hold guarded pointers where the panel may be gone before they end.
 */
#include "features/cashier/presentation/ticket_panel_state.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "features/cashier/application/cashier_member_and_bill_state.h"
#include "features/cashier/application/cashier_order_context_state.h"
#include "features/cashier/presentation/cashier_workspace.h"
#include "features/cashier/presentation/cashier_workspace_services.h"
#include "features/cashier/presentation/member_lookup_dialog.h"
#include "features/cashier/presentation/order_continuation_dialog.h"
#include "features/cashier/presentation/order_item_adjustment_dialog_state.h"
#include "features/cashier/presentation/order_item_adjustment_flow.h"
#include "quorvale_core/money_format.h"
#include "features/cashier/presentation/cashier_view_texts.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_confirm_dialog.h"

#include <QFontMetricsF>
#include <QQuickItem>

#include <cmath>

namespace quorvale {

namespace {


// What the line list shows as a line's amount: nothing for a gift.
qint64 shownAmountMinor(const TicketLine &line)
{
    return line.isGift ? 0 : line.amountMinor();
}

// A gift and a zero or negative discount both give 0, so callers need just one test, greater than
// 0, to know whether a discount is shown.
qint64 shownDiscountMinor(const TicketLine &line)
{
    return !line.isGift && line.discountMinor > 0 ? line.discountMinor : 0;
}

// Used both for measuring the column and for filling the row, so the measured text is the text
// shown. A discount of 250 minor units gives "- " and the formatted 250; no discount gives an
// empty string.
QString discountText(const TicketLine &line, const QString &currency)
{
    const qint64 discount = shownDiscountMinor(line);
    return discount > 0 ? QStringLiteral("- ") + formatMoneyMinor(discount, currency) : QString();
}

// Returns a copy, or nothing when the selected id is not among the tables, as when no table is
// chosen.
std::optional<DiningTable> selectedDiningTable(const CashierState &state)
{
    for (const DiningTable &table : state.tables) {
        if (table.tableId == state.selectedTableId)
            return table;
    }
    return std::nullopt;
}

bool holds(const PosSessionState &session, const char *permission)
{
    return session.permissions.contains(QString::fromLatin1(permission));
}

} // namespace

// The column can grow but not shrink: a measured 80.3 rounds up to 81 and gets 1 more, so a
// current 60 becomes 82, or maximum if that is lower. A current 90 stays 90.
qreal TicketAmountColumn::reserve(qreal current, qreal measured)
{
    const qreal candidate = std::ceil(measured) + 1;
    return candidate > current ? qMin(candidate, maximum) : current;
}

// Starts from the minimum and widens for the heading and for each line in view, so the result fits
// the widest of them up to the maximum.
qreal TicketAmountColumn::measure(const CashierState &state, const QFont &base)
{
    // A pixel size of 0 keeps the size of the base font; the weight is replaced in either case.
    const auto width = [&base](const QString &text, int pixelSize, int weight) {
        QFont font = base;
        if (pixelSize > 0)
            font.setPixelSize(pixelSize);
        font.setWeight(QFont::Weight(weight));
        return QFontMetricsF(font).horizontalAdvance(text);
    };
    qreal column = reserve(minimum, width(cashierText(state.langCode, "ticket.amount"), 12, 700));
    for (const TicketLine &line : state.lines) {
        // Lines left out of the list must not widen the column.
        if (!ticketLineShown(state, line))
            continue;
        qreal measured = width(formatMoneyMinor(shownAmountMinor(line), state.currency), 0, 800);
        // The discount stands beside the amount, so its width and a gap of 5 are added to the
        // amount's width rather than compared with it.
        if (shownDiscountMinor(line) > 0)
            measured += 5 + width(discountText(line, state.currency), 12, 900);
        column = reserve(column, measured);
    }
    return column;
}

// Submitted lines are in view in every mode. Unsubmitted ones are hidden while a loaded order is
// just being viewed and return in append mode; ticketListRows follows the same rule, so keep the
// two in step.
bool ticketLineShown(const CashierState &state, const TicketLine &line)
{
    return line.submitted || !state.hasLoadedOrder() || state.appendModeActive;
}

// One sign is enough to lock. The status is compared in lower case, and an empty one does not
// count as payment: "UNPAID" with nothing collected stays open, but "UNPAID" with 500 paid on the
// bill is locked.
bool ticketLoadedOrderLocked(const CashierState &state)
{
    const QString payment = state.loadedOrderPaymentStatus.toLower();
    return (!payment.isEmpty() && payment != u"unpaid") || state.loadedBillPaidMinor > 0
        || state.loadedBillIsSplit() || state.loadedOrderAppendLocked;
}

// Decides what the minus button does, both for the row's enabled look and for the tap itself.
// Submitting is tested first, as it stops every change; an unsubmitted line is then reduced
// directly, whether or not the loaded order is locked.
TicketLineDecrement ticketLineDecrement(const CashierState &state, const TicketLine &line)
{
    if (state.submitting)
        return TicketLineDecrement::none;
    if (!line.submitted)
        return TicketLineDecrement::reduce;
    return ticketLoadedOrderLocked(state) ? TicketLineDecrement::explainLock
                                          : TicketLineDecrement::adjust;
}

// Gathers the texts and flags of the panel's context area in one map. Texts are filled in even
// when their chip is hidden, so the view has to look at the matching shown flag.
QVariantMap ticketContextFacts(const CashierState &state, const PosSessionState &session)
{
    const QString &lang = state.langCode;
    const bool loaded = state.hasLoadedOrder();
    const bool dineIn = state.orderType == u"dine_in";
    const OrderContinuation continuation = state.orderContinuation();
    // Used below for both the button and its tooltip, so a disabled button and the reason given
    // for it agree.
    const bool mayContinue = canContinueOrder(
        continuation, session.permissions, session.phase == PosSessionPhase::demo);

    QVariantMap facts;
    facts.insert(QStringLiteral("orderChipShown"), loaded);
    facts.insert(QStringLiteral("orderChipText"),
        cashierText(lang, state.appendModeActive ? "ticket.append_to" : "ticket.viewing_order",
            { { QStringLiteral("order"), state.appendOrderLabel } }));
    facts.insert(QStringLiteral("tableChipShown"), dineIn);
    // Table ids start at 1; anything lower reads as no table chosen.
    facts.insert(QStringLiteral("tableChipText"),
        state.selectedTableId < 1 ? cashierText(lang, "ticket.no_table") : state.tableName);
    facts.insert(QStringLiteral("typeChipShown"), !loaded);
    facts.insert(QStringLiteral("typeChipText"), cashierText(lang, dineIn ? "ticket.dine_in" : "ticket.takeaway"));
    facts.insert(QStringLiteral("typeChipIcon"),
        dineIn ? QStringLiteral("restaurant") : QStringLiteral("takeout_dining"));
    // A ticket tied to a table session party keeps its type. tapOrderType() tests these conditions
    // again, along with the loaded order.
    facts.insert(QStringLiteral("typeChipEnabled"),
        !state.submitting && state.selectedTableSessionPartyId <= 0);

    // Exactly one element stands at the end of the row: the item count for a new ticket, the add
    // button while viewing an order, or the exit button while appending.
    QString end = QStringLiteral("count");
    if (state.isViewingExistingOrder())
        end = QStringLiteral("addItems");
    else if (loaded && state.appendModeActive)
        end = QStringLiteral("exitAppend");
    facts.insert(QStringLiteral("endElement"), end);
    const QString addLabel = cashierText(lang,
        continuation == OrderContinuation::newSameTable ? "ticket.new_same_table" : "ticket.start_append");
    facts.insert(QStringLiteral("addItemsLabel"), addLabel);
    // When continuing is allowed the tooltip repeats the label; otherwise it tells a blocked order
    // apart from a missing permission.
    QString addTooltip = addLabel;
    if (!mayContinue)
        addTooltip = cashierText(lang, continuation == OrderContinuation::blocked
                ? "ticket.append_context_unavailable"
                : "ticket.append_permission_required");
    facts.insert(QStringLiteral("addItemsTooltip"), addTooltip);
    // Submitting disables the button but leaves the tooltip alone, since that reason passes by
    // itself.
    facts.insert(QStringLiteral("addItemsEnabled"), mayContinue && !state.submitting);
    facts.insert(QStringLiteral("exitLabel"), cashierText(lang, "ticket.exit_append"));
    facts.insert(QStringLiteral("exitEnabled"), !state.submitting);
    // Counts lines, not pieces: two lines with a quantity of 3 each give 2.
    facts.insert(QStringLiteral("itemCountText"),
        cashierText(lang, "ticket.item_count", { { QStringLiteral("count"), state.lines.size() } }));

    facts.insert(QStringLiteral("guestShown"), !loaded && dineIn);
    facts.insert(QStringLiteral("guestLabel"), cashierText(lang, "ticket.guest_count"));
    facts.insert(QStringLiteral("guestCount"), state.guestCount);
    // The count cannot be lowered from 1, so a ticket keeps at least one guest here.
    facts.insert(QStringLiteral("guestCanDecrease"), state.guestCount > 1);
    facts.insert(QStringLiteral("benefitsShown"), state.memberId > 0 || state.hasBenefits());
    return facts;
}

// Chooses the message for a ticket without lines and the buttons offered with it. The first match
// wins: unfinished records, then an open table without items, then a missing table, then the plain
// prompt to add items.
QVariantMap ticketEmptyFacts(const CashierState &state)
{
    const QString &lang = state.langCode;
    const std::optional<DiningTable> table = selectedDiningTable(state);
    // Without a selected table both flags are false and the choice falls through to the general
    // messages.
    const bool unresolved = table && table->hasUnresolvedTableRecords();
    const bool emptyOpen = table && table->isEmptyOpenSession();
    QString message;
    if (unresolved)
        message = cashierAdhocText(lang, "This table has unfinished records. Handle them in Orders.",
            "Esta mesa tiene registros pendientes. Revísalos en Pedidos.",
            "该桌存在未完成记录，请到订单管理处理。");
    else if (emptyOpen)
        message = cashierAdhocText(lang,
            "This table is open but has no billable items. Continue ordering or clear it after "
            "guests leave.",
            "La mesa está abierta pero sin platos para cobrar. Puedes seguir pidiendo o liberarla "
            "si los clientes se fueron.",
            "该桌已开台，但暂无可结算菜品。可以继续点餐，或确认客人已离开后清台。");
    else if (state.needsTable())
        message = cashierText(lang, "ticket.empty_select_table");
    else
        message = cashierText(lang, "ticket.empty_add_items");
    // The buttons need a chosen dine-in table and no loaded order. Unfinished records hide them,
    // because the message sends the cashier to Orders instead, and they have no use once the menu
    // is already open.
    const bool actions = state.orderType == u"dine_in" && state.selectedTableId >= 1
        && !state.hasLoadedOrder() && !unresolved && state.rightMode != CashierRightMode::menu;

    QVariantMap facts;
    // The message and buttons above are worked out in any case; this flag tells the view whether
    // to show them.
    facts.insert(QStringLiteral("shown"),
        state.submittedLines().isEmpty() && state.pendingLines().isEmpty());
    facts.insert(QStringLiteral("message"), message);
    facts.insert(QStringLiteral("orderShown"), actions);
    facts.insert(QStringLiteral("orderLabel"), cashierText(lang, "cashier.menu_mode"));
    // Clearing is offered just for a table that is open and empty, on top of the conditions shared
    // with the order button.
    facts.insert(QStringLiteral("clearShown"), actions && emptyOpen);
    facts.insert(QStringLiteral("clearLabel"), cashierAdhocText(lang, "Clear table", "Liberar mesa", "清台"));
    facts.insert(QStringLiteral("clearEnabled"), !state.submitting);
    return facts;
}

QVariantMap ticketTotalsFacts(const CashierState &state)
{
    const QString &lang = state.langCode;
    const auto money = [&state](qint64 minor) { return formatMoneyMinor(minor, state.currency); };
    QVariantMap facts;
    facts.insert(QStringLiteral("subtotalLabel"), cashierText(lang, "ticket.subtotal"));
    facts.insert(QStringLiteral("subtotalText"), money(state.subtotalMinor()));
    facts.insert(QStringLiteral("discountLabel"), cashierText(lang, "ticket.discount"));
    // Gifts count as a discount here: 200 of discounts and 800 of gifts show as minus 1000 minor
    // units.
    facts.insert(QStringLiteral("discountText"),
        QStringLiteral("-") + money(state.discountMinor() + state.giftMinor()));
    facts.insert(QStringLiteral("taxShown"), state.taxMinor >= 1);
    // Any mode other than "inclusive" is worded as tax added on top.
    facts.insert(QStringLiteral("taxLabel"),
        cashierText(lang, state.taxPriceMode == u"inclusive" ? "ticket.tax_included" : "ticket.tax_added"));
    facts.insert(QStringLiteral("taxText"), money(state.taxMinor));
    facts.insert(QStringLiteral("dueLabel"), cashierText(lang, "ticket.due"));
    facts.insert(QStringLiteral("dueText"), money(state.dueMinor()));
    // Of the bill being paid, or of a partly paid order that has none open for the rest.
    const bool orderPartlyPaid = state.loadedOrderPartlyPaid();
    // The total and the paid amount must come from the same source, the order or the bill, or the
    // rest computed below would mix the two.
    const qint64 total = orderPartlyPaid ? state.loadedOrderTotalMinor : state.loadedBillTotalMinor;
    const qint64 paid = orderPartlyPaid ? state.loadedOrderCollectedMinor : state.loadedBillPaidMinor;
    facts.insert(QStringLiteral("progressShown"), state.loadedBillPartiallyPaid() || orderPartlyPaid);
    // A total of 5000 with 2000 paid leaves 3000 due; if more than the total was paid, the rest
    // shows as 0 instead of a negative amount.
    facts.insert(QStringLiteral("progressText"),
        cashierText(lang, "ticket.loaded_bill_progress",
            { { QStringLiteral("paid"), money(paid) },
                { QStringLiteral("due"), money(qMax<qint64>(0, total - paid)) } }));
    return facts;
}

// Lists the benefits on the ticket in a fixed order: promotion code, its preview label, gifts,
// item discounts, order benefit, member coupon. An empty list means none applies.
QStringList ticketBenefitItems(const CashierState &state)
{
    const QString &lang = state.langCode;
    QStringList items;
    if (!state.promotionCode.isEmpty())
        items.append(state.promotionCode);
    if (!state.promotionPreviewLabel.isEmpty())
        items.append(state.promotionPreviewLabel);
    qsizetype gifts = 0;
    qint64 lineDiscounts = 0;
    // A gift line counts once whatever its quantity, and its own discount is ignored. Negative
    // discounts are raised to 0 so they cannot cancel another line's: -300 and 200 add up to 200.
    for (const TicketLine &line : state.lines) {
        if (line.isGift)
            ++gifts;
        else
            lineDiscounts += qMax<qint64>(0, line.discountMinor);
    }
    if (gifts > 0) {
        const QString n = QString::number(gifts);
        items.append(posAdhocTextForLang(lang, n + QStringLiteral(" gifts"),
            n + QStringLiteral(" regalos"), QStringLiteral("赠品 ") + n + QStringLiteral(" 项"),
            QStringLiteral("贈品 ") + n + QStringLiteral(" 項")));
    }
    // The sum serves as a yes or no; the amount itself is not part of the text.
    if (lineDiscounts > 0)
        items.append(cashierAdhocText(lang, "Item discount", "Descuento de producto", "菜品减免", "菜品減免"));
    if (state.billAdjustmentMinor > 0)
        items.append(cashierAdhocText(lang, "Order benefit", "Descuento del pedido", "整单优惠", "整單優惠"));
    if (state.memberCouponId > 0) {
        // A coupon without a label still has to appear, so it falls back to a general name.
        const QString coupon = state.memberCouponDisplayLabel();
        items.append(coupon.isEmpty() ? cashierAdhocText(lang, "Member coupon", "Cupón de socio", "会员券", "會員券")
                                      : coupon);
    }
    return items;
}

// Describes the member and benefits chips and who may tap them. openMember() and openBenefits()
// read the tappable flags from here again, so a change to these rules also changes what a tap may
// open.
QVariantMap ticketBenefitsFacts(const CashierState &state, const PosSessionState &session)
{
    const QString &lang = state.langCode;
    const bool demo = session.phase == PosSessionPhase::demo;
    // Reading members is enough for a new ticket, while appending, or when the loaded order's
    // price is locked. Viewing a loaded order with an open price also needs the right to assign a
    // member.
    const bool memberTappable = !demo && holds(session, "membership.read")
        && (!state.hasLoadedOrder() || state.appendModeActive || state.loadedOrderPriceLocked()
            || holds(session, "membership.assign"));
    // Any one of the three permissions is enough, and the demo needs none.
    const bool benefitsTappable = demo || holds(session, "order.gift")
        || holds(session, "order.discount") || holds(session, "promotion.redeem");

    QVariantMap facts;
    facts.insert(QStringLiteral("memberShown"), state.memberId > 0);
    facts.insert(QStringLiteral("memberText"),
        cashierAdhocText(lang, "Member: ", "Socio: ", "会员：", "會員：") + state.memberDisplayLabel());
    facts.insert(QStringLiteral("memberTappable"), memberTappable);
    facts.insert(QStringLiteral("benefitsShown"), state.benefitCount() > 0 || state.hasPromotionCode());
    // A failed promotion preview replaces the list of benefits with its error and changes the
    // icon. It does not make the chip appear; that depends on the benefits and the code alone.
    const bool failed = !state.promotionPreviewError.isEmpty();
    facts.insert(QStringLiteral("benefitsText"), failed
            ? state.promotionPreviewError
            : cashierAdhocText(lang, "Benefits: ", "Beneficios: ", "优惠：", "優惠：")
                + ticketBenefitItems(state).join(cashierAdhocText(lang, ", ", ", ", "、", "、")));
    facts.insert(QStringLiteral("benefitsIcon"), failed ? QStringLiteral("error") : QStringLiteral("local_offer"));
    facts.insert(QStringLiteral("benefitsTappable"), benefitsTappable);
    // Once an order is loaded, its member can no longer be cleared from this chip.
    facts.insert(QStringLiteral("clearShown"), state.memberId > 0 && !state.hasLoadedOrder());
    facts.insert(QStringLiteral("clearTooltip"), cashierText(lang, "member.clear"));
    return facts;
}

// Builds the list as headings and lines in one flat sequence. With two submitted lines and append
// mode just started it gives four rows: the submitted heading, the two lines, and the append
// heading with its hint.
QList<TicketListRow> ticketListRows(const CashierState &state)
{
    const QString &lang = state.langCode;
    QList<TicketListRow> rows;
    const auto lineRow = [&](const TicketLine &line) {
        TicketListRow row;
        // A line is keyed by its id, a heading by a fixed "section-" key; setRows() tells rows
        // apart by these keys.
        row.key = row.lineId = line.id;
        row.name = line.name;
        if (line.isGift)
            row.giftTag = cashierText(lang, "ticket.gift");
        if (line.submitted)
            row.submittedTag = cashierText(lang, "ticket.submitted");
        row.unitText = cashierText(lang, "ticket.unit_price",
            { { QStringLiteral("price"), formatMoneyMinor(line.unitPriceMinor, state.currency) } });
        const QString spec = line.displaySpecText();
        if (!spec.isEmpty())
            row.specText = cashierText(lang, "ticket.spec", { { QStringLiteral("value"), spec } });
        row.quantity = line.quantity;
        row.amountText = formatMoneyMinor(shownAmountMinor(line), state.currency);
        row.discountText = discountText(line, state.currency);
        row.selected = state.selectedLineId && *state.selectedLineId == line.id;
        // A submitted line cannot grow; more of the same item has to be added as a new line.
        row.canIncrement = !line.submitted && !state.submitting;
        // Stays true for a locked order as well, because the tap then explains the lock.
        row.canDecrement = ticketLineDecrement(state, line) != TicketLineDecrement::none;
        row.incrementTooltip = cashierText(lang, "ticket.add_qty");
        // A submitted line with a quantity of 1 would vanish, so its tooltip speaks of voiding;
        // from 2 on it speaks of reducing.
        if (!line.submitted)
            row.decrementTooltip = cashierText(lang, "ticket.reduce_qty");
        else
            row.decrementTooltip = cashierText(lang, line.quantity < 2 ? "ticket.adjust_void" : "ticket.adjust_reduce");
        return row;
    };
    const auto section = [&](const char *key, const char *titleKey, int count, const QString &hint) {
        TicketListRow row;
        row.key = QString::fromLatin1(key);
        row.section = true;
        row.title = cashierText(lang, titleKey);
        row.count = count;
        row.hint = hint;
        return row;
    };

    const QList<TicketLine> submitted = state.submittedLines();
    const QList<TicketLine> pending = state.pendingLines();
    // With no lines at all there are no headings either, not even in append mode;
    // ticketEmptyFacts() uses the same test to show its message.
    if (submitted.isEmpty() && pending.isEmpty())
        return rows;
    const bool appending = state.hasLoadedOrder() && state.appendModeActive;
    if (!submitted.isEmpty()) {
        rows.append(section("section-submitted", "ticket.section_submitted", int(submitted.size()), {}));
        for (const TicketLine &line : submitted)
            rows.append(lineRow(line));
    }
    // The append heading comes even without new lines, and then carries the hint that asks for
    // some.
    if (appending)
        rows.append(section("section-append", "ticket.section_append", int(pending.size()),
            pending.isEmpty() ? cashierText(lang, "ticket.append_empty_hint") : QString()));
    // On a new ticket the pending lines stand without a heading of their own. While an order is
    // merely viewed they are left out.
    if (!state.hasLoadedOrder() || appending) {
        for (const TicketLine &line : pending)
            rows.append(lineRow(line));
    }
    return rows;
}

TicketLineListModel::TicketLineListModel(QObject *parent) : CashierRowModel(parent) {}

// Heading and line rows share one set of roles, so a delegate must look at the section role first;
// the fields of the other kind keep their defaults.
QVariant TicketLineListModel::data(const QModelIndex &index, int role) const
{
    const TicketListRow *found = rowAt(index);
    if (!found)
        return {};
    const TicketListRow &row = *found;
    switch (role) {
    case KeyRole: return row.key;
    case SectionRole: return row.section;
    case TitleRole: return row.title;
    case CountRole: return row.count;
    case HintRole: return row.hint;
    case LineIdRole: return row.lineId;
    // The display role gives the name too, for views that ask for no role of their own.
    case Qt::DisplayRole:
    case NameRole: return row.name;
    case GiftTagRole: return row.giftTag;
    case SubmittedTagRole: return row.submittedTag;
    case UnitTextRole: return row.unitText;
    case SpecTextRole: return row.specText;
    case QuantityRole: return row.quantity;
    case AmountTextRole: return row.amountText;
    case DiscountTextRole: return row.discountText;
    case SelectedRole: return row.selected;
    case CanIncrementRole: return row.canIncrement;
    case CanDecrementRole: return row.canDecrement;
    case IncrementTooltipRole: return row.incrementTooltip;
    case DecrementTooltipRole: return row.decrementTooltip;
    default: return {};
    }
}

// These names are what QML delegates bind to. A new role needs an entry both here and in data(),
// and renaming one breaks the delegates that use it.
QHash<int, QByteArray> TicketLineListModel::roleNames() const
{
    return { { KeyRole, "rowKey" }, { SectionRole, "section" }, { TitleRole, "title" },
        { CountRole, "count" }, { HintRole, "hint" }, { LineIdRole, "lineId" }, { NameRole, "name" },
        { GiftTagRole, "giftTag" }, { SubmittedTagRole, "submittedTag" },
        { UnitTextRole, "unitText" }, { SpecTextRole, "specText" }, { QuantityRole, "quantity" },
        { AmountTextRole, "amountText" }, { DiscountTextRole, "discountText" },
        { SelectedRole, "selected" }, { CanIncrementRole, "canIncrement" },
        { CanDecrementRole, "canDecrement" }, { IncrementTooltipRole, "incrementTooltip" },
        { DecrementTooltipRole, "decrementTooltip" } };
}

void TicketLineListModel::setRows(QList<TicketListRow> rows)
{
    replaceRows(std::move(rows), [](const TicketListRow &row) { return row.key; });
}

// The signal alone drives the rebuild; the constructor does not build the rows itself.
TicketPanelState::TicketPanelState(QObject *parent) : CashierViewState(parent)
{
    connect(this, &CashierViewState::recordChanged, this, &TicketPanelState::rebuild);
}

void TicketPanelState::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    emit compactChanged();
}

// A new font changes the measured width, so the rebuild runs before viewChanged and readers of the
// signal find the new width.
void TicketPanelState::setFont(const QFont &font)
{
    if (m_font == font)
        return;
    m_font = font;
    rebuild();
    emit viewChanged();
}

// Without a cashier this refers to a default session. It is static because the function returns a
// reference, which must outlive the call.
const PosSessionState &TicketPanelState::session() const
{
    static const PosSessionState none;
    return cashier() ? cashier()->session().state : none;
}

// Renews everything kept between reads. The rows are set before the selection is looked up, since
// the row number refers to the new list.
void TicketPanelState::rebuild()
{
    m_amountWidth = TicketAmountColumn::measure(cashierState(), m_font);
    m_lines.setRows(ticketListRows(cashierState()));
    const QString lineId = cashierState().selectedLineId.value_or(QString());
    int row = -1;
    const QList<TicketListRow> &rows = m_lines.rows();
    // No selection gives an empty id and skips the loop. The row also stays -1 when the selected
    // line is not in the list, such as an unsubmitted line while an order is being viewed.
    for (qsizetype i = 0; !lineId.isEmpty() && i < rows.size(); ++i) {
        if (!rows.at(i).section && rows.at(i).lineId == lineId)
            row = int(i);
    }
    // Both values are compared because another line can take over the same position: if B replaces
    // A at row 2, the row is equal but the selection has changed.
    if (row == m_selectedRow && lineId == m_selectedLineId)
        return;
    // Stored before the signal, so its receivers read the new selection.
    m_selectedRow = row;
    m_selectedLineId = lineId;
    emit selectedRowChanged();
}

QString TicketPanelState::title() const
{
    return posT(cashierState().langCode, QStringLiteral("ticket.title"));
}

QString TicketPanelState::ticketLabel() const
{
    return cashierTicketLabel(cashierState());
}

// This and the maps below are computed on each read and not kept, so they follow the state without
// a rebuild.
QVariantMap TicketPanelState::context() const
{
    return ticketContextFacts(cashierState(), session());
}

QVariantMap TicketPanelState::emptyState() const
{
    return ticketEmptyFacts(cashierState());
}

QVariantMap TicketPanelState::totals() const
{
    return ticketTotalsFacts(cashierState());
}

QVariantMap TicketPanelState::benefits() const
{
    return ticketBenefitsFacts(cashierState(), session());
}

QVariantMap TicketPanelState::head() const
{
    const QString &lang = cashierState().langCode;
    return { { QStringLiteral("item"), cashierText(lang, "ticket.item_line") },
        { QStringLiteral("quantity"), cashierText(lang, "ticket.quantity") },
        { QStringLiteral("amount"), cashierText(lang, "ticket.amount") } };
}

// Switches a new ticket between dine-in and takeaway. The chip's conditions are tested again here,
// since the state may have changed after the chip was drawn.
void TicketPanelState::tapOrderType()
{
    if (!cashier())
        return;
    const CashierState &state = cashierState();
    if (state.submitting || state.selectedTableSessionPartyId > 0 || state.hasLoadedOrder())
        return;
    const bool dineIn = state.orderType == u"dine_in";
    // While a table is still being chosen for a new ticket, going to takeaway also has to end that
    // choice, which is done by an asynchronous call instead of the plain setter.
    if (state.selectingTableForNewTicket && dineIn) {
        posSpawn(cashier()->orderContext().switchPendingTableSelectionToTakeaway());
        return;
    }
    cashier()->orderContext().setOrderType(dineIn ? QStringLiteral("takeaway") : QStringLiteral("dine_in"));
}

void TicketPanelState::setGuestCount(int count)
{
    if (cashier())
        cashier()->setGuestCount(count);
}

void TicketPanelState::selectLine(const QString &lineId)
{
    if (cashier())
        cashier()->selectLine(lineId);
}

void TicketPanelState::increment(const QString &lineId)
{
    if (cashier())
        cashier()->incrementLine(lineId);
}

// Looks the line up by id and decides afresh at the moment of the tap, with the same function that
// set the button's look.
void TicketPanelState::decrement(QQuickItem *context, const QString &lineId)
{
    if (!cashier())
        return;
    const CashierState &state = cashierState();
    const qsizetype index = cashier()->lineIndex(lineId);
    // The line may have left the ticket since the row was drawn.
    if (index < 0)
        return;
    const TicketLine line = state.lines.at(index);
    switch (ticketLineDecrement(state, line)) {
    case TicketLineDecrement::none:
        return;
    case TicketLineDecrement::reduce:
        cashier()->decrementLine(lineId);
        return;
    case TicketLineDecrement::explainLock:
        // Passes on whether a payment is under way, so the dialog can word its explanation to fit.
        // The handler logs a failure, as nobody waits for this task.
        posSpawn(showOrderItemAdjustmentBlockedDialog(
                     context, state.langCode, state.loadedOrderPaymentUnderWay()),
            [](std::exception_ptr) {
                qCWarning(lcPosCashier, "The lock of a submitted line could not be explained");
            });
        return;
    case TicketLineDecrement::adjust:
        // Hands over the id rather than the line copied above, as the flow runs on after this
        // method has returned.
        posSpawn(adjustSubmittedTicketLine(context, cashier(), lineId), [](std::exception_ptr) {
            qCWarning(lcPosCashier, "A submitted line could not be adjusted");
        });
        return;
    }
}

void TicketPanelState::continueTicket(QQuickItem *context)
{
    if (!cashier())
        return;
    // The pointers are parameters, not captures: a coroutine keeps its parameters in its own
    // frame, while the captures would go with the temporary lambda at the end of this statement.
    posSpawn([](QPointer<QQuickItem> at, QPointer<CashierController> owner) -> QCoro::Task<> {
        auto continuing = continueCurrentTicket(at, owner);
        co_await std::move(continuing);
    }(context, cashier()));
}

void TicketPanelState::exitAppend(QQuickItem *context)
{
    if (cashier())
        posSpawn(cancelCurrentAppend(context, cashier()));
}

void TicketPanelState::showMenu()
{
    if (cashier())
        cashier()->setRightMode(CashierRightMode::menu);
}

void TicketPanelState::clearTable(QQuickItem *context)
{
    // Tests submitting again, matching the flag that disables the button in ticketEmptyFacts().
    if (cashier() && !cashierState().submitting)
        posSpawn(confirmCloseEmptySession(context, cashier()));
}

void TicketPanelState::openMember(QQuickItem *context)
{
    // Asks for the permission rule again at the tap, so a chip drawn before a session change
    // cannot open the dialog.
    if (cashier() && ticketBenefitsFacts(cashierState(), session()).value("memberTappable").toBool())
        posSpawn(showPOSMemberLookupDialog(context, cashier(), cashierState()));
}

void TicketPanelState::openBenefits(QQuickItem *context)
{
    if (cashier() && ticketBenefitsFacts(cashierState(), session()).value("benefitsTappable").toBool())
        posSpawn(showCashierBenefitsDialog(context));
}

void TicketPanelState::clearMember()
{
    if (cashier())
        cashier()->memberAndBill().clearMember();
}

// Asks the cashier, then closes the empty session of the selected table. clearTable() starts it
// without an error handler, so failures are caught and logged here.
QCoro::Task<> confirmCloseEmptySession(
    QPointer<QQuickItem> context, QPointer<CashierController> cashier)
{
    try {
        if (!context || !cashier)
            co_return;
        // A copy, so the texts do not depend on a state that may change while the dialog is open.
        const QString lang = cashier->state().langCode;
        auto asking = showPosConfirmDialog(context,
            cashierAdhocText(lang, "Clear this table?", "¿Liberar esta mesa?", "确认清台"),
            cashierAdhocText(lang, "Empty table session", "Sesión de mesa vacía", "空开台会话"),
            cashierAdhocText(lang,
                "This table has no billable items. If the guests have left, you can close this "
                "empty session.",
                "Esta mesa no tiene artículos para cobrar. Si los clientes se fueron, puedes "
                "cerrar la sesión.",
                "该桌没有可结算菜品。确认客人已经离开后，可以关闭本次空开台会话。"),
            QStringLiteral("cleaning_services"),
            cashierAdhocText(lang, "Clear table", "Liberar mesa", "确认清台"), cashierText(lang, "common.cancel"),
            QStringLiteral("cleaning_services"));
        const bool confirmed = co_await std::move(asking);
        // The screen or the cashier may have been destroyed while the dialog waited, so both
        // pointers are tested again before the close. A refusal ends here without any change.
        if (!confirmed || !context || !cashier)
            co_return;
        auto closing = cashier->orderContext().closeEmptySelectedTableSession();
        co_await std::move(closing);
    } catch (...) {
        qCWarning(lcPosCashier, "The empty table session could not be closed");
    }
}

} // namespace quorvale
