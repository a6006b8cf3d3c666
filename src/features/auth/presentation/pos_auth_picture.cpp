#include "features/auth/presentation/pos_auth_picture.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quorvale {

PosAuthPicture::PosAuthPicture(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PosAuthPicture::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    m_image = QImage(source);
    if (m_image.isNull() && !source.isEmpty())
        qWarning().noquote() << "PosAuthPicture cannot read" << source;
    emit sourceChanged();
    update();
}

void PosAuthPicture::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void PosAuthPicture::setFocusY(qreal focusY)
{
    if (qFuzzyCompare(focusY, m_focusY))
        return;
    m_focusY = focusY;
    emit focusYChanged();
    update();
}

QRectF PosAuthPicture::cropRect(const QSizeF &picture, const QSizeF &target, qreal focusY)
{
    if (picture.isEmpty() || target.isEmpty())
        return {};
    // Scale so the picture covers the target, then keep the part around the focus point.
    const qreal scale = std::max(target.width() / picture.width(), target.height() / picture.height());
    const QSizeF shown(target.width() / scale, target.height() / scale);
    const qreal x = (picture.width() - shown.width()) / 2;
    const qreal y = std::clamp(picture.height() * focusY - shown.height() / 2, 0.0,
                               picture.height() - shown.height());
    return QRectF(QPointF(x, y), shown);
}

void PosAuthPicture::paint(QPainter *painter)
{
    const QRectF target(0, 0, width(), height());
    const QRectF source = cropRect(m_image.size(), target.size(), m_focusY);
    if (source.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(target, m_radius, m_radius);
    painter->setClipPath(clip);
    painter->drawImage(target, m_image, source);
}

} // namespace quorvale
