/*
 * Exposes four scope-owned controllers to QML as singletons, so that QML and C++ work on the same
 * instances. Each struct carries the registration for a class defined elsewhere, and its create()
 * is the factory the QML engine calls when the singleton is first needed. All four factories go
 * through posQmlSingleton, which finds the scope from the engine. A scope must therefore be
 * attached to the engine before it loads QML that uses these names.
 */
#pragma once

#include "core/scope.h"
#include "features/appearance/application/theme_controller.h"
#include "features/auth/application/pos_login_environment.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/cashier/application/cashier_controller.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace quorvale {

// Hands QML the scope's instance of a provider; the scope keeps ownership.
template <class T>
T *posQmlSingleton(QJSEngine *engine, const Provider<T> &provider)
{
    Scope *scope = Scope::of(engine);
    Q_ASSERT_X(scope, provider.name, "the QML engine has no scope attached");
    T *instance = &scope->read(provider);
    // The engine takes ownership of what a singleton factory returns unless told otherwise;
    // without this line it would delete an object the scope also owns.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

struct PosSessionForeign {
    Q_GADGET
    QML_FOREIGN(quorvale::PosSessionController)
    QML_NAMED_ELEMENT(PosSession)
    QML_SINGLETON
public:
    static PosSessionController *create(QQmlEngine *, QJSEngine *engine)
    {
        return posQmlSingleton(engine, posSessionControllerProvider);
    }
};

struct PosLoginEnvironmentForeign {
    Q_GADGET
    QML_FOREIGN(quorvale::POSLoginEnvironmentCache)
    QML_NAMED_ELEMENT(PosLoginEnvironment)
    QML_SINGLETON
public:
    static POSLoginEnvironmentCache *create(QQmlEngine *, QJSEngine *engine)
    {
        return posQmlSingleton(engine, posLoginEnvironmentProvider);
    }
};

struct CashierForeign {
    Q_GADGET
    QML_FOREIGN(quorvale::CashierController)
    QML_NAMED_ELEMENT(Cashier)
    QML_SINGLETON
public:
    static CashierController *create(QQmlEngine *, QJSEngine *engine)
    {
        return posQmlSingleton(engine, cashierControllerProvider);
    }
};

struct ThemeForeign {
    Q_GADGET
    QML_FOREIGN(quorvale::ThemeController)
    QML_NAMED_ELEMENT(ThemeControl)
    QML_SINGLETON
public:
    static ThemeController *create(QQmlEngine *, QJSEngine *engine)
    {
        return posQmlSingleton(engine, themeControllerProvider);
    }
};

} // namespace quorvale
