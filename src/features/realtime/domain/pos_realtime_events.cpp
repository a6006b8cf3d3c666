/*
 * Turns realtime events into the notices staff see, and sorts event types into groups that tell
 * callers what to refresh or treat as resolved. noticeFromEvent() drops types that have no notice,
 * copies the envelope's common fields, then branches by type: transfer proofs and new orders go to
 * helpers, while waiter calls, added items and submitted batches are built in place. Payload
 * fields are mostly read through firstInt() and firstString(), which accept several key spellings,
 * and fill() puts names and numbers into the message templates.
 */
#include "features/realtime/domain/pos_realtime_events.h"

#include "core/json_readers.h"
#include "features/cashier/data/pos_display_order_label.h"
#include "features/realtime/domain/pos_alert_sounds.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"

namespace quorvale {

namespace {

const QString kOrderCreated = QStringLiteral("order.created");
const QString kItemsAdded = QStringLiteral("order.items_added");
const QString kBatchSubmitted = QStringLiteral("order.item_batch.submitted");
const QString kWaiterCallCreated = QStringLiteral("waiter_call.created");
const QString kProofSubmitted = QStringLiteral("payment.manual_transfer.proof_submitted");

// Callers fill this with bare brace lists, so the field order matters: English, Spanish,
// Simplified, then Traditional Chinese. The literals must be UTF-8, as pick() decodes them that
// way.
struct Inline {
    const char *en;
    const char *es;
    const char *zhCN;
    const char *zhTW;
};

QString pick(const QString &language, const Inline &text)
{
    return PosRealtimeEvents::noticeText(language, QString::fromUtf8(text.en),
                                         QString::fromUtf8(text.es),
                                         QString::fromUtf8(text.zhCN),
                                         QString::fromUtf8(text.zhTW));
}

// Empty parts are skipped so that no separator is left dangling: "A3", an empty label and "Added
// items" give "A3 · Added items".
QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            kept.append(part);
    }
    return kept.join(QStringLiteral(" · "));
}

PosRealtimeNotice baseNotice(const PosRealtimeEnvelope &event, const QDateTime &now)
{
    PosRealtimeNotice notice;
    notice.eventId = event.eventId;
    notice.eventType = event.eventType;
    notice.priority = event.priority;
    // An event without a usable time is stamped with the caller's now, so the notice has a valid
    // time whenever now is valid.
    notice.createdAt = event.createdAt.isValid() ? event.createdAt : now;
    notice.payload = event.payload;
    return notice;
}

// Expects the table, label, order status, payment status and acceptance mode to be set already; it
// adds the title, the message and the persistent flag.
PosRealtimeNotice orderCreatedNotice(PosRealtimeNotice notice, const QString &language,
                                     const QHash<QString, QString> &values)
{
    const bool hasTable = !notice.tableName.isEmpty();
    const bool submitted = notice.orderStatus == QLatin1String("submitted");
    // All three conditions must hold: still submitted, auto_paid, and not fully paid. A submitted
    // auto_paid order whose payment status is "paid" or empty gets the ordinary acceptance text
    // instead.
    const bool paymentGated = submitted && notice.acceptanceMode == QLatin1String("auto_paid")
        && (notice.paymentStatus == QLatin1String("unpaid")
            || notice.paymentStatus == QLatin1String("partial")
            || notice.paymentStatus == QLatin1String("partially_paid"));
    QString message;
    if (paymentGated) {
        notice.title = posT(language, QStringLiteral("payment_gate.notice_title"));
        const QString key = hasTable ? QStringLiteral("payment_gate.notice_table_message")
                                     : QStringLiteral("payment_gate.notice_message");
        // The label goes in under the name "order" here, while the shared values map calls it
        // "label"; passing values would leave an {order} placeholder unfilled.
        message = PosRealtimeEvents::fill(
            posT(language, key), {{QStringLiteral("table"), notice.tableName},
                                  {QStringLiteral("order"), notice.orderLabel}});
    } else if (submitted) {
        notice.title = pick(language, {"Order needs acceptance", "Pedido pendiente",
                                       "新订单待接单", "新訂單待接單"});
        // Table "A3" and label "12" read "A3 order 12 is waiting for acceptance" in English.
        message = PosRealtimeEvents::fill(
            hasTable ? pick(language, {"{table} order {label} is waiting for acceptance",
                                       "{table} pedido {label} espera aceptación",
                                       "{table} 新订单 {label} 等待接单",
                                       "{table} 新訂單 {label} 等待接單"})
                     : pick(language, {"Order {label} is waiting for acceptance",
                                       "El pedido {label} espera aceptación",
                                       "新订单 {label} 等待接单", "新訂單 {label} 等待接單"}),
            values);
    } else {
        notice.title = pick(language, {"New order", "Nuevo pedido", "新订单", "新訂單"});
        message = PosRealtimeEvents::fill(
            hasTable ? pick(language, {"{table} received new order {label}",
                                       "{table} recibió nuevo pedido {label}",
                                       "{table} 收到新订单 {label}", "{table} 收到新訂單 {label}"})
                     : pick(language, {"New order {label}", "Nuevo pedido {label}",
                                       "收到新订单 {label}", "收到新訂單 {label}"}),
            values);
    }
    // An empty label leaves a space at the end of texts such as "New order {label}", which is cut
    // here.
    notice.message = message.trimmed();
    // Payment-gated orders are submitted too, so they are also marked persistent; an order with
    // any other status is not.
    notice.persistent = submitted;
    return notice;
}

