#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace quorvale {

// The inline texts of the settings dialog, by a short name, in the terminal's language. QML asks
// for them as SettingsTexts.t(name, PosI18n.langCode); an unknown name warns and shows itself.
class SettingsTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit SettingsTexts(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static QString t(const QString &name, const QString &langCode);
    static bool has(const QString &name);
};

} // namespace quorvale
