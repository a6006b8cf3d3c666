/*
 * Turns the page state into the texts, maps and lists the page displays. The methods are const and
 * compute their result at each call from m_state and, for the list, from the row model. The
 * selected order comes from its list row and the detail from selectedDetail(), which can be
 * missing while the row is there, so the panel's methods test for both. The amount methods share
 * isRefunded and stillOwes, which keeps label, amount and note on the same case. Buttons and
 * pickup card follow m_state.offer(), which the actions check again when pressed.
 */
#include "features/orders/presentation/orders_page_state.h"

#include "features/orders/presentation/order_detail_view.h"
#include "features/orders/presentation/order_labels.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"

// What the page shows: its texts, its chips and counters, and the selected order's detail panel.

namespace quorvale {

namespace {

// A refunded order owes nothing: its panel shows what was given back.
bool isRefunded(const OrderSummary &order)
{
    // Only this one status counts; an order with a partial refund under another status is handled
    // through its money record.
    return order.paymentStatus == QLatin1String("refunded");
}

// The record of a partly paid order says what it still owes: that is what staff must collect.
bool stillOwes(const OrderDetailData *detail)
{
    // Both amounts must be positive: 400 owed with 600 collected is true, 1000 owed with nothing
    // collected is false, as that order is simply unpaid. A missing detail or money record gives
    // false.
    return detail && detail->money && detail->money->owedMinor > 0
        && detail->money->collectedMinor > 0;
}

} // namespace

// ---- Texts ----------------------------------------------------------------------------------

QString OrdersPageState::title() const
{
    return posT(m_langCode, QStringLiteral("nav.orders"));
}

QString OrdersPageState::refreshTooltip() const
{
    return posT(m_langCode, QStringLiteral("common.refresh"));
}

QString OrdersPageState::retryLabel() const
{
    return posT(m_langCode, QStringLiteral("common.retry"));
}

QString OrdersPageState::subtitle() const
{
    return hasThirdPartyPlatformOrders(m_state.orders)
        ? text(OrdersText::subtitleWithPlatforms)
        : text(OrdersText::subtitle);
}

QVariantList OrdersPageState::buildFilters() const
{
    QStringList values { QStringLiteral("all"), QStringLiteral("dine_in"),
        QStringLiteral("delivery"), QStringLiteral("takeaway") };
    // The chip depends on the loaded rows; loadOrders moves the filter back to "all" when the last
    // such order leaves them.
    if (hasThirdPartyPlatformOrders(m_state.orders))
        values.append(QStringLiteral("platform"));
    QVariantList chips;
    for (const QString &value : std::as_const(values)) {
        chips.append(QVariantMap { { QStringLiteral("value"), value },
            { QStringLiteral("label"), filterLabel(m_langCode, value) },
            { QStringLiteral("selected"), value == m_state.typeFilter } });
    }
    return chips;
}

QVariantList OrdersPageState::buildMetrics() const
{
    // Counts all loaded rows, whatever filter is chosen, so the counters do not move when a chip
    // is pressed.
    const OrderCounters counters = countOrders(m_state.orders);
    auto metric = [](const QString &label, int value, const char *icon) {
        return QVariantMap { { QStringLiteral("label"), label },
            { QStringLiteral("value"), QString::number(value) },
            { QStringLiteral("icon"), QString::fromLatin1(icon) } };
    };
    return {
        metric(text(OrdersText::metricPending), counters.pending, "pending_actions"),
        metric(text(OrdersText::metricPreparing), counters.preparing, "soup_kitchen"),
        metric(text(OrdersText::metricUnpaid), counters.unpaid, "payments"),
        metric(text(OrdersText::metricLoaded), counters.loaded, "receipt_long"),
    };
}

QString OrdersPageState::listView() const
{
    // The rows on screen win over an error: a failed reload leaves the previous rows.
    const bool noRows = m_rows->rowCount() == 0;
    // Progress takes the list's place only while there is nothing to show; a reload leaves the
    // rows visible. It is tested before the error, and the error before the empty view.
    if (m_state.loading && noRows)
        return QStringLiteral("progress");
    if (!m_state.listError.isEmpty() && noRows)
        return QStringLiteral("error");
    return noRows ? QStringLiteral("empty") : QStringLiteral("rows");
}

QString OrdersPageState::selectedLabel() const
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
    return order ? order->label : QString();
}

QString OrdersPageState::selectedSubtitle() const
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
    return order ? typeLabel(m_langCode, *order) + QStringLiteral(" / ") + order->context
                 : QString();
}