// Reads its own table name, label and order id from the payload, because noticeFromEvent() calls
// it before those fields are set.
PosRealtimeNotice manualTransferNotice(PosRealtimeNotice notice, const QJsonObject &payload,
                                       const QString &language)
{
    using E = PosRealtimeEvents;
    notice.manualTransferRequestId = E::firstInt(payload, {"id", "request_id"});
    notice.orderId = E::firstInt(payload, {"order_id", "orderId"});
    const QString status = E::firstString(payload, {"status"});
    // Taken as given, unlike orderLabel(), which passes over legacy numeric labels and falls back
    // to order_no.
    notice.orderLabel = E::firstString(payload, {"display_number", "display_number_text"});
    notice.tableName = E::firstString(payload, {"table_name"});
    notice.transferReference = E::firstString(payload, {"transfer_reference"});
    notice.totalMinor = E::firstInt(payload, {"amount_minor"});
    notice.currency = E::firstString(payload, {"currency"});
    // Table "A3" and label "12" give "A3 · 12". When both are empty the message switches to a text
    // without a placeholder, so it does not begin with a gap.
    const QString context = joined({notice.tableName, notice.orderLabel});
    notice.message = context.isEmpty()
        ? pick(language, {"A customer uploaded transfer proof. Verify the bank receipt before "
                          "acting.",
                          "Un cliente subió el comprobante. Verifica el ingreso bancario antes "
                          "de actuar.",
                          "顾客已上传转账凭证，请核对银行实际到账后处理",
                          "顧客已上傳轉帳憑證，請核對銀行實際到帳後處理"})
        : E::fill(pick(language, {"{context} uploaded transfer proof. Verify the bank receipt.",
                                  "{context} subió el comprobante. Verifica el ingreso bancario.",
                                  "{context} 已上传转账凭证，请核对银行实际到账",
                                  "{context} 已上傳轉帳憑證，請核對銀行實際到帳"}),
                  {{QStringLiteral("context"), context}});
    // Only the title depends on the status. Anything other than "reviewing", a missing status
    // included, reads as still needing review.
    notice.title = status == QLatin1String("reviewing")
        ? pick(language, {"Transfer payment under review", "Transferencia en revisión",
                          "转账付款审核中", "轉帳付款審核中"})
        : pick(language, {"Transfer payment needs review", "Transferencia pendiente de revisión",
                          "转账付款待审核", "轉帳付款待審核"});
    notice.persistent = true;
    return notice;
}

} // namespace

// Gate for noticeFromEvent(). A type added here also needs a branch there, or it falls through to
// the last case and is presented as a submitted batch.
bool PosRealtimeEvents::isNoticeEvent(const QString &type)
{
    return type == kOrderCreated || type == kItemsAdded || type == kBatchSubmitted
        || type == kWaiterCallCreated || type == kProofSubmitted;
}

bool PosRealtimeEvents::isOrderAcceptanceResolutionEvent(const QString &type)
{
    return type == QLatin1String("order.accepted") || type == QLatin1String("order.rejected")
        || type == QLatin1String("order.cancelled") || type == QLatin1String("order.completed");
}

