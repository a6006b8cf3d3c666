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
    // The small fact chips of a notice card: plain, and urgent (a long wait, an amount to check).
    Q_PROPERTY(QColor chipFill READ chipFill CONSTANT)
    Q_PROPERTY(QColor chipInk READ chipInk CONSTANT)
    Q_PROPERTY(QColor urgentChipFill READ urgentChipFill CONSTANT)
    Q_PROPERTY(QColor urgentChipRim READ urgentChipRim CONSTANT)
    Q_PROPERTY(QColor urgentChipInk READ urgentChipInk CONSTANT)
    // A guest's special request on an addition's line; the red box of a refused decision.
    Q_PROPERTY(QColor requestFill READ requestFill CONSTANT)
    Q_PROPERTY(QColor requestRim READ requestRim CONSTANT)
    Q_PROPERTY(QColor requestInk READ requestInk CONSTANT)
    Q_PROPERTY(QColor errorFill READ errorFill CONSTANT)
    Q_PROPERTY(QColor errorRim READ errorRim CONSTANT)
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
    static QColor chipFill() { return QColor::fromRgb(0xF1F4FA); }
    static QColor chipInk() { return QColor::fromRgb(0x31415F); }
    static QColor urgentChipFill() { return QColor::fromRgb(0xFFEBE8); }
    static QColor urgentChipRim() { return QColor::fromRgb(0xFFB4AB); }
    static QColor urgentChipInk() { return QColor::fromRgb(0xD92D20); }
    static QColor requestFill() { return QColor::fromRgb(0xFFF6E0); }
    static QColor requestRim() { return QColor::fromRgb(0xF5C26B); }
    static QColor requestInk() { return QColor::fromRgb(0x7A4A00); }
    static QColor errorFill() { return QColor::fromRgb(0xFEEEEC); }
    static QColor errorRim() { return QColor::fromRgb(0xFDA29B); }
};

} // namespace quorvale
