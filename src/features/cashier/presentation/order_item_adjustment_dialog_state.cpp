/*
 * Backs the dialog that takes items off an order line, wholly or down to a smaller quantity, and
 * hands the choice back as a request value. The session holds the remaining quantity, the reason,
 * the sold-out choice and the note; its setters emit changed, and the texts and lists are computed
 * from these fields and the input when asked for. Confirming either finishes the session with a
 * request or shows the note error and leaves the dialog open. One coroutine opens this dialog and
 * unpacks its result; another shows a notice that the adjustment is blocked.
 */
#include "features/cashier/presentation/order_item_adjustment_dialog_state.h"

#include "features/cashier/domain/cashier_arithmetic.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/time/pos_time_formatter.h"

#include <QQuickItem>

namespace quorvale {

namespace {

struct ReasonChip {
    OrderItemAdjustmentReason reason;
    const char *key;
};

// reasons() lists the rows in this order and selectReason takes an index into the same table, so
// moving a row moves both together.
const ReasonChip reasonChips[] = {
    { OrderItemAdjustmentReason::soldOut, "ticket.adjust_reason_sold_out" },
    { OrderItemAdjustmentReason::customerCancel, "ticket.adjust_reason_customer_cancel" },
    { OrderItemAdjustmentReason::wrongItem, "ticket.adjust_reason_wrong_item" },
    { OrderItemAdjustmentReason::productionError, "ticket.adjust_reason_production_error" },
    { OrderItemAdjustmentReason::other, "ticket.adjust_reason_other" },
};

const char *reasonKey(OrderItemAdjustmentReason reason)
{
    for (const ReasonChip &chip : reasonChips) {
        if (chip.reason == reason)
            return chip.key;
    }
    return "ticket.adjust_reason_other";
}

} // namespace

QString orderItemAdjustmentReasonText(const QString &label, const QString &note)
{
    constexpr qsizetype limit = 255;
    const QString trimmed = note.trimmed();
    const QString full = trimmed.isEmpty() ? label : label + QStringLiteral(" - ") + trimmed;
    qsizetype end = 0;
    // Counts code points, not UTF-16 units: a surrogate pair moves end by 2 but counts once, so
    // the cut never splits a character. With a label of 8 characters and the separator of 3, the
    // note has 244 code points left.
    for (qsizetype codePoints = 0; end < full.size() && codePoints < limit; ++codePoints) {
        const bool pair = full.at(end).isHighSurrogate() && end + 1 < full.size()
            && full.at(end + 1).isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return full.left(end);
}

OrderItemAdjustmentDialogState::OrderItemAdjustmentDialogState(
    OrderItemAdjustmentDialogInput input, Clock clock, QObject *parent)
    : PosDialogSession(parent)
    , m_input(std::move(input))
    , m_clock(std::move(clock))
{
    // Reducing starts at one item fewer, so a line of 3 opens with 2 remaining. A void starts at
    // 0, and the max keeps a line without quantity from starting at -1.
    m_remaining = m_input.action == OrderItemAdjustmentAction::voidItem
        ? 0
        : std::max(0, m_input.line.quantity - 1);
    // Any edit of the note takes the error away; changed is emitted only when there was an error
    // to clear.
    connect(&m_note, &PosTextController::textChanged, this, [this] {
        if (!m_noteError.isEmpty()) {
            m_noteError.clear();
            emit changed();
        }
    });
}

QString OrderItemAdjustmentDialogState::text(const char *key) const
{
    return posT(m_input.langCode, QLatin1String(key));
}

void OrderItemAdjustmentDialogState::setRemainingQuantity(int quantity)
{
    // The line can't keep its full quantity: with 4 items, asking for 4 gives 3 and asking for -1
    // gives 0. The inner max matters for a quantity of 0, since std::clamp is undefined when the
    // upper bound lies below the lower.
    const int clamped = std::clamp(quantity, 0, std::max(0, lineQuantity() - 1));
    if (clamped == m_remaining)
        return;
    m_remaining = clamped;
    emit changed();
}

// Takes the removed share of the line's amount, preferring the server's total to unit price times
// quantity. Multiplying before dividing keeps precision: a total of 1001 for 3 items with a delta
// of 2 gives 2002 / 3 = 667, while dividing first would give 333 * 2 = 666. The 128-bit product
// keeps a large amount from overflowing before the division.
qint64 OrderItemAdjustmentDialogState::amountDeltaMinor() const
{
    const TicketLine &line = m_input.line;
    // Also guards the division below against a quantity of zero.
    if (line.quantity < 1)
        return 0;
    const qint64 amount = line.serverTotalMinor
        ? *line.serverTotalMinor
        : cashier::mulSaturating(line.unitWithOptionsMinor(), line.quantity);
    // Integer division rounds toward zero, as the amount shown must.
    return qint64((__int128(amount) * quantityDelta()) / line.quantity);
}

QString OrderItemAdjustmentDialogState::title() const
{
    return text(isVoid() ? "ticket.adjust_void_title" : "ticket.adjust_reduce_title");
}

QString OrderItemAdjustmentDialogState::icon() const
{
    return isVoid() ? QStringLiteral("delete") : QStringLiteral("remove_circle");
}

QString OrderItemAdjustmentDialogState::currentQuantityText() const
{
    return posT(m_input.langCode, QStringLiteral("ticket.adjust_current_qty"),
        { { QStringLiteral("count"), lineQuantity() } });
}

QString OrderItemAdjustmentDialogState::deltaText() const
{
    return QStringLiteral("-") + QString::number(quantityDelta());
}

QString OrderItemAdjustmentDialogState::amountDeltaText() const
{
    return formatMoneyMinor(amountDeltaMinor(), m_input.currency);
}

QString OrderItemAdjustmentDialogState::newQuantityText() const
{
    if (isVoid())
        return QString();
    return text("ticket.adjust_new_qty") + QStringLiteral(": ") + QString::number(m_remaining);
}

// Offers the same range setRemainingQuantity accepts: a line of 3 gives the void-all entry for 0,
// then 1 and 2.
QVariantList OrderItemAdjustmentDialogState::quantityOptions() const
{
    QVariantList out;
    for (int value = 0; value < lineQuantity(); ++value) {
        out.append(QVariantMap { { "value", value },
            { "label", value == 0 ? text("ticket.adjust_void_all") : QString::number(value) } });
    }
    return out;
}

QVariantList OrderItemAdjustmentDialogState::reasons() const
{
    QVariantList out;
    for (const ReasonChip &chip : reasonChips) {
        out.append(QVariantMap { { "code", orderItemAdjustmentReasonCode(chip.reason) },
            { "label", text(chip.key) }, { "selected", chip.reason == m_reason },
            { "soldOutTone", chip.reason == OrderItemAdjustmentReason::soldOut } });
    }
    return out;
}

void OrderItemAdjustmentDialogState::selectReason(int index)
{
    if (index < 0 || index >= int(std::size(reasonChips)))
        return;
    m_reason = reasonChips[index].reason;
    // Sold out suggests the mark; any other reason drops it.
    m_markSoldOut = m_reason == OrderItemAdjustmentReason::soldOut;
    // The error belonged to the previous choice; confirm sets it again if the note is still
    // required and blank.
    m_noteError.clear();
    emit changed();
}

// Overrides the mark that selectReason suggested, and holds until a reason is selected again, even
// the same one.
void OrderItemAdjustmentDialogState::setMarkSoldOut(bool mark)
{
    if (mark == m_markSoldOut)
        return;
    m_markSoldOut = mark;
    emit changed();
}

void OrderItemAdjustmentDialogState::setSoldOutModeName(const QString &mode)
{
    // Only the exact name "manual" selects the manual mode; any other text falls back to the
    // business day.
    const SoldOutMode next = mode == u"manual" ? SoldOutMode::manual : SoldOutMode::businessDay;
    if (next == m_soldOutMode)
        return;
    m_soldOutMode = next;
    emit changed();
}

QString OrderItemAdjustmentDialogState::soldOutHint() const
{
    if (m_soldOutMode == SoldOutMode::manual)
        return text("ticket.sold_out_manual_hint");
    // The time is taken at each call, so the restore time in the hint follows the clock and not
    // the moment the dialog opened.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    const QDateTime cutover = PosTimeFormatter::nextBusinessDayCutoverUtc(
        m_input.businessDayCutoverTime, now, m_input.timezone);
    const PosDateTimePreferences preferences { m_input.timezone, m_input.effectiveDateFormat,
        m_input.effectiveTimeFormat };
    return posT(m_input.langCode, QStringLiteral("ticket.sold_out_auto_restore_at"),
        { { QStringLiteral("time"), PosTimeFormatter::fullDateTime(cutover, preferences) } });
}

QString OrderItemAdjustmentDialogState::noteLabel() const
{
    return text(m_reason == OrderItemAdjustmentReason::other ? "ticket.adjust_note_required"
                                                             : "ticket.adjust_note");
}

QString OrderItemAdjustmentDialogState::confirmLabel() const
{
    return text(isVoid() ? "ticket.adjust_void" : "ticket.adjust_confirm");
}

std::optional<OrderItemAdjustmentRequest> OrderItemAdjustmentDialogState::request() const
{
    // The one case that yields no request: "other" explains nothing by itself, so it needs a note
    // that is more than whitespace.
    if (m_reason == OrderItemAdjustmentReason::other && m_note.text().trimmed().isEmpty())
        return std::nullopt;
    OrderItemAdjustmentRequest request;
    request.action = isVoid() ? OrderItemAdjustmentAction::voidItem
                              : OrderItemAdjustmentAction::reduceQuantity;
    request.quantityDelta = quantityDelta();
    request.reason = m_reason;
    request.reasonText = orderItemAdjustmentReasonText(text(reasonKey(m_reason)), m_note.text());
    request.markMenuItemSoldOut = m_markSoldOut;
    // The mode goes along only with the mark, so a mode picked before the mark was removed does
    // not reach the caller.
    if (m_markSoldOut)
        request.soldOutMode = m_soldOutMode;
    return request;
}

void OrderItemAdjustmentDialogState::confirm()
{
    const std::optional<OrderItemAdjustmentRequest> made = request();
    // Returning without finish keeps the dialog open with everything entered so far.
    if (!made) {
        m_noteError = text("ticket.adjust_note_required");
        emit changed();
        return;
    }
    finish(QVariant::fromValue(*made));
}

void OrderItemAdjustmentDialogState::cancel()
{
    dismiss();
}

QCoro::Task<std::optional<OrderItemAdjustmentRequest>> showOrderItemAdjustmentDialog(
    QPointer<QQuickItem> context, OrderItemAdjustmentDialogInput input)
{
    auto state = std::make_unique<OrderItemAdjustmentDialogState>(std::move(input));
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("features/cashier/presentation/OrderItemAdjustmentDialog.qml"));
    QCoro::Task<std::optional<QVariant>> dialog
        = PosDialogHost::open(context, url, std::move(state));
    const std::optional<QVariant> result = co_await std::move(dialog);
    // A dismissal gives an empty optional. The type check matters too, because QVariant::value
    // would turn a result of another type into a default-built request that looks like a real
    // choice.
    if (!result || !result->canConvert<OrderItemAdjustmentRequest>())
        co_return std::nullopt;
    co_return result->value<OrderItemAdjustmentRequest>();
}

QCoro::Task<> showOrderItemAdjustmentBlockedDialog(
    QPointer<QQuickItem> context, QString langCode, bool paymentUnderWay)
{
    // Both cases share the title and the close button; only the body tells the cashier which one
    // applies.
    const QString body = paymentUnderWay ? QStringLiteral("ticket.payment_under_way")
                                         : QStringLiteral("ticket.adjust_financial_block_body");
    const QVariantMap texts {
        { "title", posT(langCode, QStringLiteral("ticket.adjust_financial_block_title")) },
        { "body", posT(langCode, body) },
        { "closeLabel", posT(langCode, QStringLiteral("common.close")) }
    };
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("features/cashier/presentation/OrderItemAdjustmentBlockedDialog.qml"));
    QCoro::Task<std::optional<QVariant>> dialog
        = PosDialogHost::open(context, url, std::make_unique<PosDialogSession>(), texts);
    // The result is ignored, as there is nothing to choose; waiting only lets the caller go on
    // after the notice has closed.
    co_await std::move(dialog);
}

} // namespace quorvale
