/*
 * Runs the open-shift and close-shift dialogs from loading the balances to sending the counts.
 * load fetches the rows and replaceInputs turns them into cards; reviewAndSubmit collects the
 * cards' entries, asks for confirmation and calls the controller. Opening ends the session through
 * finish, while a successful close stores its answer, which switches the view to the Z report. The
 * loading, failed, reviewing and answer members together decide what is shown and whether
 * submitting is allowed. Since both coroutines suspend, they check after each wait that the state
 * object still exists and the session is open.
 */
#include "features/shifts/presentation/shift_reconciliation_dialog.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/shifts/application/shift_controller.h"
#include "features/shifts/presentation/shift_amount_confirmation.h"
#include "features/shifts/presentation/z_report_dialog.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/i18n/pos_locale.h"
#include "shared/presentation/pos_snack_bar.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace quorvale {

ShiftReconciliationDialogState::ShiftReconciliationDialogState(
    QPointer<ShiftController> controller, bool opening, QString sessionCurrency, QObject *parent)
    : PosDialogSession(parent)
    , m_controller(std::move(controller))
    , m_opening(opening)
    , m_sessionCurrency(std::move(sessionCurrency))
{
    // The buttons follow the controller's busy flag; the close title its shift number.
    if (m_controller)
        connect(m_controller, &ShiftController::stateChanged, this,
            &ShiftReconciliationDialogState::changed);
}

void ShiftReconciliationDialogState::setLangCode(const QString &langCode)
{
    // Normalized before comparing, so two spellings of the same locale neither touch the cards nor
    // emit changed.
    const QString normalized = normalizePOSLocale(langCode);
    if (normalized == m_langCode)
        return;
    m_langCode = normalized;
    for (ShiftPaymentBalanceInputCardState *card : std::as_const(m_cards))
        card->setLangCode(m_langCode);
    emit changed();
}

QString ShiftReconciliationDialogState::text(const char *en, const char *es, const char *zh) const
{
    return posAdhocTextForLang(
        m_langCode, QString::fromUtf8(en), QString::fromUtf8(es), QString::fromUtf8(zh));
}

QString ShiftReconciliationDialogState::icon() const
{
    return m_opening ? QStringLiteral("play_circle_outline") : QStringLiteral("stop_circle");
}

QString ShiftReconciliationDialogState::title() const
{
    if (m_opening)
        return text("Open shift", "Abrir turno", "确认开班");
    const QString shiftNo = m_controller ? m_controller->shiftNo() : QString();
    return text("Close shift", "Cerrar turno", "交班") + QLatin1Char(' ') + shiftNo;
}

QString ShiftReconciliationDialogState::subtitle() const
{
    if (m_opening)
        return text("Count this terminal’s opening cash. Transfers and online payments are "
                    "shared store channels and need no duplicated balance.",
            "Cuenta el efectivo inicial de este terminal. Las transferencias y pagos online son "
            "canales compartidos y no duplican saldo.",
            "盘点本机现金期初；转账和在线支付属于门店共享渠道，无需重复填写余额。");
    return text("Count cash and external card terminals. Shared transfers and online payments "
                "use system-confirmed shift activity.",
        "Cuenta el efectivo y datáfonos externos. Las transferencias y pagos online usan la "
        "actividad confirmada del turno.",
        "盘点现金和外部刷卡机；共享转账及在线支付由系统按本班经手流水确认。");
}

QString ShiftReconciliationDialogState::loadErrorText() const
{
    // The controller's or the empty-list message goes first; the general text covers a failure
    // that came without one.
    if (!m_loadError.isEmpty())
        return m_loadError;
    return text("Payment methods or system amounts failed to load. You cannot continue.",
        "No se cargaron las formas de pago o importes. No puedes continuar.",
        "支付方式或系统金额加载失败，不能继续。");
}

// Copies the pointers into the list type that the QML property needs. The cards remain children of
// this object, and the list is good only until the next cardsChanged.
QList<QObject *> ShiftReconciliationDialogState::cards() const
{
    QList<QObject *> out;
    out.reserve(m_cards.size());
    for (ShiftPaymentBalanceInputCardState *card : m_cards)
        out.append(card);
    return out;
}

bool ShiftReconciliationDialogState::showsSubmitError() const
{
    // An error the load-error panel already shows is not repeated.
    return !showsZReport() && !m_submitError.isEmpty()
        && !(m_loadFailed && m_submitError == loadErrorText());
}

bool ShiftReconciliationDialogState::busy() const
{
    return m_controller && m_controller->busy();
}

