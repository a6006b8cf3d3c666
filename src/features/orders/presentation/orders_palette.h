#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

namespace quorvale {

// The colours with a meaning of the order detail, named once: amber for the order note, orange
// for an addition that waits and for a takeaway still in the kitchen, grey for settled
// sections, green for a takeaway ready to hand over, red for lines that no longer count.
// Everything else comes from the skin and the dialog kit.
class OrdersPalette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor noteFill READ noteFill CONSTANT)
    Q_PROPERTY(QColor noteBorder READ noteBorder CONSTANT)
    Q_PROPERTY(QColor noteInk READ noteInk CONSTANT)
    Q_PROPERTY(QColor waitingFill READ waitingFill CONSTANT)
    Q_PROPERTY(QColor waitingBorder READ waitingBorder CONSTANT)
    Q_PROPERTY(QColor waitingAccent READ waitingAccent CONSTANT)
    Q_PROPERTY(QColor settledFill READ settledFill CONSTANT)
    Q_PROPERTY(QColor settledBorder READ settledBorder CONSTANT)
    Q_PROPERTY(QColor settledPill READ settledPill CONSTANT)
    Q_PROPERTY(QColor settledPillInk READ settledPillInk CONSTANT)
    Q_PROPERTY(QColor readyFill READ readyFill CONSTANT)
    Q_PROPERTY(QColor readyBorder READ readyBorder CONSTANT)
    Q_PROPERTY(QColor readyAccent READ readyAccent CONSTANT)
    Q_PROPERTY(QColor goneInk READ goneInk CONSTANT)
    Q_PROPERTY(QColor gonePill READ gonePill CONSTANT)
    Q_PROPERTY(QColor gonePillInk READ gonePillInk CONSTANT)
public:
    explicit OrdersPalette(QObject *parent = nullptr) : QObject(parent) {}

    static QColor noteFill() { return QColor::fromRgb(0xFFF8E1); }
    static QColor noteBorder() { return QColor::fromRgb(0xF0B429); }
    static QColor noteInk() { return QColor::fromRgb(0x7A5000); }
    static QColor waitingFill() { return QColor::fromRgb(0xFFF4E5); }
    static QColor waitingBorder() { return QColor::fromRgb(0xFDBA74); }
    static QColor waitingAccent() { return QColor::fromRgb(0xEA580C); }
    static QColor settledFill() { return QColor::fromRgb(0xF8FAFC); }
    static QColor settledBorder() { return QColor::fromRgb(0xE2E8F0); }
    static QColor settledPill() { return QColor::fromRgb(0xE2E8F0); }
    static QColor settledPillInk() { return QColor::fromRgb(0x475569); }
    static QColor readyFill() { return QColor::fromRgb(0xECFDF3); }
    static QColor readyBorder() { return QColor::fromRgb(0x86EFAC); }
    static QColor readyAccent() { return QColor::fromRgb(0x15803D); }
    static QColor goneInk() { return QColor::fromRgb(0x9CA3AF); }
    static QColor gonePill() { return QColor::fromRgb(0xFEE2E2); }
    static QColor gonePillInk() { return QColor::fromRgb(0xB91C1C); }
};

} // namespace quorvale
