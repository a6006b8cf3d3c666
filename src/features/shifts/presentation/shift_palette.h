#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

namespace quorvale {

// The fixed colours of the shift dialogs, named once; every other colour comes from the cashier
// skin (PosTheme) or the dialog kit (PosKit).
class ShiftPalette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // A count that differs from the system: the card's border, and its figures and notes.
    Q_PROPERTY(QColor differenceRim READ differenceRim CONSTANT)
    Q_PROPERTY(QColor differenceInk READ differenceInk CONSTANT)
    // The panel of a load that failed.
    Q_PROPERTY(QColor failureFill READ failureFill CONSTANT)
    Q_PROPERTY(QColor failureRim READ failureRim CONSTANT)
    Q_PROPERTY(QColor failureInk READ failureInk CONSTANT)
    // Confirmed by the system: the policy note's icon, a recorded movement.
    Q_PROPERTY(QColor confirmed READ confirmed CONSTANT)
public:
    explicit ShiftPalette(QObject *parent = nullptr) : QObject(parent) {}

    static QColor differenceRim() { return QColor::fromRgb(0xF59E0B); }
    static QColor differenceInk() { return QColor::fromRgb(0x92400E); }
    static QColor failureFill() { return QColor::fromRgb(0xFEF2F2); }
    static QColor failureRim() { return QColor::fromRgb(0xF87171); }
    static QColor failureInk() { return QColor::fromRgb(0x991B1B); }
    static QColor confirmed() { return QColor::fromRgb(0x16A34A); }
};

} // namespace quorvale