// The button's state and also the guard at the top of reviewAndSubmit. The reviewing flag covers
// the time the confirmation is open, when the controller is not yet busy; the Z report check stops
// a second close after a successful one.
bool ShiftReconciliationDialogState::canSubmit() const
{
    return !busy() && !m_loading && !m_loadFailed && !m_reviewing && !showsZReport();
}

QString ShiftReconciliationDialogState::submitLabel() const
{
    if (busy())
        return m_opening ? text("Opening...", "Abriendo...", "开班中…")
                         : text("Closing...", "Cerrando...", "交班中…");
    return text("Review and continue", "Revisar y continuar", "核对并继续");
}

QString ShiftReconciliationDialogState::retryLabel() const
{
    return text("Retry", "Reintentar", "重新加载");
}

QString ShiftReconciliationDialogState::reloadAmountsLabel() const
{
    return text("Reload amounts", "Recargar importes", "刷新金额");
}

QString ShiftReconciliationDialogState::zReportTitle() const
{
    // The report helper is built anew for each read from the stored answer, so its texts follow
    // the current language without being cached.
    return m_closeAnswer ? ZReportDialog(*m_closeAnswer, m_sessionCurrency).title(m_langCode)
                         : QString();
}

QString ShiftReconciliationDialogState::zReportSubtitle() const
{
    return m_closeAnswer ? ZReportDialog(*m_closeAnswer, m_sessionCurrency).subtitle(m_langCode)
                         : QString();
}

QVariantList ShiftReconciliationDialogState::zReportCashRows() const
{
    if (!m_closeAnswer)
        return {};
    return shiftReportRowsForQml(
        ZReportDialog(*m_closeAnswer, m_sessionCurrency).cashRows(m_langCode));
}

QVariantList ShiftReconciliationDialogState::zReportSummaryRows() const
{
    if (!m_closeAnswer)
        return {};
    return shiftReportRowsForQml(
        ZReportDialog(*m_closeAnswer, m_sessionCurrency).summaryRows(m_langCode));
}

QString ShiftReconciliationDialogState::zReportEmptyText() const
{
    return ZReportDialog({}, m_sessionCurrency).emptyText(m_langCode);
}

// Pairs each card's row with its typed texts through the payment method id, so ids must be unique
// among the cards: a repeated id would leave only the last card's input in the hash. The rows keep
// the cards' order.
std::optional<QList<ShiftPaymentReconciliationEntry>>
ShiftReconciliationDialogState::entries() const
{
    QList<ShiftPaymentMethodBalance> rows;
    QHash<qint64, ShiftPaymentInput> inputs;
    for (const ShiftPaymentBalanceInputCardState *card : m_cards) {
        rows.append(card->row());
        inputs.insert(card->paymentMethodId(), card->input());
    }
    return shiftReconciliationEntries(rows, inputs, m_opening);
}

QString ShiftReconciliationDialogState::invalidCountsText() const
{
    if (m_opening)
        return text(
            "Check every counted amount and enter a reason wherever amounts differ.",
            "Revisa cada importe contado e indica un motivo cuando haya diferencias.",
            "请检查每种收款方式的实点金额；金额不一致时必须填写差异原因。");
    return text("Reconcile every counted amount and explain each difference.",
        "Concilia todos los importes y explica cada diferencia.",
        "请核对全部实点金额；有差额的收款方式必须填写原因。");
}

void ShiftReconciliationDialogState::replaceInputs(const QList<ShiftPaymentMethodBalance> &rows)
{
    // QML may still bind to the old cards until the new list reaches it.
    for (ShiftPaymentBalanceInputCardState *card : std::as_const(m_cards))
        card->deleteLater();
    m_cards.clear();
    for (const ShiftPaymentMethodBalance &row : rows) {
        // True just for the first row, as the list was cleared above, so one card at most asks for
        // the focus.
        const bool first = m_cards.isEmpty();
        m_cards.append(new ShiftPaymentBalanceInputCardState(row, m_opening, first, m_langCode, this));
    }
    // Sent after the list is complete; cards has its own signal, so the frequent changed signal
    // does not make QML fetch the list again.
    emit cardsChanged();
}

// Ends a load without touching the cards. They stay in the list but are hidden, because showsCards
// is false while the failure flag is set.
void ShiftReconciliationDialogState::loadFailed(const QString &message)
{
    m_loading = false;
    m_loadFailed = true;
    m_loadError = message;
    emit changed();
}