// ---- The detail panel -----------------------------------------------------------------------

QString OrdersPageState::detailBody() const
{
    if (!m_state.selectedOrder())
        return QStringLiteral("none");
    const OrderDetailData *own = m_state.selectedDetail();
    // A detail that already belongs to the selected order stays visible while it is read again;
    // progress is for an order without one.
    if (m_state.detailLoading && !own)
        return QStringLiteral("progress");
    // An error takes the place of the lines, also of older ones.
    if (!m_state.detailError.isEmpty())
        return QStringLiteral("error");
    // "empty" stands for a detail without lines and also for a detail that has not been loaded.
    return own && !own->lines.isEmpty() ? QStringLiteral("sections") : QStringLiteral("empty");
}

QString OrdersPageState::noteText() const
{
    const OrderDetailData *own = m_state.selectedDetail();
    if (!own || own->customerNote.isEmpty())
        return QString();
    return text(OrdersText::orderNote) + QStringLiteral(": ")
        + own->customerNote;
}

QList<BatchSectionView> OrdersPageState::sectionViews() const
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
    const OrderDetailData *own = m_state.selectedDetail();
    if (!order || !own)
        return {};
    // The currency is taken from the list row and the lines from the detail, so both must be
    // there. The batch being decided and the offer are passed along for the sections' decision
    // controls.
    return orderDetailSections(*own, order->currency, m_state.decidingBatchNo,
        m_state.offer().decideBatches, m_langCode);
}

QVariantList OrdersPageState::buildSections() const
{
    QVariantList out;
    // The temporary list returned by sectionViews() lives until the loop ends, so the reference to
    // each section stays valid.
    for (const BatchSectionView &section : sectionViews())
        out.append(toVariant(section));
    return out;
}

QString OrdersPageState::amountLabel() const
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
    if (!order)
        return QString();
    // The special cases come first. A refunded order owes nothing; a partly paid one reads as due
    // even if canRefund() is true; only then does canRefund() decide between paid and due.
    if (isRefunded(*order))
        return posT(m_langCode, QStringLiteral("refund.order_refunded_total"));
    if (stillOwes(m_state.selectedDetail()))
        return text(OrdersText::due);
    return order->canRefund() ? text(OrdersText::paid) : text(OrdersText::due);
}

QString OrdersPageState::amountText() const
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
    if (!order)
        return QString();
    // The row's total is the fallback. It stands when there is no detail, no money record, or no
    // positive amount of the kind looked for below.
    qint64 amount = order->totalMinor;
    const OrderDetailData *own = m_state.selectedDetail();
    // Until the detail lists the payments, a fully refunded order gave back its total.
    if (isRefunded(*order)) {
        // Tests whether a value is present, not whether it is positive: a recorded 0 is shown as
        // 0, and only a missing value falls back to the total.
        if (own && own->refundedMinor)
            amount = *own->refundedMinor;
    } else if (own && own->money) {
        // What the record says is still owed, or what was taken of an order that owes nothing.
        const bool due = stillOwes(own) || !order->canRefund();
        // due follows the same tests as amountLabel, so figure and label agree. With 400 owed and
        // 600 collected it shows 400 as due; with nothing owed, 1000 collected and canRefund()
        // true it shows 1000 as paid.
        if (due && own->money->owedMinor > 0)
            amount = own->money->owedMinor;
        else if (!due && own->money->collectedMinor > 0)
            amount = own->money->collectedMinor;
    }
    return formatMoneyMinor(amount, order->currency);
}

QString OrdersPageState::amountNote() const
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
    const OrderDetailData *own = m_state.selectedDetail();
    // A refunded order gets no note, because amountText already shows what was given back.
    if (!order || isRefunded(*order) || !own || !own->money)
        return QString();
    QStringList parts;
    // Added only when the main figure is the amount owed. For an order that owes nothing the
    // collected sum is already the main figure and would appear twice.
    if (stillOwes(own) && own->money->collectedMinor > 0)
        parts.append(text(OrdersText::paid) + QLatin1Char(' ')
            + formatMoneyMinor(own->money->collectedMinor, order->currency));
    // Covers a partial refund, where the order's payment status is not "refunded".
    if (own->money->refundedMinor > 0)
        parts.append(text(OrdersText::refunded) + QLatin1Char(' ')
            + formatMoneyMinor(own->money->refundedMinor, order->currency));
    return parts.join(QStringLiteral(" · "));
}

