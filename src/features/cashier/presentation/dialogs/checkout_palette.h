#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

namespace quorvale {

// The colours with a meaning of the checkout dialogs, named once: green for success, amber for
// what still needs attention. Everything else comes from the skin and the dialog kit.
class CheckoutPalette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor success READ success CONSTANT)
    Q_PROPERTY(QColor attention READ attention CONSTANT)
    Q_PROPERTY(QColor noticeFill READ noticeFill CONSTANT)
    Q_PROPERTY(QColor noticeBorder READ noticeBorder CONSTANT)
    Q_PROPERTY(QColor noticeInk READ noticeInk CONSTANT)
public:
    explicit CheckoutPalette(QObject *parent = nullptr) : QObject(parent) {}

    static QColor success() { return QColor::fromRgb(0x16A34A); }
    static QColor attention() { return QColor::fromRgb(0xF59E0B); }
    static QColor noticeFill() { return QColor::fromRgb(0xFFF3CD); }
    static QColor noticeBorder() { return QColor::fromRgb(0xF0B429); }
    static QColor noticeInk() { return QColor::fromRgb(0x7A5000); }
};

} // namespace quorvale
