#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSizeF>

namespace quorvale {

// Where the message at the foot of a window goes. Centred at the foot, at most 560 wide; when
// that would cover an area the screen keeps clear (scene rectangles: an open dialog, the action
// at a screen's foot), it moves along the foot to the widest stretch beside those areas that
// still holds a message at least 288 wide, and otherwise rises just above the highest area it
// would cover. Where even that covers one (a dialog as tall as the window), it waits.
struct PosSnackBarFrame {
    static constexpr qreal maximumWidth = 560;
    static constexpr qreal minimumWidth = 288;
    static constexpr qreal sideMargin = 12;
    static constexpr qreal footMargin = 16;
    static constexpr qreal gap = 8;

    qreal x = 0;
    qreal y = 0;
    qreal width = 0;
    // No place leaves the areas clear: the message stays out of sight until one does.
    bool waits = false;

    bool operator==(const PosSnackBarFrame &) const = default;

    static PosSnackBarFrame place(const QSizeF &window, qreal height,
                                  const QList<QRectF> &keepClear);
};

// The attached object of PosKeepClear: `PosKeepClear.enabled: true` on an item asks the messages
// at the foot of its window to leave it clear, while it is shown.
class PosKeepClearAttached : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
public:
    explicit PosKeepClearAttached(QObject *object);
    ~PosKeepClearAttached() override;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // The parts of the window's shown items to keep clear, in scene coordinates: each item cut
    // to what its clipping ancestors and the window let show.
    static QList<QRectF> areasIn(const QQuickWindow *window);

signals:
    void enabledChanged();

private:
    QPointer<QQuickItem> m_item;
    bool m_enabled = false;
};

// An area the messages at the foot of the window leave clear (the action a screen keeps at its
// foot), marked in QML with `PosKeepClear.enabled: true`.
class PosKeepClear : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(PosKeepClearAttached)
    QML_UNCREATABLE("PosKeepClear is only an attached property")
public:
    static PosKeepClearAttached *qmlAttachedProperties(QObject *object)
    {
        return new PosKeepClearAttached(object);
    }
};

// Places the snack bar popup: give it the item the popup is placed in (the window's content)
// and the popup's height; it gives the popup's x, y and width, or that it waits, and follows the
// window's size and the areas to keep clear as they come and move (a dialog opened, a workspace
// scrolled sideways) frame by frame.
class PosSnackBarPlacement : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *area READ area WRITE setArea NOTIFY areaChanged)
    Q_PROPERTY(qreal barHeight READ barHeight WRITE setBarHeight NOTIFY barHeightChanged)
    Q_PROPERTY(qreal x READ x NOTIFY frameChanged)
    Q_PROPERTY(qreal y READ y NOTIFY frameChanged)
    Q_PROPERTY(qreal width READ width NOTIFY frameChanged)
    Q_PROPERTY(bool waits READ waits NOTIFY frameChanged)
public:
    explicit PosSnackBarPlacement(QObject *parent = nullptr);

    QQuickItem *area() const { return m_area; }
    void setArea(QQuickItem *area);
    qreal barHeight() const { return m_barHeight; }
    void setBarHeight(qreal height);
    qreal x() const { return m_frame.x; }
    qreal y() const { return m_frame.y; }
    qreal width() const { return m_frame.width; }
    bool waits() const { return m_frame.waits; }

signals:
    void areaChanged();
    void barHeightChanged();
    void frameChanged();

private:
    void follow();
    void update();

    QPointer<QQuickItem> m_area;
    QPointer<QQuickWindow> m_window;
    qreal m_barHeight = 0;
    PosSnackBarFrame m_frame;
};

} // namespace quorvale
