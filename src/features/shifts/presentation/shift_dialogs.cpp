/*
 * Lets QML open the shift dialogs and be called back when they end. An opener creates the dialog's
 * task and hands it with the callback to answerWhenDone, which spawns answerAfter; that awaits the
 * dialog and then answers the callback with null. The openers themselves return nothing to QML, so
 * the callback is the one sign that the dialog is done.
 */
#include "features/shifts/presentation/shift_dialogs.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "features/shifts/presentation/cash_management_dialog.h"
#include "features/shifts/presentation/shift_reconciliation_dialog.h"
#include "features/shifts/presentation/x_report_dialog.h"

namespace quorvale {

namespace {

QCoro::Task<> answerAfter(QPointer<ShiftDialogs> dialogs, QCoro::Task<> dialog, QJSValue callback)
{
    co_await std::move(dialog);
    // This object may be gone by the time the dialog ends, so the QPointer is tested after the
    // wait. The openers' default callback is an undefined QJSValue, which is not callable and is
    // skipped.
    if (dialogs && callback.isCallable())
        dialogs->answer(callback, QVariant::fromValue(nullptr));
}

} // namespace

ShiftDialogs::ShiftDialogs(QJSEngine *engine)
    : PosDialogs(engine)
{
}

ShiftDialogs *ShiftDialogs::create(QQmlEngine *, QJSEngine *engine)
{
    // The engine owns the singleton; it lives no longer than the engine it serves.
    return new ShiftDialogs(engine);
}

void ShiftDialogs::answerWhenDone(QCoro::Task<> dialog, QJSValue callback)
{
    posSpawn(answerAfter(this, std::move(dialog), std::move(callback)),
        [](std::exception_ptr) { qCWarning(lcPosShifts, "A shift dialog could not be shown"); });
}

void ShiftDialogs::openShift(QQuickItem *context, const QJSValue &callback)
{
    answerWhenDone(showOpenShiftDialog(context), callback);
}

void ShiftDialogs::closeShift(QQuickItem *context, const QJSValue &callback)
{
    answerWhenDone(showCloseShiftDialog(context), callback);
}

void ShiftDialogs::cashManagement(QQuickItem *context, const QJSValue &callback)
{
    answerWhenDone(showCashManagementDialog(context), callback);
}

void ShiftDialogs::xReport(QQuickItem *context, const QJSValue &callback)
{
    answerWhenDone(showXReportDialog(context), callback);
}

} // namespace quorvale
