#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

namespace quorvale {

// The fixed colours of the cashier screen and its dialogs, named once; everything else comes
// from the skin. The amber notice asks the cashier to decide something before going on.
class CashierWorkspacePalette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor noticeFill READ noticeFill CONSTANT)
    Q_PROPERTY(QColor noticeBorder READ noticeBorder CONSTANT)
    Q_PROPERTY(QColor noticeIcon READ noticeIcon CONSTANT)
public:
    explicit CashierWorkspacePalette(QObject *parent = nullptr) : QObject(parent) {}

    static QColor noticeFill() { return QColor::fromRgba(0xFFFFF7E6); }
    static QColor noticeBorder() { return QColor::fromRgba(0xFFF4C15D); }
    static QColor noticeIcon() { return QColor::fromRgba(0xFF9A6700); }
};

} // namespace quorvale
