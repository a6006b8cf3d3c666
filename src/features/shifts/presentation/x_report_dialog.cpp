/*
 * Loads the X report of the current shift and turns its JSON into the texts and rows that the
 * dialog's QML binds to. The dialog state fetches the document through the shift controller and
 * keeps it as raw JSON; each property read wraps it in a fresh XReportDocument, which picks out
 * and formats the figures. Every property shares one change signal, so a load or a language switch
 * makes QML read them all again. Loading starts with start() and can be repeated with refresh()
 * once the first load has ended without an error message.
 */
#include "features/shifts/presentation/x_report_dialog.h"
#include "core/pos_logging.h"

#include "core/json_readers.h"
#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/shifts/application/shift_controller.h"
#include "quorvale_core/money_format.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"

#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickItem>

namespace quorvale {

namespace {

// An amount or count that yields no integer becomes 0, so a gap in the document shows as a zero
// figure and doesn't stop the report.
qint64 amountOf(const QJsonObject &object, const char *key)
{
    return json::numberIntValue(object.value(QLatin1String(key))).value_or(0);
}

// Returns nullopt for a missing or non-text value, which lets callers chain fallbacks with
// value_or. An empty text counts as present.
std::optional<QString> textOf(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The texts come in as UTF-8 bytes, because the Spanish and Chinese literals hold characters
// outside ASCII.
QString adhoc(const QString &lang, const char *en, const char *es, const char *zh)
{
    return posAdhocTextForLang(
        lang, QString::fromUtf8(en), QString::fromUtf8(es), QString::fromUtf8(zh));
}

QList<QJsonObject> methodsOf(const QJsonObject &report)
{
    return json::objectList(report.value(QLatin1String("methods")));
}

} // namespace

XReportDocument::XReportDocument(QJsonObject report, QString sessionCurrency)
    : m_report(std::move(report))
    , m_sessionCurrency(std::move(sessionCurrency))
{
}

QJsonObject XReportDocument::shift() const
{
    return m_report.value(QLatin1String("shift")).toObject();
}

// Tells a document without a shift apart from one whose shift has zero amounts; shift() alone
// returns an empty object for a missing one.
bool XReportDocument::hasShift() const
{
    return m_report.value(QLatin1String("shift")).isObject();
}

QString XReportDocument::currency() const
{
    return textOf(shift(), "currency").value_or(m_sessionCurrency);
}

QString XReportDocument::shiftSuffix() const
{
    const QString number = textOf(shift(), "shift_no").value_or(QString());
    if (number.isEmpty())
        return {};
    // "SH-0012345" gives " · 012345"; a number of six characters or fewer is shown whole.
    return QStringLiteral(" · ") + number.right(6);
}

// Gives no rows at all without a shift, so the dialog doesn't show made-up zero cash figures.
QList<ShiftReportRow> XReportDocument::cashRows(const QString &langCode) const
{
    if (!hasShift())
        return {};
    const QJsonObject record = shift();
    // Starting value for a document that has no cash method; the loop replaces it when it finds
    // one.
    qint64 expected = amountOf(record, "expected_cash_minor");
    for (const QJsonObject &method : methodsOf(m_report)) {
        if (textOf(method, "payment_method_code").value_or(QString()).toLower()
            == QLatin1String("cash")) {
            // The first cash method wins over the shift's own figure: with 15000 on the shift and
            // 15250 on the method, the row shows 15250 minor units.
            expected = amountOf(method, "expected_amount_minor");
            break;
        }
    }
    const QString code = currency();
    return {
        { adhoc(langCode, "Opening cash", "Fondo inicial", "备用金"),
            formatMoneyMinor(amountOf(record, "opening_cash_minor"), code) },
        { adhoc(langCode, "Expected cash", "Efectivo esperado", "应收现金"),
            formatMoneyMinor(expected, code), true },
    };
}

// Builds one row per method in the document's order. The label carries the name and the counts, as
// in "Cash · 12 tx · refunds 2", and the value joins the opening, net and expected amounts.
QList<ShiftReportRow> XReportDocument::methodRows(const QString &langCode) const
{
    const QString code = currency();
    const QString separator = QStringLiteral(" · ");
    QList<ShiftReportRow> rows;
    for (const QJsonObject &method : methodsOf(m_report)) {
        // Falls back from display name to code to a translated general word, moving on only when
        // the value is missing or not text.
        const QString name = textOf(method, "payment_method_display_name")
                                 .value_or(textOf(method, "payment_method_code")
                                         .value_or(adhoc(langCode, "Method", "Método", "方式")));
        ShiftReportRow row;
        row.label = name + separator + QString::number(amountOf(method, "transaction_count"))
            + QLatin1Char(' ') + adhoc(langCode, "tx", "op.", "笔");
        const qint64 refunds = amountOf(method, "refund_count");
        if (refunds >= 1)
            row.label += separator + adhoc(langCode, "refunds ", "dev. ", "退")
                + QString::number(refunds);
        row.value = adhoc(langCode, "Opening", "Apertura", "期初") + QLatin1Char(' ')
            + formatMoneyMinor(amountOf(method, "opening_counted_amount_minor"), code) + separator
            + adhoc(langCode, "Net", "Neto", "净收款") + QLatin1Char(' ')
            + formatMoneyMinor(amountOf(method, "net_amount_minor"), code) + separator
            + adhoc(langCode, "Expected", "Esperado", "系统应有") + QLatin1Char(' ')
            + formatMoneyMinor(amountOf(method, "expected_amount_minor"), code);
        rows.append(row);
    }
    return rows;
}

XReportDialogState::XReportDialogState(Scope &scope, QObject *parent)
    : PosDialogSession(parent)
    , m_scope(scope)
    , m_shift(&scope.read(shiftControllerProvider))
{
}

// The code is normalized before the comparison, so two spellings of the same locale don't trigger
// a needless re-read of all the properties.
void XReportDialogState::setLangCode(const QString &langCode)
{
    const QString normalized = normalizePOSLocale(langCode);
    if (normalized == m_langCode)
        return;
    m_langCode = normalized;
    emit changed();
}

QString XReportDialogState::text(const char *en, const char *es, const char *zh) const
{
    return adhoc(m_langCode, en, es, zh);
}

// Before the first load this wraps an empty object, which gives no shift and no rows. The session
// currency is read anew on each call, not stored with the report.
XReportDocument XReportDialogState::document() const
{
    return XReportDocument(m_report.value_or(QJsonObject()),
        m_scope.read(posSessionStateProvider).currency);
}

QString XReportDialogState::title() const
{
    // Before the first document the title has no shift number.
    return text("X report preview", "Vista previa X", "班中收款预览")
        + (m_report ? document().shiftSuffix() : QString());
}

QString XReportDialogState::subtitle() const
{
    return text("Read-only X report. It does not close the shift.",
        "Informe X de solo lectura. No cierra el turno.", "只读 X 报告，不交班、不改变班次状态");
}

QString XReportDialogState::description() const
{
    return text("Realtime shift takings for mid-shift checks. Final close still uses the Z report.",
        "Cobros del turno para revisión. El cierre final usa el informe Z.",
        "本班次实时收款，用于班中核对；正式交班仍以 Z 报告为准。");
}

QVariantList XReportDialogState::cashRows() const
{
    return shiftReportRowsForQml(document().cashRows(m_langCode));
}

QVariantList XReportDialogState::methodRows() const
{
    return shiftReportRowsForQml(document().methodRows(m_langCode));
}

QString XReportDialogState::emptyText() const
{
    return text("No payments in this shift.", "No hay cobros en este turno.", "本班次暂无收款记录。");
}

// m_loading is true from construction, so the first load needs no signal of its own, and refresh()
// is refused until that load has finished.
void XReportDialogState::start()
{
    if (m_started)
        return;
    m_started = true;
    posSpawn(load());
}

void XReportDialogState::refresh()
{
    if (!canRefresh())
        return;
    // Set before the task is spawned, so a second refresh in the meantime fails canRefresh() and
    // two loads don't overlap.
    m_loading = true;
    emit changed();
    posSpawn(load());
}

QCoro::Task<> XReportDialogState::load()
{
    // The dialog can be closed and destroyed during the await. Both pointers live in the
    // coroutine's frame, so they can be tested afterwards without touching `this`.
    QPointer<XReportDialogState> self(this);
    QPointer<ShiftController> shift = m_shift;
    if (!shift || shift->shiftId() <= 0) {
        m_loading = false;
        m_error = text("Login expired. Please log in again.",
            "Sesión caducada. Inicia sesión de nuevo.", "登录状态失效，请重新登录");
        emit changed();
        co_return;
    }
    QCoro::Task<std::optional<QJsonObject>> loading = shift->loadXReport();
    std::optional<QJsonObject> report = co_await std::move(loading);
    // `self` must be tested first, since isOpen() is a call on the object that may be gone. A
    // closed dialog drops the answer without a signal.
    if (!self || !isOpen())
        co_return;
    m_loading = false;
    // A failed refresh leaves the earlier document in m_report and only adds the message. The
    // controller is tested again because it may have gone during the await.
    if (report)
        m_report = std::move(report);
    else
        m_error = shift ? shift->error() : QString();
    emit changed();
}

// Needs an item that belongs to a QML engine, because the scope is found through that engine.
// Without one it logs a warning and completes with nothing shown.
QCoro::Task<> showXReportDialog(QPointer<QQuickItem> context)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    if (!scope) {
        qCWarning(
            lcPosShifts, "The X report was asked for without a shown QML item of the terminal");
        co_return;
    }
    auto state = std::make_unique<XReportDialogState>(*scope);
    const QUrl url
        = PosDialogHost::dialogUrl(QStringLiteral("features/shifts/presentation/XReportDialog.qml"));
    // The state's ownership passes to the host here, so it must not be used after this line. The
    // result is dropped because the preview gives no answer.
    QCoro::Task<std::optional<QVariant>> shown = PosDialogHost::open(context, url, std::move(state));
    co_await std::move(shown);
}

} // namespace quorvale
