/*
 * Computes a preview of three ways to split one ticket and shows it in a QML dialog.
 * showSplitCheckoutDialog builds the state object and hands it to the shared preview opener. The
 * user's choices live in four fields: mode, selected line ids, guest count and stored amount. A
 * method that changes one of them emits changed(), and the getters then work out rows, totals and
 * labels afresh from the ticket, so no computed total is stored. The closing actions do no more
 * than build a message and pass it to finishWith.
 */
#include "features/cashier/presentation/dialogs/split_checkout_preview_dialog.h"

#include "features/cashier/domain/cashier_arithmetic.h"
#include "features/cashier/presentation/dialogs/checkout_preview.h"
#include "shared/i18n/pos_inline_text.h"

#include <QQuickItem>

namespace quorvale {

namespace {

// Each row holds a key, then the English, Spanish and Chinese text. Some entries are fragments
// that code joins to a number or an amount, so their outer spaces matter: "items" begins with a
// space so that a count of 3 reads "3 items".
constexpr PosInlineText splitTexts[] = {
    {"title", "Split bill", "Dividir cuenta", "拆单结账"},
    {"byItem", "By item", "Por platos", "按菜品"},
    {"equal", "Equal split", "Dividir igual", "AA均分"},
    {"amount", "By amount", "Por importe", "按金额收款"},
    {"unassignedItems", "Unassigned items", "Platos sin asignar", "未分配菜品"},
    {"unassignedItemsHint", "Select items to preview a child bill before saving",
     "Selecciona platos para previsualizar una subcuenta",
     "选择菜品后生成子账单，保存前不会影响正式账单"},
    {"billArea", "Bill area", "Zona de cuenta", "账单区"},
    {"billAreaHint", "Child bill + original bill", "Subcuenta + cuenta original",
     "拆出账单 + 原账单"},
    {"childBillA", "Child bill A", "Subcuenta A", "拆出账单 A"},
    {"due", "Due", "Pendiente", "待收"},
    {"remainingOriginal", "Remaining original bill", "Resto de la cuenta original", "原账单剩余"},
    {"unassigned", "Unassigned", "Sin asignar", "待分配"},
    {"billAreaNote",
     "Paid bills cannot be split again; the live flow saves bill split records.",
     "Las cuentas pagadas no se dividen de nuevo; el flujo real guarda la división.",
     "已收款账单不可再拆；正式流程会在账单层保存拆分记录。"},
    {"currentChildBill", "Current child bill", "Subcuenta actual", "当前子账单"},
    {"currentChildBillHint", "After saving, this bill can be paid separately",
     "Tras guardar, esta cuenta se puede cobrar aparte", "保存后可对这张账单单独收款"},
    {"selectOnLeft", "Select items on the left", "Selecciona platos a la izquierda",
     "请选择左侧菜品"},
    {"childBillDue", "Child bill due", "Pendiente subcuenta", "子账单待收"},
    {"createChildBill", "Create child bill", "Crear subcuenta", "生成子账单"},
    {"settleNow", "Settle now", "Cobrar ahora", "直接结账"},
    {"itemSplitCreated", "Item split created", "División por platos creada", "已生成按菜品拆单"},
    {"openChildSettlement", "Open child bill settlement", "Abrir cobro de subcuenta",
     "进入子账单结算"},
    {"items", " items", " uds.", " 项"},
    {"equalHint", "Create payable bills by guest count", "Crear cuentas pendientes por persona",
     "按人数生成多张待收账单"},
    {"tableDue", "Table due", "Pendiente mesa", "整桌待收"},
    {"guests", "Guests", "Personas", "人数"},
    {"equalNote",
     "Best for guests sharing evenly. Any cent remainder is assigned in bill order.",
     "Útil para dividir a partes iguales. Los céntimos restantes se asignan por orden.",
     "适合一桌多人平均分摊。最小分差按账单顺序分配。"},
    {"createEqualBills", "Create equal bills", "Crear cuentas iguales", "生成 AA 账单"},
    {"preview", "Preview", "Vista previa", "生成预览"},
    {"previewHint", "Confirmation creates bills only; it does not collect payment",
     "Solo crea cuentas pendientes; no cobra automáticamente", "确认后只生成待收账单，不自动收款"},
    {"splitBillN", "Split bill ", "Cuenta ", "AA账单 "},
    {"createdPrefix", "Created ", "Creadas ", "已生成 "},
    {"createdSuffix", " equal split bills", " cuentas iguales", " 张 AA 均分账单"},
    {"payByAmount", "Pay by amount", "Cobrar por importe", "按金额收款"},
    {"payByAmountHint", "Collect part of the bill and keep the rest open",
     "Cobra una parte y deja el resto pendiente", "先收一部分，剩余金额保留在原账单"},
    {"thisPayment", "This payment", "Este cobro", "本次收款"},
    {"half", "Half", "Mitad", "收一半"},
    {"fullAmount", "Full amount", "Todo", "收全部"},
    {"amountCreated", "Amount payment created: ", "Cobro por importe creado: ", "已生成按金额收款："},
    {"billChanges", "Bill changes", "Cambios de cuenta", "账单变化"},
    {"billChangesHint", "After partial payment, the original bill remains open",
     "Tras pago parcial, la cuenta original sigue abierta", "部分支付后，原账单保持未结清"},
    {"remainingDue", "Remaining due", "Pendiente restante", "剩余待收"},
    {"billChangesNote", "The live flow records payment transactions, payers and allocations.",
     "El flujo real registra transacciones, pagadores y asignaciones.",
     "正式流程会记录支付交易、付款人和账单分配。"},
};

// The key serves twice: it is the mode name exchanged with QML and also the key of the pill's
// label in splitTexts. Renaming it in one place only would break the label lookup or the mode
// choice.
struct ModeEntry {
    SplitCheckoutPreviewMode mode;
    const char *key;
    const char *icon;
};

constexpr ModeEntry modeEntries[] = {
    {SplitCheckoutPreviewMode::byItem, "byItem", "restaurant_menu"},
    {SplitCheckoutPreviewMode::equal, "equal", "people"},
    {SplitCheckoutPreviewMode::amount, "amount", "sell"},
};

QString lineLabel(const TicketLine &line)
{
    return line.name + QStringLiteral(" x") + QString::number(line.quantity);
}

} // namespace

// The base takes over `state` before m_amountPayMinor is initialized, so the due amount and the
// ticket are read back through the base. The moved-from parameter must not be read here.
SplitCheckoutPreviewState::SplitCheckoutPreviewState(CashierState state,
                                                     QPointer<QQuickItem> context, QObject *parent)
    : CheckoutPreviewState(std::move(state), std::move(context), splitTexts, parent),
      m_amountPayMinor(halfRounded(dueMinor()))
{
    // The first line starts out selected, so item mode opens with a child bill to show. The check
    // is needed because constFirst() must not be called on an empty list.
    if (!ticket().lines.isEmpty())
        m_selectedLineIds.insert(ticket().lines.constFirst().id);
}

qint64 SplitCheckoutPreviewState::halfRounded(qint64 minor)
{
    // Integer halving that rounds .5 away from zero, without overflow at the extremes.
    const qint64 half = minor / 2;
    // The remainder carries the sign of `minor`, which pushes the half away from zero: 1999 gives
    // 999 + 1 = 1000, and -5 gives -2 - 1 = -3.
    return half + minor % 2;
}

QString SplitCheckoutPreviewState::modeKey() const
{
    for (const ModeEntry &entry : modeEntries) {
        if (entry.mode == m_mode)
            return QString::fromLatin1(entry.key);
    }
    // modeEntries covers all three modes, so this return matters only if a mode is added to the
    // enum without a row in the table.
    return QStringLiteral("byItem");
}

QString SplitCheckoutPreviewState::modeLabel(SplitCheckoutPreviewMode mode) const
{
    for (const ModeEntry &entry : modeEntries) {
        if (entry.mode == mode)
            return text(entry.key);
    }
    return {};
}

QVariantList SplitCheckoutPreviewState::modes() const
{
    QVariantList pills;
    for (const ModeEntry &entry : modeEntries) {
        pills.append(QVariantMap{
            {QStringLiteral("key"), QString::fromLatin1(entry.key)},
            {QStringLiteral("label"), modeLabel(entry.mode)},
            {QStringLiteral("icon"), QString::fromLatin1(entry.icon)},
            {QStringLiteral("selected"), entry.mode == m_mode},
        });
    }
    return pills;
}

QString SplitCheckoutPreviewState::itemCountText(qsizetype count) const
{
    return QString::number(count) + text("items");
}

QVariantList SplitCheckoutPreviewState::lines() const
{
    QVariantList rows;
    for (const TicketLine &line : ticket().lines) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), line.id},
            {QStringLiteral("name"), lineLabel(line)},
            {QStringLiteral("amount"), money(line.dueMinor())},
        });
    }
    return rows;
}

