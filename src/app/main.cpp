/*
 * Starts the terminal: process-wide settings, the instance lock, the scope with its update guard,
 * then the root application and the event loop.
 */
#include "app/pos_application.h"
#include "app/pos_install_readiness.h"
#include "app/pos_instance_lock.h"
#include "app/quorvale_pos_app_state.h"
#include "core/scope.h"
#include "shared/platform/pos_private_files.h"

#include <QGuiApplication>
#include <QSettings>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

int main(int argc, char *argv[])
{
    using namespace quorvale;
    // The command line and the environment are not read.
    posCreatePrivateFilesOnly();
    // Sets the organisation and application names, which the default QSettings() below needs to
    // find its file.
    PosApplication::prepareProcess();
    QGuiApplication app(argc, argv);
    PosInstanceLock instance(PosInstanceLock::defaultDataFolder());
    const PosInstanceLock::Outcome lock = instance.tryAcquire();
    if (lock != PosInstanceLock::Outcome::acquired) {
        std::fprintf(stderr, "%s\n", qPrintable(instance.refusalMessage(lock)));
        return 1;
    }
    PosApplication::keepDataPrivate(PosInstanceLock::defaultDataFolder(), QSettings().fileName());
    enableWakeLock();

    // Locals are destroyed in reverse order: the engine inside root goes first, then the scope
    // whose objects it uses, and the instance lock after both.
    Scope scope;
    installPosUpdateInstallGuard(scope);

    PosApplication root(scope);
    if (!root.start())
        return 1;
    return app.exec();
}