void ShiftReconciliationDialogState::run(QCoro::Task<> task)
{
    posSpawn(std::move(task), [](std::exception_ptr) {
        qCWarning(lcPosShifts, "A shift dialog step failed unexpectedly");
    });
}

// Guards against a repeated call, which would load again and replace cards that staff may have
// typed in.
void ShiftReconciliationDialogState::start()
{
    if (m_started)
        return;
    m_started = true;
    run(load());
}

void ShiftReconciliationDialogState::reload()
{
    // Set here too, so that a start arriving after a reload does not load a second time.
    m_started = true;
    run(load());
}

void ShiftReconciliationDialogState::review(QQuickItem *context)
{
    // The raw pointer becomes a QPointer in the call, so an item destroyed while the coroutine
    // waits reads as null afterwards.
    run(reviewAndSubmit(context));
}

QCoro::Task<> ShiftReconciliationDialogState::load()
{
    QPointer<ShiftReconciliationDialogState> self(this);
    // Numbers this load so that only the newest may apply its answer. If a reload starts while
    // load 1 waits, the member becomes 2; load 1 then resumes with sequence 1, finds a mismatch
    // and leaves without changing anything.
    const quint64 sequence = ++m_loadSequence;
    m_loading = true;
    m_loadFailed = false;
    m_loadError.clear();
    emit changed();
    // self is tested first: the other two conditions read members of this object, which may have
    // been destroyed during the wait.
    auto current = [&] { return self && self->isOpen() && sequence == m_loadSequence; };

    QPointer<ShiftController> controller = m_controller;
    if (!controller) {
        // With no controller there is no error to quote, so the empty message selects the general
        // text.
        loadFailed({});
        co_return;
    }
    QList<ShiftPaymentMethodBalance> rows;
    if (m_opening) {
        QCoro::Task<std::optional<QJsonObject>> previewTask = controller->loadOpeningPreview();
        const std::optional<QJsonObject> preview = co_await std::move(previewTask);
        if (!current())
            co_return;
        if (!preview) {
            // The controller may have gone while the dialog stayed open, hence the second test of
            // its pointer.
            loadFailed(controller ? controller->error() : QString());
            co_return;
        }
        rows = shiftOpeningRows(*preview, m_sessionCurrency);
    } else {
        QCoro::Task<std::optional<QJsonObject>> methodsTask = controller->loadPaymentMethods();
        const std::optional<QJsonObject> methods = co_await std::move(methodsTask);
        if (!current())
            co_return;
        std::optional<QJsonObject> report;
        // The report is requested only once the methods have arrived. When the methods fail,
        // report stays empty and the controller's error is read before another call is made on it.
        if (methods && controller) {
            QCoro::Task<std::optional<QJsonObject>> reportTask = controller->loadXReport();
            report = co_await std::move(reportTask);
            if (!current())
                co_return;
        }
        // Closing needs both answers: the report alone or the methods alone would not give the
        // merge its two inputs.
        if (!methods || !report) {
            loadFailed(controller ? controller->error() : QString());
            co_return;
        }
        rows = mergeShiftClosingRows(*report, *methods, m_sessionCurrency);
    }
    // An empty list is treated as a failure, not as nothing to count. Otherwise the dialog would
    // show no cards and still let the shift be submitted.
    if (rows.isEmpty()) {
        loadFailed(m_opening
                ? text("No payment methods are available. Enable at least one method in "
                       "Kestrune first.",
                    "No hay formas de pago disponibles. Activa al menos una en Kestrune.",
                    "没有可核对的收款方式，请先在商户后台启用至少一种支付方式。")
                : text("Shift payment methods could not be loaded. Retry before closing.",
                    "No se pudieron cargar las formas de pago del turno. Reintenta antes de "
                    "cerrar.",
                    "无法取得本班次收款方式，请重试后再交班。"));
        co_return;
    }
    // The new cards are in place before loading is cleared, so when changed makes the cards
    // visible they already belong to this load.
    replaceInputs(rows);
    m_loading = false;
    m_loadFailed = false;
    m_loadError.clear();
    emit changed();
}

