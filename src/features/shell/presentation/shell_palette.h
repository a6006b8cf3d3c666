#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

namespace quorvale {

// The fixed colours of the shell's own views, named once; every other colour comes from the
// cashier skin (PosTheme).
class ShellPalette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Subtitles and metric labels of the management pages.
    Q_PROPERTY(QColor subtleInk READ subtleInk CONSTANT)
public:
    explicit ShellPalette(QObject *parent = nullptr) : QObject(parent) {}

    static QColor subtleInk() { return QColor::fromRgb(0x616161); }
};

} // namespace quorvale