// Walks the ticket instead of returning the set's contents, because a QSet has no dependable
// order. The ids therefore come out in ticket order whatever the order of the taps.
QStringList SplitCheckoutPreviewState::selectedLineIds() const
{
    QStringList ids;
    for (const TicketLine &line : ticket().lines) {
        if (m_selectedLineIds.contains(line.id))
            ids.append(line.id);
    }
    return ids;
}

qint64 SplitCheckoutPreviewState::selectedTotalMinor() const
{
    qint64 total = 0;
    for (const TicketLine &line : ticket().lines) {
        // A plain + on qint64 would be undefined behaviour on overflow, so the sum goes through
        // the saturating helper. With nothing selected the total stays 0.
        if (m_selectedLineIds.contains(line.id))
            total = cashier::addSaturating(total, line.dueMinor());
    }
    return total;
}

// The set's size can stand for the number of selected lines because the constructor and toggleLine
// insert only ids found on the ticket.
qsizetype SplitCheckoutPreviewState::selectedCount() const
{
    return m_selectedLineIds.size();
}

// If the lines add up to 3000 but an adjustment brings the due amount to 2500, selecting them all
// gives 2500 - 3000 = -500.
qint64 SplitCheckoutPreviewState::remainingOriginalMinor() const
{
    // Shown as computed: a bill adjustment can take it below zero.
    return cashier::subSaturating(dueMinor(), selectedTotalMinor());
}