QCoro::Task<> ShiftReconciliationDialogState::reviewAndSubmit(QPointer<QQuickItem> context)
{
    if (!canSubmit())
        co_return;
    QPointer<ShiftReconciliationDialogState> self(this);
    // Taken once, before the confirmation. The same list is confirmed, summarized and sent, so an
    // edit made during the wait cannot alter what staff agreed to.
    const std::optional<QList<ShiftPaymentReconciliationEntry>> counted = entries();
    if (!counted) {
        // The cards already show their error texts; the message says what to do.
        showPosSnackBar(context, invalidCountsText(), QStringLiteral("shift-reconciliation-invalid"));
        co_return;
    }
    // Set before the first wait, so that a second review started meanwhile fails canSubmit and
    // does not open another confirmation.
    m_reviewing = true;
    emit changed();
    QCoro::Task<bool> confirmTask = showShiftAmountConfirmationDialog(context, *counted, m_opening);
    const bool confirmed = co_await std::move(confirmTask);
    if (!self)
        co_return;
    // Reset before the answer is looked at, so that declining makes the button usable again with
    // the typed counts kept.
    m_reviewing = false;
    emit changed();
    // The session may have closed or the controller gone while the confirmation was open; in
    // either case nothing is sent.
    if (!confirmed || !isOpen() || !m_controller)
        co_return;

    // Drops the message of an earlier attempt, so that it does not stand beside the new one's
    // progress.
    m_submitError.clear();
    emit changed();
    const std::optional<ShiftPaymentReconciliationEntry> cash = shiftCashEntry(*counted);
    // The cash count is passed on its own beside the summaries. Without a cash entry it is 0; with
    // one, a count of 12000 minor units is passed as 12000.
    const qint64 cashMinor = cash ? cash->countedAmountMinor : 0;
    const QJsonArray summaries = shiftPaymentSummaries(*counted, m_opening);
    QPointer<ShiftController> controller = m_controller;
    if (m_opening) {
        QCoro::Task<bool> openTask = controller->openShift(cashMinor, summaries);
        const bool opened = co_await std::move(openTask);
        // Past this point the members are used again, so a destroyed object or a closed session
        // ends the coroutine here. The request itself has already been made and is not undone.
        if (!self || !isOpen())
            co_return;
        if (opened) {
            finish(true);
            co_return;
        }
        // A refusal with no shift present falls through to the submit error at the end, and the
        // dialog stays open for another try.
        if (controller && controller->hasShift()) {
            // Refused for a shift opened at another terminal, which the refusal has read and
            // the terminal now shows: nothing is left to open here. The reason goes with the
            // dialog.
            const QString reason = controller->error();
            if (context && !reason.isEmpty())
                showPosSnackBar(context, reason, QStringLiteral("shift-already-open"));
            finish(false);
            co_return;
        }
    } else {
        QCoro::Task<std::optional<QJsonObject>> closeTask
            = controller->closeShift(cashMinor, summaries);
        std::optional<QJsonObject> answer = co_await std::move(closeTask);
        if (!self || !isOpen())
            co_return;
        if (answer) {
            // The session is not finished here: holding the answer makes showsZReport true, which
            // hides the cards and blocks submitting, and the dialog stays up until it is closed.
            m_closeAnswer = std::move(answer);
            emit changed();
            co_return;
        }
    }
    // The counts stay as typed and may be confirmed again.
    m_submitError = controller ? controller->error() : QString();
    emit changed();
}

namespace {

// Shared by both openers. The item leads to its QML engine and that to the scope, from which the
// controller and the session's currency are read; if any link is missing, a warning is logged and
// the task completes without showing a dialog.
QCoro::Task<> showShiftReconciliationDialog(QPointer<QQuickItem> context, bool opening)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    if (!scope) {
        qCWarning(
            lcPosShifts, "A shift dialog was asked for without a shown QML item of the terminal");
        co_return;
    }
    // The currency is read once here, so one dialog uses the same session currency throughout its
    // life. Ownership of the state then moves to the dialog host.
    auto state = std::make_unique<ShiftReconciliationDialogState>(
        &scope->read(shiftControllerProvider), opening,
        scope->read(posSessionStateProvider).currency);
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("features/shifts/presentation/ShiftReconciliationDialog.qml"));
    QCoro::Task<std::optional<QVariant>> dialog = PosDialogHost::open(context, url, std::move(state));
    // The dialog's result is dropped, so callers learn only that it has closed, whether or not a
    // shift was opened or closed.
    co_await std::move(dialog);
}

} // namespace

// Not a coroutine itself: it hands the helper's task straight to the caller, with true selecting
// the opening variant.
QCoro::Task<> showOpenShiftDialog(QPointer<QQuickItem> context)
{
    return showShiftReconciliationDialog(std::move(context), true);
}

QCoro::Task<> showCloseShiftDialog(QPointer<QQuickItem> context)
{
    return showShiftReconciliationDialog(std::move(context), false);
}

} // namespace quorvale
