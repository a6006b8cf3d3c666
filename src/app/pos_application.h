#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QQmlApplicationEngine;

namespace quorvale {

class Scope;

// The root application: the QML engine over a scope, loading the root view. `main` and the
// end-to-end tests start the terminal through this one path.
class PosApplication : public QObject
{
    Q_OBJECT
public:
    explicit PosApplication(Scope &scope, QObject *parent = nullptr);
    ~PosApplication() override;

    // Loads the root view; false when it could not be created.
    bool start();
    QQmlApplicationEngine &engine() { return *m_engine; }
    QObject *rootObject() const;

    static QUrl rootUrl();
    // Process-wide set-up that must precede the first window: style, default locale, names.
    static void prepareProcess();
    // How every window draws text; part of prepareProcess, for the programs that show pieces of
    // the terminal without starting it. Text items created before it keep the former way.
    static void useTerminalTextRendering();
    // The Qt Quick Controls style every screen is laid out for.
    static QString quickControlsStyle();
    // Makes the terminal's data (the maker's folder around `dataFolder`: the queue file, the
    // credentials file, the catalog cache) and the folder of its settings file its user's
    // alone, before anything opens them: an earlier version, or a looser umask, may have left
    // them open to others.
    static void keepDataPrivate(const QString &dataFolder, const QString &settingsFile);
    // Returns the heap's free pages to the system (a no-op where the C library keeps no such
    // pages). Called once, a second after the first screen was shown.
    static void releaseFreedMemory();

private:
    Scope &m_scope;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
};

} // namespace quorvale
