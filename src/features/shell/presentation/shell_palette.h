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
    // On the coloured top bar: a live connection and a good battery; a weak one; a low battery.
    Q_PROPERTY(QColor statusGood READ statusGood CONSTANT)
    Q_PROPERTY(QColor statusWarning READ statusWarning CONSTANT)
    Q_PROPERTY(QColor statusLow READ statusLow CONSTANT)
    Q_PROPERTY(QColor unlitBar READ unlitBar CONSTANT)
    Q_PROPERTY(QColor unknownBatteryFill READ unknownBatteryFill CONSTANT)
    // Printer trouble: some printers down; printing impossible.
    Q_PROPERTY(QColor printerIssue READ printerIssue CONSTANT)
    Q_PROPERTY(QColor printerUnavailable READ printerUnavailable CONSTANT)
    // The card of an unreachable printer.
    Q_PROPERTY(QColor printerCardFill READ printerCardFill CONSTANT)
    Q_PROPERTY(QColor printerCardRim READ printerCardRim CONSTANT)
    // The count on the message bell.
    Q_PROPERTY(QColor bellBadge READ bellBadge CONSTANT)
    // The shift badge without an open shift.
    Q_PROPERTY(QColor shiftClosedFill READ shiftClosedFill CONSTANT)
    Q_PROPERTY(QColor shiftClosedInk READ shiftClosedInk CONSTANT)
public:
    explicit ShellPalette(QObject *parent = nullptr) : QObject(parent) {}

    static QColor subtleInk() { return QColor::fromRgb(0x616161); }
    static QColor statusGood() { return QColor::fromRgb(0xB9FBC0); }
    static QColor statusWarning() { return QColor::fromRgb(0xFFC857); }
    static QColor statusLow() { return QColor::fromRgb(0xFF6B6B); }
    static QColor unlitBar() { return QColor::fromRgbF(1, 1, 1, 0.32f); }
    static QColor unknownBatteryFill() { return QColor::fromRgbF(1, 1, 1, 0.7f); }
    static QColor printerIssue() { return QColor::fromRgb(0xF59E0B); }
    static QColor printerUnavailable() { return QColor::fromRgb(0xD92D20); }
    static QColor printerCardFill() { return QColor::fromRgb(0xFFF4E5); }
    static QColor printerCardRim() { return QColor::fromRgb(0xFDBA74); }
    static QColor bellBadge() { return QColor::fromRgb(0xFF3B30); }
    static QColor shiftClosedFill() { return QColor::fromRgb(0xFFB020); }
    static QColor shiftClosedInk() { return QColor::fromRgb(0x5C3D00); }
};

} // namespace quorvale
