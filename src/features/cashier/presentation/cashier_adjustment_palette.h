#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

namespace quorvale {

// The colours with a meaning of the manager approval and item adjustment dialogs, named once:
// red for a void and for errors, the sold-out reason's red tones, amber for the sold-out mark.
class CashierAdjustmentPalette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor voidAccent READ voidAccent CONSTANT)
    Q_PROPERTY(QColor errorInk READ errorInk CONSTANT)
    Q_PROPERTY(QColor soldOutInk READ soldOutInk CONSTANT)
    Q_PROPERTY(QColor soldOutFill READ soldOutFill CONSTANT)
    Q_PROPERTY(QColor soldOutBorder READ soldOutBorder CONSTANT)
    Q_PROPERTY(QColor markFill READ markFill CONSTANT)
    Q_PROPERTY(QColor markBorder READ markBorder CONSTANT)
    Q_PROPERTY(QColor pinEmpty READ pinEmpty CONSTANT)
public:
    explicit CashierAdjustmentPalette(QObject *parent = nullptr) : QObject(parent) {}

    static QColor voidAccent() { return QColor::fromRgb(0xD92D20); }
    static QColor errorInk() { return QColor::fromRgb(0xB42318); }
    static QColor soldOutInk() { return QColor::fromRgb(0xB42318); }
    static QColor soldOutFill() { return QColor::fromRgb(0xFFE4E2); }
    static QColor soldOutBorder() { return QColor::fromRgb(0xF04438); }
    static QColor markFill() { return QColor::fromRgb(0xFFF6E5); }
    static QColor markBorder() { return QColor::fromRgb(0xF5B54A); }
    static QColor pinEmpty() { return QColor::fromRgb(0xC5CAD3); }
};

} // namespace quorvale