QString SplitCheckoutPreviewState::childBillSubtitle() const
{
    return itemCountText(selectedCount()) + QStringLiteral(" · ") + text("due");
}

// Counts ticket lines, not quantities: with five lines and two selected it reports three, even if
// one of those has a quantity above 1.
QString SplitCheckoutPreviewState::remainingSubtitle() const
{
    return itemCountText(ticket().lines.size() - selectedCount()) + QStringLiteral(" · ") +
        text("unassigned");
}

QVariantList SplitCheckoutPreviewState::childBillRows() const
{
    QVariantList rows;
    for (const TicketLine &line : ticket().lines) {
        if (!m_selectedLineIds.contains(line.id))
            continue;
        rows.append(QVariantMap{{QStringLiteral("label"), lineLabel(line)},
                                {QStringLiteral("amount"), money(line.dueMinor())}});
    }
    return rows;
}

QList<qint64> SplitCheckoutPreviewState::equalSharesMinor() const
{
    const qint64 due = dueMinor();
    // The divisor cannot be zero: m_guestCount starts at minimumGuests, which is 2, and
    // removeGuest stops there.
    const qint64 share = due / m_guestCount;
    const qint64 remainder = due % m_guestCount;
    QList<qint64> shares;
    shares.reserve(m_guestCount);
    // Hands out the remainder one minor unit at a time so that the shares add up to a positive due
    // amount exactly: 1000 for three guests gives share 333 and remainder 1, hence 334, 333, 333.
    for (int i = 0; i < m_guestCount; ++i)
        shares.append(share + (i < remainder ? 1 : 0));
    return shares;
}

// Every card shows the full line count with "1/n", since an equal bill covers a fraction of the
// whole ticket and not particular lines. Titles count from 1, and the first card is the
// highlighted one.
QVariantList SplitCheckoutPreviewState::equalBills() const
{
    const QList<qint64> shares = equalSharesMinor();
    const QString subtitle = itemCountText(ticket().lines.size()) + QStringLiteral(" · 1/") +
        QString::number(m_guestCount);
    QVariantList cards;
    for (int i = 0; i < shares.size(); ++i) {
        cards.append(QVariantMap{
            {QStringLiteral("title"), text("splitBillN") + QString::number(i + 1)},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("amount"), money(shares.at(i))},
            {QStringLiteral("highlighted"), i == 0},
        });
    }
    return cards;
}

