#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>

namespace quorvale {

// The shell views' formatting and colour rules for QML; the rules themselves are the tested
// C++ functions of device_status_look.h and printer_health_look.h. A battery level is a number,
// or undefined while there is none.
class ShellLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ShellLook(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static QString navigationCountText(int count);
    Q_INVOKABLE static QColor batteryFillColor(const QVariant &level);
    Q_INVOKABLE static double batteryFillFraction(const QVariant &level);
    Q_INVOKABLE static QString batteryLabel(const QVariant &level);
    Q_INVOKABLE static QColor signalBarColor(bool connected, int bar);
    Q_INVOKABLE static QString deviceStatusTooltip(const QString &langCode, const QVariant &level,
                                                   bool charging, bool available,
                                                   bool connected);
};

} // namespace quorvale