bool PosRealtimeEvents::isItemBatchResolutionEvent(const QString &type)
{
    return type == QLatin1String("order.item_batch.accepted")
        || type == QLatin1String("order.item_batch.rejected")
        || type == QLatin1String("order.item_batch.cancelled");
}

// The "payment.manual_transfer.reviewing" type is not a resolution; isOperationalRefreshEvent()
// lists it separately.
bool PosRealtimeEvents::isManualTransferResolutionEvent(const QString &type)
{
    return type == QLatin1String("payment.manual_transfer.confirmed")
        || type == QLatin1String("payment.manual_transfer.rejected")
        || type == QLatin1String("payment.manual_transfer.cancelled")
        || type == QLatin1String("payment.manual_transfer.expired");
}

bool PosRealtimeEvents::shouldRefreshTables(const QString &type)
{
    return type == kOrderCreated || isOrderAcceptanceResolutionEvent(type) || type == kItemsAdded
        || type == QLatin1String("order.items_adjusted") || type == kBatchSubmitted
        || isItemBatchResolutionEvent(type);
}

// A superset of shouldRefreshTables(): waiter calls, transfer events and print tasks count here
// but not there, so "waiter_call.acked" gives true here and false for tables.
bool PosRealtimeEvents::isOperationalRefreshEvent(const QString &type)
{
    return shouldRefreshTables(type) || type == kWaiterCallCreated
        || type == QLatin1String("waiter_call.acked")
        || type == QLatin1String("waiter_call.resolved") || type == kProofSubmitted
        || type == QLatin1String("payment.manual_transfer.reviewing")
        || isManualTransferResolutionEvent(type) || type == QLatin1String("print.task.created");
}

// Tries the keys in the order given and returns the first value that reads as an integer. A result
// of 0 means either a real zero or that no key matched, so callers treat 0 as "not given" where
// that matters.
qint64 PosRealtimeEvents::firstInt(const QJsonObject &payload,
                                   std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        if (const auto value = json::intValue(payload.value(QLatin1String(key))))
            return *value;
    }
    return 0;
}

// A key for which stringValue() yields nothing is passed over, which lets a second spelling such
// as "batchNo" stand in for "batch_no". An empty result can mean that no key matched.
QString PosRealtimeEvents::firstString(const QJsonObject &payload,
                                       std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        if (const auto value = json::stringValue(payload.value(QLatin1String(key))))
            return *value;
    }
    return {};
}

// The display text is used unless it is empty or a legacy numeric label; then order_no takes its
// place, and that may be empty as well.
QString PosRealtimeEvents::orderLabel(const QJsonObject &payload)
{
    const QString display = firstString(payload, {"display_number_text"});
    if (!display.isEmpty() && !posIsLegacyNumericOrderLabel(display))
        return display;
    return firstString(payload, {"order_no"});
}

// Normalizes the language itself, so callers can pass the terminal's language tag as they have it.
QString PosRealtimeEvents::noticeText(const QString &language, const QString &english,
                                      const QString &spanish, const QString &simplified,
                                      const QString &traditional)
{
    return posAdhocTextForLang(normalizePOSLocale(language), english, spanish, simplified,
                               traditional);
}

// Replaces known {name} placeholders in a single pass over the template. Inserted values are not
// scanned again, so a table named "{label}" is shown literally. With table set to "A3", "{table}
// added items" becomes "A3 added items".
QString PosRealtimeEvents::fill(const QString &text, const QHash<QString, QString> &values)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), i);
        if (open < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        // Without a closing brace no further placeholder can follow, so the rest is copied from i,
        // the open brace included.
        if (close < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, open - i);
        const QString name = text.mid(open + 1, close - open - 1);
        const auto value = values.constFind(name);
        if (value == values.constEnd()) {
            // Not ours: keep the brace and look again just after it.
            out += QLatin1Char('{');
            // Resuming here rather than after the closing brace finds a known name behind a stray
            // brace: "{x {table}" first reads the name "x {table", then matches {table} and gives
            // "{x A3".
            i = open + 1;
            continue;
        }
        out += *value;
        i = close + 1;
    }
    return out;
}

