#pragma once

#include "features/shell/application/shell_modules.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

class QQuickItem;

namespace quorvale {

class Scope;

// The one way the shell changes modules (tabs, compact menu, shift menu): the message side panel
// closes, then the module is selected.
void selectShellModule(Scope &scope, ShellModule module);

// Asks in the cashier's language whether to lock the terminal and signs the staff member out on
// yes. A tap outside, Escape or Cancel change nothing.
QCoro::Task<> confirmShellLock(QPointer<QQuickItem> context);

// The inline texts of a manual drawer opening, by the screen's language.
struct CashDrawerTexts {
    QString title;
    QString reason;
    QString success;
};
CashDrawerTexts cashDrawerTexts(const QString &langCode);

// A manual opening of the cash drawer: without an open shift (read once more first, as another
// terminal may have opened it) a message and nothing else;
// otherwise a manager's approval, then the drawer event recorded with the service and its
// outcome shown at the foot of the screen. A cancelled approval records and shows nothing.
QCoro::Task<> openShellCashDrawer(QPointer<QQuickItem> context);

} // namespace quorvale
