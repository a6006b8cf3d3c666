#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

namespace quorvale {

// The fixed colours of the bank-transfer review, named once; every other colour comes from the
// cashier skin (PosTheme) or the dialog kit (PosKit).
class ManualTransferPalette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The statuses of a request.
    Q_PROPERTY(QColor submitted READ submitted CONSTANT)
    Q_PROPERTY(QColor reviewing READ reviewing CONSTANT)
    Q_PROPERTY(QColor confirmed READ confirmed CONSTANT)
    Q_PROPERTY(QColor rejected READ rejected CONSTANT)
    Q_PROPERTY(QColor other READ other CONSTANT)
    // The evidence warning, the shift and disabled banners.
    Q_PROPERTY(QColor noticeFill READ noticeFill CONSTANT)
    Q_PROPERTY(QColor noticeRim READ noticeRim CONSTANT)
    Q_PROPERTY(QColor noticeInk READ noticeInk CONSTANT)
    // The error banner.
    Q_PROPERTY(QColor errorFill READ errorFill CONSTANT)
    Q_PROPERTY(QColor errorRim READ errorRim CONSTANT)
    Q_PROPERTY(QColor errorInk READ errorInk CONSTANT)
    // The frame of a proof and the box of one that cannot be shown.
    Q_PROPERTY(QColor proofRim READ proofRim CONSTANT)
    Q_PROPERTY(QColor proofFill READ proofFill CONSTANT)
public:
    explicit ManualTransferPalette(QObject *parent = nullptr) : QObject(parent) {}

    static QColor submitted() { return QColor::fromRgb(0xF59E0B); }
    static QColor reviewing() { return QColor::fromRgb(0x2563EB); }
    static QColor confirmed() { return QColor::fromRgb(0x16A34A); }
    static QColor rejected() { return QColor::fromRgb(0xDC2626); }
    static QColor other() { return QColor::fromRgb(0x64748B); }
    static QColor noticeFill() { return QColor::fromRgb(0xFFF7E6); }
    static QColor noticeRim() { return QColor::fromRgb(0xFBBF24); }
    static QColor noticeInk() { return QColor::fromRgb(0x92400E); }
    static QColor errorFill() { return QColor::fromRgb(0xFEF2F2); }
    static QColor errorRim() { return QColor::fromRgb(0xF87171); }
    static QColor errorInk() { return QColor::fromRgb(0xB91C1C); }
    static QColor proofRim() { return QColor::fromRgb(0xD1D5DB); }
    static QColor proofFill() { return QColor::fromRgb(0xF3F4F6); }
};

} // namespace quorvale
