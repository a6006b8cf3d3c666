/*
 * Loads shared libraries on first use and looks up functions in them by name. The outcome for each
 * module, good or bad, is remembered for the whole process.
 */
#include "shared/platform/pos_module.h"

#include "core/pos_logging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QStringList>

#include <memory>

namespace quorvale {

namespace {

// A module once loaded, or none when it could not be.
std::shared_ptr<QLibrary> loadModule(const QString &module)
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    QStringList reasons;
    for (const QString &folder :
        { programFolder.path(), programFolder.filePath(QStringLiteral("../lib")) }) {
        // The name carries no prefix or suffix; QLibrary tries the platform's own.
        auto library = std::make_shared<QLibrary>(QDir(folder).filePath(module));
        if (library->load())
            return library;
        reasons.append(library->errorString());
    }
    qCWarning(lcPosShell).noquote() << "The terminal's module" << module
                         << "cannot be loaded:" << reasons.join(QStringLiteral("; "));
    return nullptr;
}

} // namespace

QFunctionPointer posModuleEntry(const QString &module, const char *symbol)
{
    static QMutex guard;
    static QHash<QString, std::shared_ptr<QLibrary>> loaded;
    // Held during loading too, so two threads asking for one module cannot both load it.
    const QMutexLocker locked(&guard);
    auto found = loaded.constFind(module);
    // A failure is stored as null, so the folders are not searched, nor the warning logged, again.
    if (found == loaded.constEnd())
        found = loaded.insert(module, loadModule(module));
    return *found ? (*found)->resolve(symbol) : nullptr;
}

} // namespace quorvale
