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
    // The cash tender's status card: still due, no change, change to give.
    Q_PROPERTY(QColor shortfallInk READ shortfallInk CONSTANT)
    Q_PROPERTY(QColor shortfallFill READ shortfallFill CONSTANT)
    Q_PROPERTY(QColor exactInk READ exactInk CONSTANT)
    Q_PROPERTY(QColor exactFill READ exactFill CONSTANT)
    Q_PROPERTY(QColor changeInk READ changeInk CONSTANT)
    Q_PROPERTY(QColor changeFill READ changeFill CONSTANT)
    // The invoice recipient card: a named buyer still missing, or the neutral frame.
    Q_PROPERTY(QColor recipientMissingBorder READ recipientMissingBorder CONSTANT)
    Q_PROPERTY(QColor recipientMissingFill READ recipientMissingFill CONSTANT)
    Q_PROPERTY(QColor recipientBorder READ recipientBorder CONSTANT)
    Q_PROPERTY(QColor recipientFill READ recipientFill CONSTANT)
    Q_PROPERTY(QColor paidShareFill READ paidShareFill CONSTANT)
    Q_PROPERTY(QColor partialFill READ partialFill CONSTANT)
    Q_PROPERTY(QColor partialBorder READ partialBorder CONSTANT)
    Q_PROPERTY(QColor partialInk READ partialInk CONSTANT)
public:
    explicit CheckoutPalette(QObject *parent = nullptr) : QObject(parent) {}

    static QColor success() { return QColor::fromRgb(0x16A34A); }
    static QColor attention() { return QColor::fromRgb(0xF59E0B); }
    static QColor noticeFill() { return QColor::fromRgb(0xFFF3CD); }
    static QColor noticeBorder() { return QColor::fromRgb(0xF0B429); }
    static QColor noticeInk() { return QColor::fromRgb(0x7A5000); }
    static QColor shortfallInk() { return QColor::fromRgb(0xB42318); }
    static QColor shortfallFill() { return QColor::fromRgb(0xFEF3F2); }
    static QColor exactInk() { return QColor::fromRgb(0x067647); }
    static QColor exactFill() { return QColor::fromRgb(0xECFDF3); }
    static QColor changeInk() { return QColor::fromRgb(0xB54708); }
    static QColor changeFill() { return QColor::fromRgb(0xFFFAEB); }
    static QColor recipientMissingBorder() { return QColor::fromRgb(0xF59E0B); }
    static QColor recipientMissingFill() { return QColor::fromRgb(0xFFF7ED); }
    static QColor recipientBorder() { return QColor::fromRgb(0xCBD5E1); }
    static QColor recipientFill() { return QColor::fromRgb(0xF8FAFC); }
    // A split's collected shares, and the note of what is still to collect.
    static QColor paidShareFill() { return QColor::fromRgb(0xDCFCE7); }
    static QColor partialFill() { return QColor::fromRgb(0xFFF7ED); }
    static QColor partialBorder() { return QColor::fromRgb(0xFED7AA); }
    static QColor partialInk() { return QColor::fromRgb(0x9A3412); }
};

} // namespace quorvale
