#include "app/pos_application.h"

#include "core/scope.h"

#include <QCoreApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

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
    return !m_engine->rootObjects().isEmpty();
}

QObject *PosApplication::rootObject() const
{
    const auto roots = m_engine->rootObjects();
    return roots.isEmpty() ? nullptr : roots.first();
}

} // namespace quorvale
