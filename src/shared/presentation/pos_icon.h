#pragma once

#include "shared/presentation/pos_layout_mirroring.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QStringList>

namespace quorvale {

// An icon of the terminal. `name` picks it: a Material Design icon name (the icon font is
// compiled into the application), one of the terminal's own names for the same icons
// ("admin", "desktop", "hourglass", "receipt_filled"), or one of the few drawn here because the
// font has no such icon ("receipt", the outlined receipt). An unknown name draws nothing and
// warns. Icons that point a way (backspace, sign-in, arrows) mirror under right-to-left layout.
class PosIcon : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
public:
    explicit PosIcon(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal size() const { return m_size; }
    void setSize(qreal size);

    // Whether a name draws anything.
    static bool exists(const QString &name);
    // Whether the icon points a way and so mirrors right to left.
    static bool isDirectional(const QString &name);
    // The family of the icon font, loaded on first use; empty when it cannot be loaded.
    static QString fontFamily();

    void paint(QPainter *painter) override;

signals:
    void nameChanged();
    void colorChanged();
    void sizeChanged();

protected:
    void componentComplete() override;

private:
    QString m_name;
    QColor m_color = Qt::black;
    qreal m_size = 24;
    PosLayoutMirroring m_mirroring { [this] { update(); } };
};

} // namespace quorvale
