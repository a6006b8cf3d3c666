#pragma once

#include <QImage>
#include <QQuickPaintedItem>

namespace quorvale {

// A picture that fills its item, cropped around a focus point and with rounded corners; the
// plain Image element can neither round nor move the crop off the centre.
class PosAuthPicture : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // A resource path (":/assets/...").
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // Where the crop centres, as a share of the picture's height (0.5 is the middle).
    Q_PROPERTY(qreal focusY READ focusY WRITE setFocusY NOTIFY focusYChanged)
public:
    explicit PosAuthPicture(QQuickItem *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal focusY() const { return m_focusY; }
    void setFocusY(qreal focusY);

    // The part of a picture of `picture` size shown in an item of `target` size.
    static QRectF cropRect(const QSizeF &picture, const QSizeF &target, qreal focusY);

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void radiusChanged();
    void focusYChanged();

private:
    QString m_source;
    // Only the part shown, at the size shown: the whole picture decoded would stay in memory
    // for as long as the screen shows (4 MB for the sign-in picture).
    QImage m_shown;
    QSize m_shownFor;
    qreal m_radius = 12;
    qreal m_focusY = 0.5;
};

} // namespace quorvale
