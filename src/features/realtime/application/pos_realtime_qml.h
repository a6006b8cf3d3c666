/*
 * Lets QML reach the controller that C++ reads from the scope; the scope must be attached to the
 * engine before QML first uses the singleton.
 */
#pragma once

#include "features/realtime/application/pos_realtime_controller.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace quorvale {

// QML's `PosRealtime` is the scope's one realtime controller.
struct PosRealtimeForeign {
    Q_GADGET
    QML_FOREIGN(quorvale::PosRealtimeController)
    QML_NAMED_ELEMENT(PosRealtime)
    QML_SINGLETON
public:
    static PosRealtimeController *create(QQmlEngine *, QJSEngine *engine)
    {
        Scope *scope = Scope::of(engine);
        Q_ASSERT_X(scope, "PosRealtime", "the QML engine has no scope attached");
        PosRealtimeController *controller = &scope->read(posRealtimeControllerProvider);
        // Without this the QML engine could delete an object that the scope still hands out.
        QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
        return controller;
    }
};

} // namespace quorvale
