/*
 * Lists the printers that another terminal still holds and moves one of them here on request.
 * loadBindingIssues() fetches the list, bindingIssueRows() turns it into rows for QML, and
 * requestTakeOver() finds the chosen issue and starts takeOverPrinter(). That one asks for
 * confirmation, locks the card through m_takingOverPrinterId, has the binding service make the
 * move, then rebuilds the forms and reloads the list. The lock opens as the last step, after
 * success or failure.
 */
#include "features/appearance/presentation/printer_settings_card_state.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/appearance/presentation/printer_texts.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_confirm_dialog.h"
#include "shared/printing/health/pos_printer_failure_text.h"

// Printers another terminal still holds, and moving one of them to this terminal.

namespace quorvale {

// Any id other than 0 locks the card through locked(), so 0 is reserved for no takeover.
void PrinterSettingsCardState::setTakingOverPrinterId(qint64 printerId)
{
    if (printerId == m_takingOverPrinterId)
        return;
    m_takingOverPrinterId = printerId;
    emit changed();
}

QVariantList PrinterSettingsCardState::bindingIssueRows() const
{
    QVariantList rows;
    for (const POSPrinterBindingIssue &issue : m_bindingIssues) {
        // Stays empty for any other connection type, and the detail then leaves this part out. A
        // network printer held by "Till 2" at "kitchen-host", port 9100, with 3 jobs gives "Till 2
        // · kitchen-host:9100 · 3 queued".
        QString endpoint;
        if (issue.connectionType == QLatin1String("network"))
            endpoint = issue.host + QLatin1Char(':') + QString::number(issue.port);
        else if (issue.connectionType == QLatin1String("bluetooth"))
            endpoint = issue.bluetoothDeviceId;
        else if (issue.connectionType == QLatin1String("usb"))
            endpoint = issue.usbDeviceId;
        QStringList parts{issue.ownerTerminalName};
        if (!endpoint.isEmpty())
            parts << endpoint;
        parts << PrinterTexts::adhoc(m_langCode, "{n} queued", "{n} en cola", "排队 {n} 单")
                     .replace(QStringLiteral("{n}"), QString::number(issue.pendingPrintJobCount));
        rows << QVariantMap{{QStringLiteral("printerId"), issue.printerId},
                            {QStringLiteral("name"), issue.printerName},
                            {QStringLiteral("detail"), parts.join(QStringLiteral(" · "))},
                            {QStringLiteral("online"), issue.ownerTerminalOnline}};
    }
    return rows;
}

QCoro::Task<> PrinterSettingsCardState::loadBindingIssues()
{
    if (!m_scope)
        co_return;
    QPointer<PrinterSettingsCardState> self(this);
    setFlag(m_bindingIssuesLoading, true);
    try {
        const std::shared_ptr<POSPrinterBindingService> service =
            m_scope->read(posPrinterBindingServiceProvider);
        auto loading = service->loadIssues();
        const QList<POSPrinterBindingIssue> issues = co_await std::move(loading);
        // The card is checked before its list is touched, and the comparison spares a changed()
        // signal when the same issues come back.
        if (self && issues != m_bindingIssues) {
            m_bindingIssues = issues;
            emit changed();
        }
    } catch (...) {
        // Issues that cannot be read leave the list as it was.
    }
    if (self)
        setFlag(m_bindingIssuesLoading, false);
}

QCoro::Task<bool> PrinterSettingsCardState::askToTakeOver(POSPrinterBindingIssue issue)
{
    // When this function is set, its answer replaces the dialog altogether.
    if (confirmTakeOver) {
        auto asking = confirmTakeOver(issue);
        co_return co_await std::move(asking);
    }
    const QString printer = issue.printerName;
    const QString owner = issue.ownerTerminalName;
    QString message = issue.ownerTerminalOnline
        ? PrinterTexts::adhoc(m_langCode,
                              "The previous POS “{owner}” is still online. Continuing immediately "
                              "revokes its eligibility for “{printer}”; the same job will not "
                              "print twice.",
                              "El POS anterior “{owner}” sigue conectado. Al continuar perderá "
                              "inmediatamente el acceso a “{printer}” y no se duplicarán tareas.",
                              "打印机“{printer}”绑定的旧收银台“{owner}”仍在线。确认后旧收银台会立即失去该打印机的任务领取资格，同一任务不会重复打印。")
        : PrinterTexts::adhoc(m_langCode,
                              "“{printer}” is still assigned to “{owner}”. Continuing safely "
                              "moves it here and lets this POS process queued jobs.",
                              "“{printer}” sigue asignada a “{owner}”. Al continuar se moverá de "
                              "forma segura y este POS procesará la cola.",
                              "打印机“{printer}”仍绑定在旧收银台“{owner}”。确认后会安全切换到本机，现有排队任务也将由本机继续处理。");
    // The names go in after the language is chosen, because their order differs: the English text
    // for an online owner names the owner first, the Chinese one the printer.
    message.replace(QStringLiteral("{printer}"), printer).replace(QStringLiteral("{owner}"), owner);
    auto asking = showPosConfirmDialog(
        m_context,
        PrinterTexts::adhoc(m_langCode, "Move printing to this POS?",
                            "¿Mover la impresión a este POS?", "将打印任务切换到本收银台？"),
        QString(), message, QStringLiteral("print"),
        PrinterTexts::adhoc(m_langCode, "Move to this POS", "Mover a este POS", "确认切换到本机"),
        posT(m_langCode, QStringLiteral("common.cancel")));
    co_return co_await std::move(asking);
}

QCoro::Task<> PrinterSettingsCardState::takeOverPrinter(POSPrinterBindingIssue issue)
{
    if (locked() || !m_scope)
        co_return;
    QPointer<PrinterSettingsCardState> self(this);
    bool confirmed = false;
    try {
        auto asking = askToTakeOver(issue);
        confirmed = co_await std::move(asking);
    } catch (...) {
        // A question that fails counts as a no, so nothing is moved without a confirmed answer.
        confirmed = false;
    }
    // The card is not locked while the question is open, so a save or another takeover may have
    // begun meanwhile. That is why locked() is tested a second time.
    if (!self || !confirmed || locked())
        co_return;
    setTakingOverPrinterId(issue.printerId);
    try {
        const std::shared_ptr<POSPrinterBindingService> service =
            m_scope->read(posPrinterBindingServiceProvider);
        auto moving = service->takeOver(issue);
        const NetworkESCPOSPrinterSettings settings = co_await std::move(moving);
        // If the card is gone, the service has still answered; only the updates made through the
        // card are left out.
        if (self) {
            replaceProfiles(PrinterFormRules::initialProfilesForSettings(settings, m_langCode));
            printersStored();
            // Reloaded while the lock is still on. loadBindingIssues() swallows a failed read, so
            // a list that cannot be fetched does not turn a finished move into an error message.
            auto reloading = loadBindingIssues();
            co_await std::move(reloading);
            if (self)
                setStatus(PrinterTexts::adhoc(m_langCode,
                                              "“{printer}” is now assigned to this POS. Queued "
                                              "jobs will resume automatically.",
                                              "“{printer}” ya está asignada a este POS. La cola se "
                                              "reanudará automáticamente.",
                                              "已将“{printer}”安全切换到本收银台，排队任务将自动恢复。")
                              .replace(QStringLiteral("{printer}"), issue.printerName));
        }
    } catch (...) {
        if (self)
            setStatus(PrinterTexts::adhoc(m_langCode,
                                          "Could not move the printer. Refresh and retry: ",
                                          "No se pudo mover la impresora. Actualiza y reintenta: ",
                                          "切换失败，请刷新后重试：")
                          + posPrinterFailureText(std::current_exception()),
                      true);
    }
    if (self)
        setTakingOverPrinterId(0);
}

// An id that is not in the list does nothing. takeOverPrinter() takes the issue by value, so its
// copy survives when m_bindingIssues is replaced during a wait.
void PrinterSettingsCardState::requestTakeOver(qint64 printerId)
{
    for (const POSPrinterBindingIssue &issue : std::as_const(m_bindingIssues)) {
        if (issue.printerId == printerId) {
            posSpawn(takeOverPrinter(issue));
            return;
        }
    }
}

} // namespace quorvale