QString OrdersPageState::discountText() const
{
    const std::optional<OrderSummary> order = m_state.selectedOrder();
    const OrderDetailData *own = m_state.selectedDetail();
    // Without a positive recorded total there is nothing to compare the lines with, and their
    // whole sum would pass for a discount.
    if (!order || !own || !own->money || own->money->totalMinor <= 0)
        return QString();
    qint64 lines = 0;
    for (const OrderLine &line : own->lines) {
        // Lines with a gone status are left out; counted in, their price would show up as a
        // discount.
        if (!isGoneLineStatus(line.status))
            lines += line.totalMinor;
    }
    // The lines include a round still waiting for the restaurant; the record's total does not.
    const qint64 discount = lines - own->money->totalMinor - own->money->waitingMinor;
    // With lines of 1200, a recorded total of 900 and 200 waiting, the discount is 1200 - 900 -
    // 200 = 100. Zero or a negative result shows nothing.
    return discount > 0 ? QStringLiteral("-") + formatMoneyMinor(discount, order->currency)
                        : QString();
}

QString OrdersPageState::discountLabel() const
{
    return posT(m_langCode, QStringLiteral("ticket.discount"));
}

QVariantMap OrdersPageState::buildPickupCard() const
{
    const OrderDetailData *own = m_state.selectedDetail();
    const TakeawayFulfillmentStage stage
        = own ? own->fulfillment.stage : TakeawayFulfillmentStage::notApplicable;
    const OrderActionOffer offer = m_state.offer();
    // All six keys are set here, whatever the stage, so the view finds each of them even when no
    // branch below applies; the stage then stays empty.
    QVariantMap card { { QStringLiteral("stage"), QString() }, { QStringLiteral("title"), QString() },
        { QStringLiteral("text"), QString() }, { QStringLiteral("buttonLabel"), QString() },
        { QStringLiteral("busy"), offer.pickupBusy },
        { QStringLiteral("canConfirm"), offer.confirmPickup } };
    // The stage picks the texts only. Whether the button can be used comes from the offer, through
    // canConfirm and busy.
    if (stage == TakeawayFulfillmentStage::readyForPickup) {
        card[QStringLiteral("stage")] = QStringLiteral("ready");
        card[QStringLiteral("title")] = text(OrdersText::readyForPickup);
        card[QStringLiteral("text")]
            = text(OrdersText::readyForPickupHint);
        card[QStringLiteral("buttonLabel")]
            = text(OrdersText::confirmPickupAndComplete);
    } else if (stage == TakeawayFulfillmentStage::waitingForKitchen) {
        // buttonLabel stays empty at this stage, as there is nothing to confirm yet.
        card[QStringLiteral("stage")] = QStringLiteral("waiting");
        card[QStringLiteral("title")]
            = text(OrdersText::waitingForKitchen);
        card[QStringLiteral("text")]
            = text(OrdersText::waitingForKitchenHint);
    }
    return card;
}

QVariantList OrdersPageState::buildActions() const
{
    const OrderActionOffer offer = m_state.offer();
    // The character arguments are read as Latin-1, so they must be plain literals such as the
    // kinds and icon names below; translated text goes through label.
    auto button = [](const char *kind, const QString &label, const char *icon, const char *variant) {
        return QVariantMap { { QStringLiteral("kind"), QLatin1String(kind) },
            { QStringLiteral("label"), label }, { QStringLiteral("icon"), QLatin1String(icon) },
            { QStringLiteral("variant"), QLatin1String(variant) } };
    };
    // The kinds must match the strings runAction compares, or a press would do nothing. The tests
    // are independent, so several buttons can appear together, in the order they are appended.
    QVariantList out;
    if (offer.reprint)
        out.append(button("reprint", text(OrdersText::reprintReceipt),
            "print", "outlined"));
    if (offer.cancelUnpaid)
        out.append(button("cancelUnpaid", posT(m_langCode, QStringLiteral("payment_gate.cancel_unpaid")),
            "cancel", "danger"));
    if (offer.refund)
        out.append(button("refund", text(OrdersText::refund), "", "outlined"));
    if (offer.split)
        out.append(button("split", posT(m_langCode, QStringLiteral("cashier.split_checkout")),
            "call_split", "outlined"));
    if (offer.settle)
        out.append(button("settle", posT(m_langCode, QStringLiteral("cashier.settlement")),
            "payments", "filled"));
    return out;
}

} // namespace quorvale
