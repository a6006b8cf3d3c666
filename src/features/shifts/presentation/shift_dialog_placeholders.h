#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

class QQuickItem;

namespace quorvale {

// The shift dialogs of the back office. Until each is built, a stand-in says what it will do.

// Opens a shift with the cash counted per payment method; completes when it is closed.
QCoro::Task<> showOpenShiftDialog(QPointer<QQuickItem> context);

} // namespace quorvale
