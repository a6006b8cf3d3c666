/*
 * Reads the print state reported on an order and turns it into texts, colours and an icon for a
 * status chip and a print button. fromJson builds a summary, and the text and style functions are
 * switches over its state. The QML view keeps the raw JSON, the summary and a language, and works
 * out each text or colour when it is read, with one `changed` signal covering them all. The
 * coroutine stands apart from the view: it questions staff before a reprint only when the last
 * outcome is uncertain.
 */
#include "shared/printing/status/order_confirmation_print_status.h"

#include "core/json_readers.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_i18n_scope.h"
#include "shared/presentation/pos_confirm_dialog.h"

#include <QQuickItem>

namespace quorvale {

namespace {

QString memberText(const QJsonObject &object, const char *key)
{
    return json::text(object.value(QLatin1String(key)));
}

QString clockOf(const OrderConfirmationPrintSummary &summary)
{
    return summary.lastPrintedAt ? summary.lastPrintedAt->toString(QStringLiteral("HH:mm"))
                                 : QString();
}

// The language the views of `context` speak; the terminal's default without an engine.
QString viewLangCode(QQuickItem *context)
{
    // Each lookup can fail: an item may have no engine, and qmlTypeId gives -1 for an unregistered
    // type. These cases end in "es", which is also the view's initial language.
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    const int type = qmlTypeId("Quorvale.Pos", 1, 0, "PosI18n");
    auto *i18n = engine && type >= 0 ? engine->singletonInstance<PosI18nScope *>(type) : nullptr;
    return i18n ? i18n->langCode() : QStringLiteral("es");
}

} // namespace

// Anything that is not an object, and any state string not listed here, leaves the state at
// notRequested, so a print can still be requested.
OrderConfirmationPrintSummary OrderConfirmationPrintSummary::fromJson(const QJsonValue &value)
{
    OrderConfirmationPrintSummary summary;
    if (!value.isObject())
        return summary;
    const QJsonObject object = value.toObject();
    const QString state = memberText(object, "state");
    if (state == QLatin1String("pending"))
        summary.state = OrderConfirmationPrintState::pending;
    else if (state == QLatin1String("printed"))
        summary.state = OrderConfirmationPrintState::printed;
    else if (state == QLatin1String("attention_required"))
        summary.state = OrderConfirmationPrintState::attentionRequired;
    summary.attentionCode = memberText(object, "attention_code");
    // A missing or malformed time leaves lastPrintedAt empty. A valid one is converted because the
    // status text shows it as HH:mm: 10:05 UTC reads 12:05 on a terminal two hours ahead.
    const QDateTime printedAt =
        QDateTime::fromString(memberText(object, "last_printed_at"), Qt::ISODateWithMs);
    if (printedAt.isValid())
        summary.lastPrintedAt = printedAt.toLocalTime();
    return summary;
}

// fromJson stores the attention code whatever the state is, so the state is checked too;
// "uncertain" beside "printed" does not count.
bool OrderConfirmationPrintSummary::isUncertain() const
{
    return state == OrderConfirmationPrintState::attentionRequired
        && attentionCode == QLatin1String("uncertain");
}

QString orderConfirmationPrintStatusText(const QString &langCode,
                                         const OrderConfirmationPrintSummary &summary)
{
    // The four texts are told apart only by position: English, Spanish, Simplified Chinese,
    // Traditional Chinese.
    auto pick = [&](const char *en, const char *es, const char *zhCN, const char *zhTW) {
        return posAdhocTextForLang(langCode, QString::fromUtf8(en), QString::fromUtf8(es),
                                   QString::fromUtf8(zhCN), QString::fromUtf8(zhTW));
    };
    switch (summary.state) {
    case OrderConfirmationPrintState::notRequested:
        return pick("Not printed", "Sin imprimir", "未打印", "未列印");
    case OrderConfirmationPrintState::pending:
        return pick("Printing", "Imprimiendo", "打印中", "列印中");
    case OrderConfirmationPrintState::printed: {
        const QString printed = pick("Printed", "Impreso", "已打印", "已列印");
        // Gives for example "Printed 12:05" in English, or just "Printed" when no valid time came
        // with the state.
        return summary.lastPrintedAt ? printed + QLatin1Char(' ') + clockOf(summary) : printed;
    }
    case OrderConfirmationPrintState::attentionRequired:
        return summary.isUncertain()
            ? pick("Check printer", "Revisar impresora", "打印结果待确认", "列印結果待確認")
            : pick("Print failed", "Error de impresión", "打印失败", "列印失敗");
    }
    // Reached only by a value outside the enum; without a default label the compiler can warn when
    // a new state has no case.
    return {};
}

QString orderConfirmationPrintActionText(const QString &langCode,
                                         const OrderConfirmationPrintSummary &summary)
{
    auto pick = [&](const char *en, const char *es, const char *zhCN, const char *zhTW) {
        return posAdhocTextForLang(langCode, QString::fromUtf8(en), QString::fromUtf8(es),
                                   QString::fromUtf8(zhCN), QString::fromUtf8(zhTW));
    };
    switch (summary.state) {
    case OrderConfirmationPrintState::notRequested:
        // This text is looked up by key, while the other states carry theirs inline.
        return posT(langCode, QStringLiteral("payment_gate.print_confirmation"));
    case OrderConfirmationPrintState::pending:
        return pick("Printing…", "Imprimiendo…", "打印中…", "列印中…");
    case OrderConfirmationPrintState::printed:
        return pick("Reprint order confirmation", "Reimprimir confirmación", "再次打印点单确认单",
                    "再次列印點單確認單");
    case OrderConfirmationPrintState::attentionRequired:
        return summary.isUncertain()
            ? pick("Check and reprint", "Revisar y reimprimir", "检查后重新打印", "檢查後重新列印")
            : pick("Retry order confirmation", "Reintentar confirmación", "重新打印点单确认单",
                   "重新列印點單確認單");
    }
    return {};
}

OrderConfirmationReprintQuestion orderConfirmationReprintQuestion(const QString &langCode)
{
    auto pick = [&](const char *en, const char *es, const char *zhCN, const char *zhTW) {
        return posAdhocTextForLang(langCode, QString::fromUtf8(en), QString::fromUtf8(es),
                                   QString::fromUtf8(zhCN), QString::fromUtf8(zhTW));
    };
    // Filled by position in the struct's order: title, message, cancel, confirm. All four are
    // strings, so a swap would compile and put the wrong words on the buttons.
    return {
        pick("Check whether paper was printed", "Comprueba si se imprimió el papel",
             "先确认打印机是否已出纸", "先確認印表機是否已出紙"),
        pick("The last result is uncertain. Check the printer and reprint only if no paper came "
             "out, to avoid duplicate guest documents.",
             "El último resultado es incierto. Revisa la impresora y reimprime solo si no salió "
             "papel, para evitar duplicados.",
             "上一次打印结果无法确认。请先检查打印机；只有确认没有出纸时才重新打印，避免给顾客重复单据。",
             "上一次列印結果無法確認。請先檢查印表機；只有確認沒有出紙時才重新列印，避免給顧客重複單據。"),
        pick("Cancel", "Cancelar", "取消", "取消"),
        pick("No paper printed — reprint", "No salió papel — reimprimir", "确认未出纸，重新打印",
             "確認未出紙，重新列印"),
    };
}

// Both parameters are taken by value because the coroutine stays suspended while the dialog is
// open and references could dangle; the QPointer turns null if the item is destroyed meanwhile.
QCoro::Task<bool> confirmOrderConfirmationPrintIfUncertain(QPointer<QQuickItem> context,
                                                           OrderConfirmationPrintSummary summary)
{
    if (!summary.isUncertain())
        co_return true;
    const OrderConfirmationReprintQuestion question =
        orderConfirmationReprintQuestion(viewLangCode(context));
    // The dialog takes confirm before cancel, the reverse of the struct's order.
    co_return co_await showPosConfirmDialog(context, question.title, QString(), question.message,
                                            QStringLiteral("warning"), question.confirm,
                                            question.cancel, QStringLiteral("print"));
}

// Each result is background, foreground and icon, by position. The view's three getters each build
// the whole style and take one field.
OrderConfirmationPrintChipStyle orderConfirmationPrintChipStyle(OrderConfirmationPrintState state)
{
    switch (state) {
    case OrderConfirmationPrintState::notRequested:
        return {QStringLiteral("#F3F4F6"), QStringLiteral("#5F6673"),
                QStringLiteral("print_disabled")};
    case OrderConfirmationPrintState::pending:
        return {QStringLiteral("#E8F1FF"), QStringLiteral("#245CB5"), QStringLiteral("hourglass")};
    case OrderConfirmationPrintState::printed:
        return {QStringLiteral("#EAF7EE"), QStringLiteral("#18753A"),
                QStringLiteral("check_circle")};
    case OrderConfirmationPrintState::attentionRequired:
        return {QStringLiteral("#FFF1E8"), QStringLiteral("#A34200"), QStringLiteral("warning")};
    }
    return {};
}

void OrderConfirmationPrintStatusView::setOrderConfirmationPrint(const QJsonValue &value)
{
    // Compares the raw JSON, so a change in a member that the summary ignores still emits, while
    // setting an equal value does not.
    if (value == m_value)
        return;
    m_value = value;
    // The summary must be replaced before the signal, since QML reads the getters again in
    // response to it.
    m_summary = OrderConfirmationPrintSummary::fromJson(value);
    emit changed();
}

void OrderConfirmationPrintStatusView::setLangCode(const QString &code)
{
    if (code == m_langCode)
        return;
    // The summary holds no translated text, so a new language needs no parsing, only a fresh read.
    m_langCode = code;
    emit changed();
}

QString OrderConfirmationPrintStatusView::statusText() const
{
    return orderConfirmationPrintStatusText(m_langCode, m_summary);
}

QString OrderConfirmationPrintStatusView::actionText() const
{
    return orderConfirmationPrintActionText(m_langCode, m_summary);
}

QString OrderConfirmationPrintStatusView::background() const
{
    return orderConfirmationPrintChipStyle(m_summary.state).background;
}

QString OrderConfirmationPrintStatusView::foreground() const
{
    return orderConfirmationPrintChipStyle(m_summary.state).foreground;
}

QString OrderConfirmationPrintStatusView::icon() const
{
    return orderConfirmationPrintChipStyle(m_summary.state).icon;
}

} // namespace quorvale
