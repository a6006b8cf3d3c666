#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

namespace quorvale {

// The fixed colours of the update screens, named once: the good and the attention state of the
// status cards, the notices, the latest-version amount and the boxes of the update dialog.
class POSUpdatePalette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor good READ good CONSTANT)
    Q_PROPERTY(QColor attention READ attention CONSTANT)
    Q_PROPERTY(QColor failure READ failure CONSTANT)
    Q_PROPERTY(QColor permission READ permission CONSTANT)
    Q_PROPERTY(QColor noticeInk READ noticeInk CONSTANT)
    Q_PROPERTY(QColor latestVersion READ latestVersion CONSTANT)
    Q_PROPERTY(QColor notesFill READ notesFill CONSTANT)
    Q_PROPERTY(QColor notesOutline READ notesOutline CONSTANT)
    Q_PROPERTY(QColor safetyFill READ safetyFill CONSTANT)
    Q_PROPERTY(QColor safetyOutline READ safetyOutline CONSTANT)
    Q_PROPERTY(QColor titleInk READ titleInk CONSTANT)
public:
    explicit POSUpdatePalette(QObject *parent = nullptr) : QObject(parent) {}

    static QColor good() { return QColor::fromRgba(0xFF18A058); }
    static QColor attention() { return QColor::fromRgba(0xFFF08C00); }
    static QColor failure() { return QColor::fromRgba(0xFFD92D20); }
    static QColor permission() { return QColor::fromRgba(0xFFF59E0B); }
    static QColor noticeInk() { return QColor::fromRgba(0xFF374151); }
    static QColor latestVersion() { return QColor::fromRgba(0xFF18A058); }
    static QColor notesFill() { return QColor::fromRgba(0xFFF8FAFC); }
    static QColor notesOutline() { return QColor::fromRgba(0xFFE2E8F0); }
    static QColor safetyFill() { return QColor::fromRgba(0xFFFFFBEB); }
    // The amber of the safety notice at 35 % opacity.
    static QColor safetyOutline() { return QColor::fromRgba(0x59F59E0B); }
    static QColor titleInk() { return QColor::fromRgba(0xFF0F172A); }
};

} // namespace quorvale
