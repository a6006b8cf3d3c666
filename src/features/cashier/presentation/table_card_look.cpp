#include "features/cashier/presentation/table_card_look.h"

#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_inline_text.h"

#include <QSet>

namespace quorvale {

namespace {

constexpr PosInlineText cardTexts[] = {
    {"Awaiting acceptance", "Awaiting acceptance", "Pendiente de aceptar", "等待接单"},
    {"Awaiting payment", "Awaiting payment", "Pendiente de pago", "等待付款"},
    {"Partially paid", "Partially paid", "Pago parcial", "部分结账"},
    {"Needs review", "Needs review", "Revisar", "需处理"},
    {"Opened · no items", "Opened · no items", "Abierta · sin platos", "已开台 · 暂无菜品"},
    {"Paid · waiting kitchen", "Paid · waiting kitchen", "Pagado · cocina pendiente",
     "已付款 · 等待出品"},
    {"Ready · clear table", "Ready · clear table", "Listo · limpiar mesa", "已出品 · 待清台"},
    {"Paid · can clear", "Paid · can clear", "Pagado · puede limpiar", "已结账 · 可清台"},
    {"Paid · dining", "Paid · dining", "Pagado · en mesa", "已付款 · 用餐中"},
    {"In use", "In use", "Ocupada", "用餐中"},
    {"Reserved", "Reserved", "Reservada", "已预订"},
    {"Needs clearing", "Needs clearing", "Por limpiar", "待清台"},
    {"Available", "Available", "Libre", "空闲"},
    {"order", "{n} order", "{n} pedido", "{n} 单"},
    {"orders", "{n} orders", "{n} pedidos", "{n} 单"},
    {"bill", "{n} bill", "{n} cuenta", "{n} 账单"},
    {"bills", "{n} bills", "{n} cuentas", "{n} 账单"},
    {"awaiting", "{n} awaiting acceptance", "{n} por aceptar", "{n} 单待接单"},
    {"age", " · {m} min", " · {m} min", " · {m}分钟"},
    {"guests", "{g}/{c} guests", "{g}/{c} personas", "{g}/{c} 人"},
    {"justOpened", "Just opened", "Recién abierta", "刚开台"},
    {"minutes", "{m} min", "{m} min", "{m}分"},
    {"hours", "{h} h", "{h} h", "{h}小时"},
    {"hoursMinutes", "{h} h {m} min", "{h} h {m} min", "{h}小时{m}分"},
    {"Paid", "Paid", "Pagado", "已付"},
    {"Partially paid order", "Partially paid", "Pago parcial", "部分付款"},
    {"Refunded", "Refunded", "Reembolsado", "已退款"},
    {"Partially refunded", "Partially refunded", "Reembolso parcial", "部分退款"},
    {"Unpaid", "Unpaid", "Pendiente de pago", "未付"},
};

QString text(const char *key, const QString &langCode)
{
    return posInlineText(cardTexts, key, langCode);
}

QString withCount(const char *key, const QString &langCode, qint64 n)
{
    return text(key, langCode).replace(QStringLiteral("{n}"), QString::number(n));
}

// "1 order" but "2 orders": the singular text for exactly one.
QString counted(const char *one, const char *many, const QString &langCode, qint64 n)
{
    return withCount(n == 1 ? one : many, langCode, n);
}

// Whole minutes from `from` to `now`, in UTC.
qint64 minutesSince(const QDateTime &from, const QDateTime &now)
{
    return from.toUTC().secsTo(now.toUTC()) / 60;
}

} // namespace

TableStatus tableStatus(const DiningTable &table)
{
    const QString &state = table.operationalState;
    const QString label = table.statusLabel.trimmed();
    if (state == u"waiting_acceptance")
        return {"Awaiting acceptance", TableStatusLook::awaitingAcceptance};
    if (state == u"waiting_payment")
        return {"Awaiting payment", TableStatusLook::awaitingPayment};
    if (state == u"partially_paid")
        return {"Partially paid", TableStatusLook::partiallyPaid};
    if (table.hasUnresolvedTableRecords() || label == u"需处理")
        return {"Needs review", TableStatusLook::needsReview};
    if (table.isEmptyOpenSession() || label == u"已开台 · 暂无菜品")
        return {"Opened · no items", TableStatusLook::openedNoItems};
    if (state == u"awaiting_output" || label == u"已付款 · 等待出品")
        return {"Paid · waiting kitchen", TableStatusLook::waitingKitchen};
    if (state == u"ready_to_close" || label == u"已出品 · 待清台")
        return {"Ready · clear table", TableStatusLook::readyToClear};
    if (label == u"已结账 · 可清台")
        return {"Paid · can clear", TableStatusLook::readyToClear};
    if (label == u"已付款 · 用餐中")
        return {"Paid · dining", TableStatusLook::inUse};
    if (table.occupied || label == u"用餐中")
        return {"In use", TableStatusLook::inUse};
    if (label == u"已预订")
        return {"Reserved", TableStatusLook::reserved};
    if (label == u"待清台")
        return {"Needs clearing", TableStatusLook::needsClearing};
    return {"Available", TableStatusLook::available};
}

QString tableStatusText(const QString &langCode, const DiningTable &table)
{
    return text(tableStatus(table).en, langCode);
}

TableStatusVisual tableStatusVisual(TableStatusLook look)
{
    switch (look) {
    case TableStatusLook::awaitingAcceptance:
        return {QColor(0xDC2626), QColor(0xFFF7ED), QColor(0xF97316), QColor(0x991B1B),
                QStringLiteral("notifications_active")};
    case TableStatusLook::awaitingPayment:
        return {QColor(0x2563EB), QColor(0xEFF6FF), QColor(0x60A5FA), QColor(0x1D4ED8),
                QStringLiteral("payments")};
    case TableStatusLook::partiallyPaid:
        return {QColor(0xD97706), QColor(0xFFF8E8), QColor(0xF2B94B), QColor(0x92400E),
                QStringLiteral("account_balance_wallet")};
    case TableStatusLook::needsReview:
        return {QColor(0xD97706), QColor(0xFFF7E6), QColor(0xFBBF24), QColor(0x92400E),
                QStringLiteral("warning")};
    case TableStatusLook::openedNoItems:
        return {QColor(0x475569), QColor(0xF8FAFC), QColor(0xCBD5E1), QColor(0x334155),
                QStringLiteral("event_seat")};
    case TableStatusLook::waitingKitchen:
        return {QColor(0x7C3AED), QColor(0xF5F3FF), QColor(0xC4B5FD), QColor(0x5B21B6),
                QStringLiteral("soup_kitchen")};
    case TableStatusLook::readyToClear:
        return {QColor(0x2563EB), QColor(0xEFF6FF), QColor(0x93C5FD), QColor(0x1D4ED8),
                QStringLiteral("task_alt")};
    case TableStatusLook::inUse:
        return {QColor(0xD92D20), QColor(0xFFF1F0), QColor(0xF97066), QColor(0x912018),
                QStringLiteral("restaurant")};
    case TableStatusLook::reserved:
        return {QColor(0xD97706), QColor(0xFFF7E6), QColor(0xFBBF24), QColor(0x92400E),
                QStringLiteral("event_available")};
    case TableStatusLook::needsClearing:
        return {QColor(0x64748B), QColor(0xF8FAFC), QColor(0xCBD5E1), QColor(0x334155),
                QStringLiteral("cleaning_services")};
    case TableStatusLook::available:
        break;
    }
    return {QColor(0x16A34A), QColor(0xECFDF3), QColor(0x86EFAC), QColor(0x166534),
            QStringLiteral("check_circle")};
}

QString guestCapacityLabel(const QString &langCode, const DiningTable &table)
{
    if (table.capacity < 1 && table.guestCount < 1)
        return {};
    return text("guests", langCode)
        .replace(QStringLiteral("{g}"), QString::number(table.guestCount))
        .replace(QStringLiteral("{c}"),
                 table.capacity < 1 ? QStringLiteral("-") : QString::number(table.capacity));
}

bool guestCapacityExceeded(const DiningTable &table)
{
    return table.capacity >= 1 && table.guestCount > table.capacity;
}

QString formatTableDuration(const QString &langCode, const QDateTime &openedAt,
                            const QDateTime &now)
{
    const qint64 m = minutesSince(openedAt, now);
    const qint64 h = m / 60;
    if (m < 1)
        return text("justOpened", langCode);
    if (h < 1)
        return text("minutes", langCode).replace(QStringLiteral("{m}"), QString::number(m));
    if (m == 60 * h)
        return text("hours", langCode).replace(QStringLiteral("{h}"), QString::number(h));
    return text("hoursMinutes", langCode)
        .replace(QStringLiteral("{h}"), QString::number(h))
        .replace(QStringLiteral("{m}"), QString::number(m - 60 * h));
}

QString pendingAgeSuffix(const QString &langCode, const std::optional<QDateTime> &oldestPendingAt,
                         const QDateTime &now)
{
    if (!oldestPendingAt)
        return {};
    const qint64 m = minutesSince(*oldestPendingAt, now);
    if (m <= 0)
        return {};
    return text("age", langCode).replace(QStringLiteral("{m}"), QString::number(m));
}

bool tableStateShowsDue(const QString &operationalState)
{
    return operationalState == u"in_service" || operationalState == u"partially_paid" ||
        operationalState == u"waiting_payment";
}

TableCardFacts tableCardFacts(const QString &langCode, const DiningTable &table,
                              const QDateTime &now)
{
    TableCardFacts facts;
    const TableStatus status = tableStatus(table);
    facts.statusText = text(status.en, langCode);
    facts.look = status.look;
    facts.pulsing = table.isWaitingAcceptance();

    const QString guests = guestCapacityLabel(langCode, table);
    const TableMetaChip guestChip{QStringLiteral("people"), guests,
                                  guestCapacityExceeded(table)};
    if (!table.occupied) {
        if (!guests.isEmpty())
            facts.chips.append(guestChip);
    } else {
        if (table.openedAt)
            facts.chips.append({QStringLiteral("schedule"),
                                formatTableDuration(langCode, *table.openedAt, now), false});
        if (!guests.isEmpty())
            facts.chips.append(guestChip);
        if (table.openOrderCount > 0)
            facts.chips.append({QStringLiteral("receipt_long"),
                                counted("order", "orders", langCode, table.openOrderCount), false});
        if (table.openBillCount > 0)
            facts.chips.append({QStringLiteral("receipt"),
                                counted("bill", "bills", langCode, table.openBillCount), false});
        if (table.pendingAcceptanceCount > 0)
            facts.chips.append(
                {QStringLiteral("notifications_active"),
                 withCount("awaiting", langCode, table.pendingAcceptanceCount) +
                     pendingAgeSuffix(langCode, table.oldestPendingAt, now),
                 true});
        if (!table.orderSummaries.isEmpty())
            facts.orderLine = table.orderSummaries.constFirst().label;
        else if (table.openOrderCount >= 1)
            facts.orderLine = counted("order", "orders", langCode, table.openOrderCount);
    }

    if (table.billingSummary && table.billingSummary->dueMinor >= 1 &&
        tableStateShowsDue(table.operationalState)) {
        facts.dueLabel = posT(langCode, QStringLiteral("ticket.due"));
        facts.dueText =
            formatMoneyMinor(table.billingSummary->dueMinor, table.billingSummary->currency);
    } else if (facts.orderLine.isEmpty()) {
        facts.footerStatusText = facts.statusText;
    }
    return facts;
}

QString tableAreaPaymentStatusLabel(const QString &langCode, const QString &paymentStatus)
{
    if (paymentStatus == u"paid")
        return text("Paid", langCode);
    if (paymentStatus == u"partial" || paymentStatus == u"partially_paid")
        return text("Partially paid order", langCode);
    if (paymentStatus == u"refunded")
        return text("Refunded", langCode);
    if (paymentStatus == u"partially_refunded")
        return text("Partially refunded", langCode);
    return text("Unpaid", langCode);
}

QStringList tableAreaChips(const QList<DiningTable> &tables)
{
    QStringList chips{tableAreaAll};
    QSet<QString> seen;
    for (const DiningTable &table : tables) {
        if (seen.contains(table.areaName))
            continue;
        seen.insert(table.areaName);
        chips.append(table.areaName);
    }
    return chips;
}

} // namespace quorvale
