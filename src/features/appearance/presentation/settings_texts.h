#pragma once

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace quorvale {

// One inline text in English, Spanish and Chinese.
struct SettingsTextEntry {
    const char *en;
    const char *es;
    const char *zh;
};

// The text of `name` in a table of inline texts; an unknown name warns and shows itself.
QString settingsTextFrom(const QHash<QString, SettingsTextEntry> &table, const QString &name,
                         const QString &langCode);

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
};

} // namespace quorvale
