/*
 * Feeds the top bar's printer indicator: each shown value is computed on request from the health
 * controller's current state and the language, so no result is cached here. The setters and the
 * controller's stateChanged both lead to viewChanged, on which QML reads the values again. With no
 * controller set, a default state stands in.
 */
#include "features/shell/presentation/printer_health_indicator_state.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "features/shell/presentation/printer_health_dialog.h"
#include "features/shell/presentation/printer_health_look.h"

#include <QQuickItem>

namespace quorvale {

PrinterHealthIndicatorState::PrinterHealthIndicatorState(QObject *parent) : QObject(parent) {}

void PrinterHealthIndicatorState::setHealth(POSPrinterHealthController *health)
{
    if (health == m_health)
        return;
    // Dropping the old connection first keeps a replaced controller from still triggering
    // viewChanged.
    disconnect(m_following);
    m_health = health;
    if (m_health)
        m_following = connect(m_health, &POSPrinterHealthController::stateChanged, this,
                              &PrinterHealthIndicatorState::viewChanged);
    emit inputsChanged();
    emit viewChanged();
}

void PrinterHealthIndicatorState::setLangCode(const QString &code)
{
    if (code == m_langCode)
        return;
    m_langCode = code;
    emit inputsChanged();
    emit viewChanged();
}

const POSPrinterHealthState &PrinterHealthIndicatorState::healthState() const
{
    // Static because a reference is returned, so the object must outlive the call.
    static const POSPrinterHealthState nothingKnown;
    return m_health ? m_health->state() : nothingKnown;
}

bool PrinterHealthIndicatorState::shown() const
{
    return printerAlertLevel(healthState()) != PrinterAlertLevel::none;
}

QColor PrinterHealthIndicatorState::color() const
{
    return printerAlertColor(printerAlertLevel(healthState()));
}

QString PrinterHealthIndicatorState::alertText() const
{
    return printerAlertText(m_langCode, healthState());
}

int PrinterHealthIndicatorState::count() const
{
    return int(healthState().unreachable().size());
}

void PrinterHealthIndicatorState::openDialog(QQuickItem *context, const QString &terminalLabel)
{
    // Not awaited, so a failure ends in the log instead of reaching the caller.
    posSpawn(showPrinterHealthDialog(context, m_langCode, terminalLabel), [](std::exception_ptr) {
        qCWarning(lcPosShell, "The printer health dialog could not be shown");
    });
}

} // namespace quorvale
