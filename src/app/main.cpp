#include "app/pos_application.h"
#include "app/pos_install_readiness.h"
#include "app/quorvale_pos_app_state.h"
#include "core/scope.h"

#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quorvale_PosPlugin)

int main(int argc, char *argv[])
{
    using namespace quorvale;
    // The command line and the environment are not read.
    PosApplication::prepareProcess();
    QGuiApplication app(argc, argv);
    enableWakeLock();

    Scope scope;
    installPosUpdateInstallGuard(scope);

    PosApplication root(scope);
    if (!root.start())
        return 1;
    return app.exec();
}
