/*
 * Loads payment proofs, decodes them and draws them. The shelf creates a thumbnail on first
 * request and starts its load; the bytes arrive through the controller, and finish() turns them
 * into a small cropped image or the broken state. The encoded bytes are kept, so the zoom view can
 * decode the whole picture when it is needed. The painted item then draws whichever image it is
 * given, filled or fitted.
 */
#include "features/manual_transfer/presentation/manual_transfer_proof_images.h"

#include "core/pos_async.h"
#include "features/manual_transfer/application/manual_transfer_controller.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPointer>

namespace quorvale {

QImage decodeManualTransferProof(const QByteArray &bytes, const QSize &cover)
{
    // The size is checked before a reader sees the data; exactly 20 MiB still passes.
    if (bytes.isEmpty() || bytes.size() > ManualTransferProofThumbnail::maxBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    // Without a cover, or when the reader cannot tell the size in advance, this step is skipped
    // and the picture is decoded at its own size.
    if (cover.isValid() && original.isValid() && !original.isEmpty()) {
        // The larger ratio makes both sides reach the cover. For a cover of 264x320 and an
        // original of 1000x2000 the ratios are 0.264 and 0.16, so the image is scaled to 264x528
        // and the clip starts at y = (528 - 320) / 2 = 104.
        const qreal scale = std::max(qreal(cover.width()) / original.width(),
            qreal(cover.height()) / original.height());
        const QSize scaled(std::max(1, qRound(original.width() * scale)),
            std::max(1, qRound(original.height() * scale)));
        reader.setScaledSize(scaled);
        reader.setScaledClipRect(QRect(QPoint((scaled.width() - cover.width()) / 2,
                                           (scaled.height() - cover.height()) / 2),
            cover));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image;
}

ManualTransferProofThumbnail::ManualTransferProofThumbnail(
    qint64 requestId, qint64 proofId, QObject *parent)
    : QObject(parent)
    , m_requestId(requestId)
    , m_proofId(proofId)
{
}

// Decodes again on each call, without a cover, so callers should hold on to the result instead of
// asking repeatedly.
QImage ManualTransferProofThumbnail::fullImage() const
{
    if (m_status != QLatin1String("ready"))
        return {};
    return decodeManualTransferProof(m_bytes);
}

// The flag is set before the coroutine starts and is never reset, so a broken proof is not fetched
// again by this object.
void ManualTransferProofThumbnail::load(Loader loader)
{
    if (m_started)
        return;
    m_started = true;
    posSpawn(run(std::move(loader)));
}

// The loader is taken by value, so it lives in the coroutine for as long as the fetch runs. The
// thumbnail itself may be destroyed meanwhile, in which case the bytes are dropped.
QCoro::Task<> ManualTransferProofThumbnail::run(Loader loader)
{
    QPointer<ManualTransferProofThumbnail> self(this);
    QByteArray bytes;
    try {
        QCoro::Task<QByteArray> fetch = loader();
        bytes = co_await std::move(fetch);
    } catch (...) {
        // Any failure, a 401 included, only shows the broken-image box.
        bytes.clear();
    }
    if (self)
        finish(std::move(bytes));
}

// Empty bytes from a failed load decode to a null image, so every failure ends in the same broken
// state. Status, image and bytes are all set before changed() is emitted, so a listener sees them
// together.
void ManualTransferProofThumbnail::finish(QByteArray bytes)
{
    const QSize decoded = shownSize * 2;
    m_image = decodeManualTransferProof(bytes, decoded);
    if (m_image.isNull()) {
        m_status = QStringLiteral("broken");
    } else {
        m_status = QStringLiteral("ready");
        m_bytes = std::move(bytes);
    }
    emit changed();
}

ManualTransferProofShelf::ManualTransferProofShelf(Loader loader, QObject *parent)
    : QObject(parent)
    , m_loader(std::move(loader))
{
}

// The dash keeps the ids apart: request 1 with proof 23 gives "1-23", request 12 with proof 3
// gives "12-3". The shelf is the parent of its thumbnails and removes none, so a returned pointer
// is valid while the shelf lives.
ManualTransferProofThumbnail *ManualTransferProofShelf::thumbnail(qint64 requestId, qint64 proofId)
{
    const QString key = QString::number(requestId) + QLatin1Char('-') + QString::number(proofId);
    ManualTransferProofThumbnail *&held = m_thumbnails[key];
    if (!held) {
        held = new ManualTransferProofThumbnail(requestId, proofId, this);
        Loader loader = m_loader;
        held->load([loader, requestId, proofId] { return loader(requestId, proofId); });
    }
    return held;
}

// The controller pointer is passed by value and checked before the call; empty bytes then show up
// as a broken thumbnail.
QCoro::Task<QByteArray> loadManualTransferProof(
    QPointer<ManualTransferController> controller, qint64 requestId, qint64 proofId)
{
    if (!controller)
        co_return QByteArray();
    QCoro::Task<QByteArray> fetch = controller->loadProof(requestId, proofId);
    QByteArray bytes = co_await std::move(fetch);
    co_return bytes;
}

ManualTransferProofPicture::ManualTransferProofPicture(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ManualTransferProofPicture::setImage(const QImage &image)
{
    // QImage compares pixels, so an equal picture causes neither a signal nor a repaint.
    if (image == m_image)
        return;
    m_image = image;
    emit imageChanged();
    update();
}

void ManualTransferProofPicture::setFit(bool fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    emit imageChanged();
    update();
}

void ManualTransferProofPicture::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF bounds(width(), height());
    // For a 1000x2000 image in a 500x500 item, fitting gives 250x500 placed at x = 125, while
    // filling gives 500x1000 placed at y = -250.
    QSizeF drawn = QSizeF(m_image.size()).scaled(
        bounds, m_fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    const QRectF target(QPointF((bounds.width() - drawn.width()) / 2,
                            (bounds.height() - drawn.height()) / 2),
        drawn);
    // When filling, the target is larger than the item, and the clip cuts off what sticks out.
    painter->setClipRect(QRectF(QPointF(0, 0), bounds));
    painter->drawImage(target, m_image);
}

// Finishes when the dialog host's task does. The session owns the image, so the thumbnail it came
// from may go away while the zoom is open.
QCoro::Task<> showManualTransferProofZoom(QPointer<QQuickItem> context, QImage image)
{
    auto state = std::make_unique<ManualTransferProofZoomState>(std::move(image));
    const QUrl url = PosDialogHost::dialogUrl(
        QStringLiteral("features/manual_transfer/presentation/ManualTransferProofZoomDialog.qml"));
    QCoro::Task<std::optional<QVariant>> shown = PosDialogHost::open(context, url, std::move(state));
    co_await std::move(shown);
}

} // namespace quorvale
