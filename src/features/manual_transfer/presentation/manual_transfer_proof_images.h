#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickPaintedItem>
#include <QSize>

#include "shared/presentation/pos_dialog_host.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace quorvale {

// A proof image is outside input: it is decoded by Qt's image readers inside their allocation
// limit, and anything empty, undecodable or too large gives a null image. With `cover` the
// image is scaled to cover that size and cut to it around its centre, so a thumbnail never
// holds the whole picture in memory beyond the decoding itself.
QImage decodeManualTransferProof(const QByteArray &bytes, const QSize &cover = {});

// One proof of one request, loaded once for as long as it lives: "loading", then "ready" with
// its thumbnail or "broken" (the load failed, gave no bytes or no decodable image).
class ManualTransferProofThumbnail : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("kept by the transfer screens")
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QImage image READ image NOTIFY changed)
public:
    // The shown size of a thumbnail; it is decoded at twice that for sharp screens.
    static constexpr QSize shownSize { 132, 160 };
    // Bigger answers are not decoded at all.
    static constexpr qsizetype maxBytes = 20 * 1024 * 1024;
    using Loader = std::function<QCoro::Task<QByteArray>()>;

    ManualTransferProofThumbnail(qint64 requestId, qint64 proofId, QObject *parent = nullptr);

    qint64 requestId() const { return m_requestId; }
    qint64 proofId() const { return m_proofId; }
    QString status() const { return m_status; }
    QImage image() const { return m_image; }
    // The whole picture, for the zoom view; null unless the thumbnail is ready.
    QImage fullImage() const;

    // Starts the one load; later calls do nothing.
    void load(Loader loader);

signals:
    void changed();

private:
    QCoro::Task<> run(Loader loader);
    void finish(QByteArray bytes);

    qint64 m_requestId;
    qint64 m_proofId;
    bool m_started = false;
    QString m_status = QStringLiteral("loading");
    QImage m_image;
    QByteArray m_bytes;
};

// The thumbnails of a screen, one per request and proof id, kept across reloads of the list and
// of the record so that a shown proof is fetched once.
class ManualTransferProofShelf : public QObject
{
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<QByteArray>(qint64 requestId, qint64 proofId)>;

    explicit ManualTransferProofShelf(Loader loader, QObject *parent = nullptr);

    // The thumbnail of that proof, its load started the first time it is asked for.
    ManualTransferProofThumbnail *thumbnail(qint64 requestId, qint64 proofId);

private:
    Loader m_loader;
    QHash<QString, ManualTransferProofThumbnail *> m_thumbnails;
};

class ManualTransferController;
// The bytes of a proof through the review controller; nothing once the controller is gone.
QCoro::Task<QByteArray> loadManualTransferProof(
    QPointer<ManualTransferController> controller, qint64 requestId, qint64 proofId);

// Paints an image into its bounds: cut to fill them, or whole and centred when `fit`.
class ManualTransferProofPicture : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(bool fit READ fit WRITE setFit NOTIFY imageChanged)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY imageChanged)
public:
    explicit ManualTransferProofPicture(QQuickItem *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    bool fit() const { return m_fit; }
    void setFit(bool fit);
    QSize imageSize() const { return m_image.size(); }

    void paint(QPainter *painter) override;

signals:
    void imageChanged();

private:
    QImage m_image;
    bool m_fit = false;
};

// The whole proof image in a view that pans and zooms; only its close button closes it.
class ManualTransferProofZoomState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showManualTransferProofZoom")
    Q_PROPERTY(QImage image READ image CONSTANT)
public:
    explicit ManualTransferProofZoomState(QImage image, QObject *parent = nullptr)
        : PosDialogSession(parent)
        , m_image(std::move(image))
    {
    }
    QImage image() const { return m_image; }

private:
    QImage m_image;
};

QCoro::Task<> showManualTransferProofZoom(QPointer<QQuickItem> context, QImage image);

} // namespace quorvale
