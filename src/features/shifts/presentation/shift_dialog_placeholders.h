#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

class QQuickItem;

namespace quorvale {

// Shift dialogs of the back office that are not built yet; until each is, a stand-in says what
// it will do. Each completes when it is closed.

// Records cash put into or taken out of the drawer.
QCoro::Task<> showCashManagementDialog(QPointer<QQuickItem> context);
// The report of the shift so far.
QCoro::Task<> showXReportDialog(QPointer<QQuickItem> context);

} // namespace quorvale
