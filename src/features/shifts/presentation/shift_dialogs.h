#pragma once

#include "core/scope.h"
#include "features/shifts/application/shift_controller.h"
#include "shared/presentation/pos_dialogs.h"

namespace quorvale {

// The shift dialog openers for QML; each calls `callback` once, with no value, when its dialog
// has closed (whether a shift is open then is read from the Shift singleton):
//   openShift(context, callback)        closeShift(context, callback)
//   cashManagement(context, callback)   xReport(context, callback)
class ShiftDialogs : public PosDialogs
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ShiftDialogs(QJSEngine *engine);
    static ShiftDialogs *create(QQmlEngine *, QJSEngine *engine);

    Q_INVOKABLE void openShift(QQuickItem *context, const QJSValue &callback = QJSValue());
    Q_INVOKABLE void closeShift(QQuickItem *context, const QJSValue &callback = QJSValue());
    Q_INVOKABLE void cashManagement(QQuickItem *context, const QJSValue &callback = QJSValue());
    Q_INVOKABLE void xReport(QQuickItem *context, const QJSValue &callback = QJSValue());

private:
    void answerWhenDone(QCoro::Task<> dialog, QJSValue callback);
};

// The scope's shift controller for QML: whether a shift is open, its number, busy.
struct ShiftForeign {
    Q_GADGET
    QML_FOREIGN(quorvale::ShiftController)
    QML_NAMED_ELEMENT(Shift)
    QML_SINGLETON
public:
    static ShiftController *create(QQmlEngine *, QJSEngine *engine)
    {
        Scope *scope = Scope::of(engine);
        Q_ASSERT_X(scope, "Shift", "the QML engine has no scope attached");
        ShiftController *controller = &scope->read(shiftControllerProvider);
        QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
        return controller;
    }
};

} // namespace quorvale