std::optional<PosRealtimeNotice> PosRealtimeEvents::noticeFromEvent(
    const PosRealtimeEnvelope &event, const QString &language, const QDateTime &now)
{
    const QString &type = event.eventType;
    if (!isNoticeEvent(type))
        return std::nullopt;
    const QJsonObject &payload = event.payload;
    PosRealtimeNotice notice = baseNotice(event, now);
    // Leaves before the common fields are read, since transfer payloads use different keys for the
    // label and the amount.
    if (type == kProofSubmitted)
        return manualTransferNotice(std::move(notice), payload, language);

    const QJsonValue table = payload.value(QLatin1String("table_name"));
    // Only a JSON string counts. A number or null gives an empty name, and the messages below then
    // use their wording without a table.
    notice.tableName = table.isString() ? table.toString() : QString();
    notice.orderLabel = orderLabel(payload);
    // Holds its own copies of both strings, so it stays usable when notice is moved into
    // orderCreatedNotice().
    const QHash<QString, QString> values{{QStringLiteral("table"), notice.tableName},
                                         {QStringLiteral("label"), notice.orderLabel}};

    if (type == kWaiterCallCreated) {
        const QJsonValue callId = payload.value(QLatin1String("waiter_call_id"));
        // Only a number names a call; anything else leaves the notice without one.
        notice.waiterCallId = callId.isDouble() ? json::intValue(callId).value_or(0) : 0;
        const QString option = posWaiterCallOptionText(payload, language);
        // Table "A3" and an option text "Water" give "A3 Water"; without a table the option stands
        // alone.
        notice.message = notice.tableName.isEmpty() ? option : notice.tableName + u' ' + option;
        notice.title = posT(language, QStringLiteral("realtime.waiter_call.title"));
        notice.persistent = true;
        return notice;
    }

    // From here on the event concerns an order, and these fields are shared by added items, new
    // orders and submitted batches.
    notice.orderId = firstInt(payload, {"order_id", "orderId"});
    notice.orderStatus = firstString(payload, {"status"});
    notice.paymentStatus = firstString(payload, {"payment_status", "paymentStatus"});
    notice.totalMinor = firstInt(payload, {"total_minor", "totalMinor"});
    notice.currency = firstString(payload, {"currency"});

    if (type == kItemsAdded) {
        notice.title = pick(language, {"Items added", "Añadidos", "收到加菜", "收到加菜"});
        notice.message = notice.tableName.isEmpty()
            ? pick(language, {"Items were added", "Se añadieron platos", "收到加菜", "收到加菜"})
            : fill(pick(language, {"{table} added items", "{table} añadió platos",
                                   "{table} 收到加菜", "{table} 收到加菜"}),
                   values);
        // Returns without touching the persistent flag or the batch fields, which keep their
        // defaults.
        return notice;
    }

    notice.acceptanceMode = firstString(payload, {"acceptance_mode", "acceptanceMode"});
    // acceptanceMode has to be read before this call, because the helper decides from it whether
    // the order waits for payment.
    if (type == kOrderCreated)
        return orderCreatedNotice(std::move(notice), language, values);

    // An addition awaiting approval.
    notice.batchNo = firstString(payload, {"batch_no", "batchNo"});
    notice.batchSequence = firstInt(payload, {"batch_sequence", "batchSequence"});
    notice.batchStatus = firstString(payload, {"batch_status", "batchStatus"});
    // The event type itself announces a submission, so a payload without a batch status is taken
    // as submitted.
    if (notice.batchStatus.isEmpty())
        notice.batchStatus = QStringLiteral("submitted");
    notice.itemCount = firstInt(payload, {"item_count", "itemCount"});
    notice.batchTotalMinor = firstInt(payload, {"batch_total_minor", "batchTotalMinor"});
    // Sequence 2 gives "Add-on batch 2" in English. Anything below 1, including the 0 that
    // firstInt() returns for a missing number, gives the unnumbered text.
    const QString batchText = notice.batchSequence >= 1
        ? fill(pick(language, {"Add-on batch {n}", "Adición {n}", "第 {n} 次加菜", "第 {n} 次加菜"}),
               {{QStringLiteral("n"), QString::number(notice.batchSequence)}})
        : pick(language, {"Added items", "Platos añadidos", "加菜", "加菜"});
    notice.title = pick(language, {"Added items need approval", "Adición pendiente",
                                   "加菜待确认", "加菜待確認"});
    // Table "A3", label "12" and sequence 2 give "A3 · 12 · Add-on batch 2"; batchText is not
    // empty, so the message has content even without a table or label.
    notice.message = joined({notice.tableName, notice.orderLabel, batchText});
    notice.persistent = true;
    return notice;
}

} // namespace quorvale
