/*
 * Feeds the printer health dialog from the health controller's state, opens it, and shows the
 * alert message whose action leads to it. The dialog's state object copies the unreachable
 * printers into cards on every change and passes retries and test prints back to the controller.
 * Opening the settings is left to the coroutine that opened the dialog: the dialog finishes with a
 * result, and the coroutine acts on it afterwards.
 */
#include "features/shell/presentation/printer_health_dialog.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/appearance/presentation/appearance_dialog.h"
#include "features/shell/presentation/printer_health_look.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_snack_bar.h"
#include "shared/printing/health/pos_printer_failure_text.h"
#include "shared/printing/health/pos_printer_health_controller.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace quorvale {

namespace {

// Null when the item is null, has no QML engine, or its engine has no scope. Both callers allow
// for it: the dialog then has no cards, and the alert is not shown.
POSPrinterHealthController *healthControllerOf(QQuickItem *context)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    return scope ? &scope->read(posPrinterHealthControllerProvider) : nullptr;
}

} // namespace

PrinterHealthDialogState::PrinterHealthDialogState(POSPrinterHealthController *health,
                                                   QString langCode, QString terminalLabel,
                                                   QPointer<QQuickItem> messageArea,
                                                   QObject *parent)
    : PosDialogSession(parent), m_health(health), m_langCode(std::move(langCode)),
      m_terminalLabel(std::move(terminalLabel)), m_messageArea(std::move(messageArea))
{
    if (m_health)
        connect(m_health, &POSPrinterHealthController::stateChanged, this,
                &PrinterHealthDialogState::follow);
    // The signal reports only later changes, so the cards are filled once here from the state as
    // it stands.
    follow();
}

QString PrinterHealthDialogState::title() const
{
    return PrinterHealthTexts::dialogTitle(m_langCode);
}

QString PrinterHealthDialogState::retryLabel() const
{
    return PrinterHealthTexts::retryCheck(m_langCode);
}

QString PrinterHealthDialogState::testPrintLabel() const
{
    return PrinterHealthTexts::printTestPage(m_langCode);
}

QString PrinterHealthDialogState::settingsLabel() const
{
    return PrinterHealthTexts::printerSettings(m_langCode);
}

QString PrinterHealthDialogState::closeLabel() const
{
    return posT(m_langCode, QStringLiteral("common.close"));
}

// Builds the cards anew and compares them with the last ones, so a state change that alters
// nothing on show sends no signal. The check line is part of the comparison, so a new text there
// counts as a change. Without a controller the list is empty and nothing is being checked.
void PrinterHealthDialogState::follow()
{
    QVariantList cards;
    bool checking = false;
    if (m_health) {
        const POSPrinterHealthState &state = m_health->state();
        checking = state.checking;
        for (const POSPrinterHealthEntry &entry : state.unreachable()) {
            cards.append(QVariantMap{
                {QStringLiteral("profileId"), entry.profile.id},
                {QStringLiteral("name"), entry.profile.name},
                {QStringLiteral("connectionType"),
                 posPrinterConnectionTypeValue(entry.profile.connectionType).toUpper()},
                {QStringLiteral("reason"), entry.reason},
                {QStringLiteral("checkLine"), printerLastCheckedText(m_langCode, entry)},
            });
        }
    }
    if (cards == m_cards && checking == m_checking)
        return;
    m_cards = std::move(cards);
    m_checking = checking;
    emit healthChanged();
}

// Returns at once; progress and outcome reach the dialog through the controller's state and
// follow().
void PrinterHealthDialogState::retry()
{
    if (!m_health)
        return;
    // A failed pass only changes the entries; nothing to report here.
    posSpawn(m_health->refresh(false));
}

void PrinterHealthDialogState::printTestPage(const QString &profileId)
{
    posSpawn(runTestPrint(profileId));
}

// Takes the id by value because the coroutine outlives the call, and a reference could dangle once
// it is suspended.
QCoro::Task<> PrinterHealthDialogState::runTestPrint(QString profileId)
{
    // The dialog can be destroyed while the page prints. What is needed after the wait is
    // therefore held in locals, and no member is touched before this pointer has been checked.
    QPointer<PrinterHealthDialogState> self(this);
    QPointer<POSPrinterHealthController> health = m_health;
    if (!health)
        co_return;
    const QString langCode = m_langCode;
    QString message;
    try {
        auto printing = health->printTestPage(profileId, m_terminalLabel);
        co_await std::move(printing);
        message = PrinterHealthTexts::testPageSent(langCode);
    } catch (...) {
        // A failure becomes the message text instead of leaving the coroutine, so both outcomes
        // are shown by the same call below.
        message = posPrinterFailureText(std::current_exception());
    }
    // The health controller has recorded the outcome; the message belongs to an open dialog.
    if (!self || !isOpen() || !m_messageArea)
        co_return;
    // Reached only with the dialog still open: if it is closed during the print, the job runs on
    // but its message is dropped.
    showPosSnackBar(m_messageArea, message, QStringLiteral("printer-test-print-message"));
}

// Only ends the dialog with a result; showPrinterHealthDialog() compares it after its wait and
// then opens the settings, so the two are not stacked.
void PrinterHealthDialogState::openPrinterSettings()
{
    finish(QString::fromLatin1(openSettingsResult));
}

// The arguments are copies, and the item a guarded pointer, because they are used across the
// waits.
QCoro::Task<> showPrinterHealthDialog(QPointer<QQuickItem> context, QString langCode,
                                      QString terminalLabel)
{
    POSPrinterHealthController *health = healthControllerOf(context);
    // Messages go to the foot of the window, whatever becomes of the item that opened it.
    QPointer<QQuickItem> messageArea =
        context && context->window() ? context->window()->contentItem() : nullptr;
    auto opening = PosDialogHost::open(
        context,
        PosDialogHost::dialogUrl(QStringLiteral("features/shell/presentation/PrinterHealthDialog.qml")),
        std::make_unique<PrinterHealthDialogState>(health, langCode, terminalLabel, messageArea));
    // Suspended here until the dialog ends. The opening item may be gone by then, and an empty or
    // different result means that no settings were asked for.
    const std::optional<QVariant> result = co_await std::move(opening);
    if (!context || !result
        || result->toString() != QLatin1String(PrinterHealthDialogState::openSettingsResult))
        co_return;
    auto settings = showAppearanceDialog(context, true);
    co_await std::move(settings);
}

void showPrinterFailureAlert(QQuickItem *context, const QString &langCode,
                             const QString &terminalLabel)
{
    POSPrinterHealthController *health = healthControllerOf(context);
    // Asked again here because the shell calls this from a timer, and the printers may have
    // recovered in between.
    if (!health || !health->state().hasAlert())
        return;
    // The action can be tapped long after this call returns, so it keeps a guarded pointer and its
    // own copies of the strings; with the item gone, the tap does nothing.
    QPointer<QQuickItem> opener = context;
    showPosSnackBar(context, printerAlertText(langCode, health->state()),
                    QStringLiteral("printer-failure-alert"),
                    PosSnackBarAction{PrinterHealthTexts::view(langCode),
                                      [opener, langCode, terminalLabel] {
                                          if (opener)
                                              posSpawn(showPrinterHealthDialog(opener, langCode,
                                                                               terminalLabel));
                                      }});
}

} // namespace quorvale
