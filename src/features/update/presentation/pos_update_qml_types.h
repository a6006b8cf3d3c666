#pragma once

#include "features/update/application/pos_update_controller.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace quorvale {

// The scope's update controller as the QML singleton `PosUpdate`; the scope keeps ownership.
struct PosUpdateForeign {
    Q_GADGET
    QML_FOREIGN(quorvale::PosUpdateController)
    QML_NAMED_ELEMENT(PosUpdate)
    QML_SINGLETON
public:
    static PosUpdateController *create(QQmlEngine *, QJSEngine *engine)
    {
        Scope *scope = Scope::of(engine);
        Q_ASSERT_X(scope, "PosUpdate", "the QML engine has no scope attached");
        PosUpdateController *controller = &scope->read(posUpdateControllerProvider);
        QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
        return controller;
    }
};

} // namespace quorvale
