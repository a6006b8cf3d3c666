#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QStringList>

namespace quorvale {

// The line icons that only the sign-in and activation screens use (cash register, service
// status, account, store ...), drawn on the same 24-unit grid as the kit's PosIcon. An unknown
// name draws nothing.
class PosAuthIcon : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
public:
    explicit PosAuthIcon(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal size() const { return m_size; }
    void setSize(qreal size);

    static const QStringList &names();

    void paint(QPainter *painter) override;

signals:
    void nameChanged();
    void colorChanged();
    void sizeChanged();

private:
    QString m_name;
    QColor m_color = Qt::black;
    qreal m_size = 24;
};

// The kit's icon of that name when the kit draws it, else the fallback.
QString posKitIconOr(const QString &name, const QString &fallback);

} // namespace quorvale
