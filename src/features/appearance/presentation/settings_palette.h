#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

namespace quorvale {

// The fixed colours of the settings dialog with a meaning, named once; everything else comes
// from the cashier skin.
class SettingsPalette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor good READ good CONSTANT)           // ok status, "Configured"
    Q_PROPERTY(QColor attention READ attention CONSTANT) // status that needs a look
    Q_PROPERTY(QColor amber READ amber CONSTANT)         // "Not configured"
    Q_PROPERTY(QColor savedInk READ savedInk CONSTANT)   // "Saved", a printable printer
    Q_PROPERTY(QColor failure READ failure CONSTANT)     // failure lines
    // The panel of printers bound to another terminal.
    Q_PROPERTY(QColor amberFill READ amberFill CONSTANT)
    Q_PROPERTY(QColor amberOutline READ amberOutline CONSTANT)
    Q_PROPERTY(QColor amberInk READ amberInk CONSTANT)
    Q_PROPERTY(QColor brownInk READ brownInk CONSTANT)
public:
    explicit SettingsPalette(QObject *parent = nullptr) : QObject(parent) {}

    static QColor good() { return QColor::fromRgba(0xFF18A058); }
    static QColor attention() { return QColor::fromRgba(0xFFF08C00); }
    static QColor amber() { return QColor::fromRgba(0xFFD97706); }
    static QColor savedInk() { return QColor::fromRgba(0xFF166534); }
    static QColor failure() { return QColor::fromRgba(0xFFD92D20); }
    static QColor amberFill() { return QColor::fromRgba(0xFFFFFBEB); }
    static QColor amberOutline() { return QColor::fromRgba(0xFFFCD34D); }
    static QColor amberInk() { return QColor::fromRgba(0xFF92400E); }
    static QColor brownInk() { return QColor::fromRgba(0xFF78350F); }
};

} // namespace quorvale
