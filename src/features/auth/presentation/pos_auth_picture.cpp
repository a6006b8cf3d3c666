/*
 * Draws an image resource so that it fills the item, cropped around a focus height and clipped to
 * rounded corners. The setters store a value and ask for a repaint; the decoding, cropping and
 * scaling happen in paint(), which keeps the scaled result for the next repaint. Changing the
 * source or the focus empties m_shownFor and so forces a new cut, while the radius only shapes the
 * clip and leaves the kept image valid.
 */
#include "features/auth/presentation/pos_auth_picture.h"
#include "core/pos_logging.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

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
    m_shown = QImage();
    m_shownFor = QSize();
    if (!source.isEmpty() && !QImageReader(source).canRead())
        qCWarning(lcPosAuth).noquote() << "PosAuthPicture cannot read" << source;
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
    m_shownFor = QSize();
    emit focusYChanged();
    update();
}

QRectF PosAuthPicture::cropRect(const QSizeF &picture, const QSizeF &target, qreal focusY)
{
    if (picture.isEmpty() || target.isEmpty())
        return {};
    // Scale so the picture covers the target, then keep the part around the focus point.
    const qreal scale = std::max(target.width() / picture.width(), target.height() / picture.height());
    // With a 400x800 picture in a 200x200 item the scale is 0.5, so 400x400 picture pixels show. A
    // focusY of 0.9 would start at 520, and the clamp pulls that back to 400.
    const QSizeF shown(target.width() / scale, target.height() / scale);
    const qreal x = (picture.width() - shown.width()) / 2;
    const qreal y = std::clamp(picture.height() * focusY - shown.height() / 2, 0.0,
                               picture.height() - shown.height());
    return QRectF(QPointF(x, y), shown);
}

void PosAuthPicture::paint(QPainter *painter)
{
    const QRectF target(0, 0, width(), height());
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (target.size() * ratio).toSize();
    if (pixels.isEmpty())
        return;
    if (m_shownFor != pixels) {
        // Decoded for the moment it takes to cut out and scale the shown part.
        const QImage picture(m_source);
        const QRectF source = cropRect(picture.size(), target.size(), m_focusY);
        m_shown = source.isEmpty() ? QImage()
                                   : picture.copy(source.toAlignedRect())
                                         .scaled(pixels, Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation);
        // Recorded even when the decode gave nothing, so an unreadable picture is not tried again
        // on each repaint.
        m_shownFor = pixels;
    }
    if (m_shown.isNull())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(target, m_radius, m_radius);
    painter->setClipPath(clip);
    painter->drawImage(target, m_shown);
}

} // namespace quorvale