qint64 SplitCheckoutPreviewState::amountMinor() const
{
    // The inner max keeps the upper bound at 0 or above, because std::clamp requires its low bound
    // not to exceed the high one and the due amount may be negative. A stored 2000 on a due amount
    // of 1500 yields 1500.
    return std::clamp<qint64>(m_amountPayMinor, 0, std::max<qint64>(0, dueMinor()));
}

// The position of each label is the index that chooseQuick expects, so the two must be changed
// together.
QStringList SplitCheckoutPreviewState::quickChoices() const
{
    QStringList labels{text("half")};
    for (const qint64 amount : quickAmountsMinor)
        labels.append(money(amount));
    labels.append(text("fullAmount"));
    return labels;
}

// A key that matches no entry leaves the mode as it is and emits nothing.
void SplitCheckoutPreviewState::setMode(const QString &key)
{
    for (const ModeEntry &entry : modeEntries) {
        if (key == QLatin1String(entry.key))
            setMode(entry.mode);
    }
}

// Only the mode changes: selection, guest count and amount are kept, so switching back to a mode
// finds its earlier choices. Choosing the current mode again emits no signal.
void SplitCheckoutPreviewState::setMode(SplitCheckoutPreviewMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit changed();
}

void SplitCheckoutPreviewState::toggleLine(const QString &id)
{
    // QSet::remove reports whether the id was present, so this one call both tests for and undoes
    // a selection.
    if (m_selectedLineIds.remove(id)) {
        emit changed();
        return;
    }
    // An id is added only if the ticket has such a line. An unknown id would otherwise raise
    // selectedCount() and make the remaining line count too low.
    for (const TicketLine &line : ticket().lines) {
        if (line.id == id) {
            m_selectedLineIds.insert(id);
            emit changed();
            return;
        }
    }
}

void SplitCheckoutPreviewState::addGuest()
{
    // Incrementing past the largest int would be undefined behaviour, so the count stays put
    // there.
    if (m_guestCount == std::numeric_limits<int>::max())
        return;
    ++m_guestCount;
    emit changed();
}

void SplitCheckoutPreviewState::removeGuest()
{
    if (!canRemoveGuest())
        return;
    --m_guestCount;
    emit changed();
}

// Stores the choice without limiting it to the due amount; amountMinor() does that when the value
// is read. An index outside 0 to 3 returns before the signal.
void SplitCheckoutPreviewState::chooseQuick(int index)
{
    switch (index) {
    case 0:
        m_amountPayMinor = halfRounded(dueMinor());
        break;
    case 1:
    case 2:
        // Indexes 1 and 2 map to array slots 0 and 1, so choice 2 stores 2000.
        m_amountPayMinor = quickAmountsMinor[index - 1];
        break;
    case 3:
        m_amountPayMinor = dueMinor();
        break;
    default:
        return;
    }
    emit changed();
}

void SplitCheckoutPreviewState::createChildBill()
{
    if (hasSelection())
        finishWith(text("itemSplitCreated"));
}

// Differs from createChildBill only in the message. Both repeat the selection check here, so a
// call with nothing selected has no effect however it was made.
void SplitCheckoutPreviewState::settleNow()
{
    if (hasSelection())
        finishWith(text("openChildSettlement"));
}

// Needs no check of its own because the guest count never drops below two. With three guests the
// English message reads "Created 3 equal split bills".
void SplitCheckoutPreviewState::createEqualBills()
{
    finishWith(text("createdPrefix") + QString::number(m_guestCount) + text("createdSuffix"));
}

void SplitCheckoutPreviewState::payByAmount()
{
    // canPayAmount() and the message both use the limited amount, so the message names the figure
    // shown in the dialog and not a larger stored one.
    if (canPayAmount())
        finishWith(text("amountCreated") + money(amountMinor()));
}

void showSplitCheckoutDialog(QPointer<QQuickItem> context, CashierState state)
{
    // `context` is copied here and not moved, because openCheckoutPreview needs it again below.
    auto session = std::make_unique<SplitCheckoutPreviewState>(std::move(state), context);
    openCheckoutPreview(
        context,
        QStringLiteral("features/cashier/presentation/dialogs/SplitCheckoutPreviewDialog.qml"),
        std::move(session));
}

} // namespace quorvale
