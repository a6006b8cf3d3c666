#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

class QQuickItem;

namespace quorvale {

// Opens the dialog that opens a cash shift over the window of `context`; completes when it is
// closed.
QCoro::Task<> showOpenShiftDialog(QPointer<QQuickItem> context);

} // namespace quorvale
