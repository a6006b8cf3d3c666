#include "app/pos_application.h"

#include "core/scope.h"
#include "shared/platform/pos_private_files.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quorvale {

PosApplication::PosApplication(Scope &scope, QObject *parent)
    : QObject(parent), m_scope(scope), m_engine(std::make_unique<QQmlApplicationEngine>())
{
    m_scope.attach(m_engine.get());
    // The module's qmldir is compiled in under qrc:/Quorvale/Pos.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
}

PosApplication::~PosApplication() = default;

void PosApplication::prepareProcess()
{
    QCoreApplication::setOrganizationName(QStringLiteral("quorvale"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvale_pos"));
    // Money and dates are always written the English (United States) way; only texts follow
    // the terminal's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QQuickStyle::setStyle(quickControlsStyle());
    useTerminalTextRendering();
}

void PosApplication::useTerminalTextRendering()
{
    // Text is shown at the size it is laid out in (only a dialog's opening zooms it, for a
    // moment), so glyphs rasterised by the font engine serve it better than distance fields: sharper at body sizes, and each
    // glyph is cheap to prepare (a distance field is computed from the outline, per glyph,
    // before the first frame of every screen).
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
}

QString PosApplication::quickControlsStyle()
{
    return QStringLiteral("Material");
}

QUrl PosApplication::rootUrl()
{
    return QUrl(QStringLiteral("qrc:/Quorvale/Pos/app/QuorvalePOSApp.qml"));
}

bool PosApplication::start()
{
    m_engine->load(rootUrl());
    if (auto *window = qobject_cast<QQuickWindow *>(rootObject())) {
        // Loading the first screen leaves megabytes of freed memory in the heap (compiled
        // types, translation tables, the decoded picture); once that screen has been on show
        // for a moment, hand the free pages back to the system.
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [] { QTimer::singleShot(1000, [] { releaseFreedMemory(); }); },
            Qt::SingleShotConnection);
    }
    return !m_engine->rootObjects().isEmpty();
}

void PosApplication::keepDataPrivate(const QString &dataFolder, const QString &settingsFile)
{
    if (!dataFolder.isEmpty())
        posKeepTreePrivate(QFileInfo(dataFolder).absolutePath());
    if (!settingsFile.isEmpty())
        posKeepTreePrivate(QFileInfo(settingsFile).absolutePath());
}

void PosApplication::releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

QObject *PosApplication::rootObject() const
{
    const auto roots = m_engine->rootObjects();
    return roots.isEmpty() ? nullptr : roots.first();
}

} // namespace quorvale
