#include "features/shifts/presentation/open_shift_dialog.h"

namespace quorvale {

// Stands in until the shift dialogs land: nothing opens yet.
QCoro::Task<> showOpenShiftDialog(QPointer<QQuickItem>)
{
    co_return;
}

} // namespace quorvale
