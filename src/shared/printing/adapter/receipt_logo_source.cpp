/*
 * Downloads a receipt logo and converts it to a raster for the thermal printer. rasterize checks
 * the address against the policy, download follows redirects by hand and checks every hop again,
 * and fetchOnce makes one request under a size cap and two time-outs. rasterizeBytes then scales
 * and converts the image. Each refusal is thrown as a runtime_error with a short message. The
 * network manager is created on the first download and reused, so the source must outlive its
 * running downloads.
 */
#include "shared/printing/adapter/receipt_logo_source.h"

#include "pos_build_config.h"
#include "shared/data/api/pos_capped_reply_body.h"
#include "shared/data/api/pos_stop_reply.h"
#include "shared/printing/raster/thermal_image_rasterizer.h"
#include "shared/printing/transport/event_waiter.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <stdexcept>

namespace quorvale {

namespace {

// Counts from the first call, so only differences between two readings mean anything. It does not
// follow changes of the wall clock.
qint64 nowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

QString notDownloadedMessage()
{
    return QStringLiteral("Receipt logo could not be downloaded");
}

struct Fetched {
    QByteArray body;
    QUrl redirect; // set when the answer is a redirect
};

// One request, no redirect followed. Reading stops as soon as the body passes the cap.
QCoro::Task<Fetched> fetchOnce(QNetworkAccessManager *network, QUrl url)
{
    QNetworkRequest request(url);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network->get(request);
    // A body over the cap or a time-out ends this while the transfer may just have ended too.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) {
            // Disconnecting comes first so that stopping the reply cannot signal into locals that
            // are already gone. Deletion is left to the event loop, as the reply may still be on
            // the call stack.
            r->disconnect();
            posStopReply(r);
            r->deleteLater();
        });
    // Until the request is out, the connect time-out runs; then the receive time-out,
    // restarted by every piece of progress.
    bool sent = false;
    qint64 lastProgressMs = nowMs();
    EventWaiter waiter;
    const auto progressed = [&](bool sending) {
        sent = sent || sending;
        lastProgressMs = nowMs();
        waiter.notify();
    };
    QObject::connect(
        reply, &QNetworkReply::requestSent, waiter.context(), [progressed] { progressed(true); });
    // Headers that arrive prove the request is out, so they switch to the receive time-out as
    // well.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, waiter.context(),
        [progressed] { progressed(true); });
    QObject::connect(
        reply, &QNetworkReply::readyRead, waiter.context(), [progressed] { progressed(false); });
    QObject::connect(
        reply, &QNetworkReply::finished, waiter.context(), [&waiter] { waiter.notify(); });

    PosCappedReplyBody capped(reply, ReceiptLogoSource::maxBytes);
    // Each wake-up, by event or by time-out, only leads to a new look at the state. The cap is
    // tested before the end, so an oversized body is refused even when it is complete.
    for (;;) {
        if (capped.tooLarge())
            fail(ReceiptLogoSource::invalidMessage());
        if (reply->isFinished())
            break;
        // The deadline moves with the last progress and does not limit the whole transfer. If the
        // time-out were 10000 and progress came at 2000, a look at 5000 would wait 7000 more.
        const qint64 deadline = lastProgressMs
            + (sent ? ReceiptLogoSource::receiveTimeoutMs : ReceiptLogoSource::connectTimeoutMs);
        const qint64 left = deadline - nowMs();
        if (left <= 0)
            fail(notDownloadedMessage());
        co_await waiter.wait(std::chrono::milliseconds(left));
    }

    QByteArray body = capped.take();
    // Asked again because the loop also ends on a finished reply, and taking the body comes after
    // its last test.
    if (capped.tooLarge())
        fail(ReceiptLogoSource::invalidMessage());
    // Without an HTTP answer the attribute is empty and gives 0, which the range check below turns
    // into a failed download.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status <= 399) {
        QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (target.isEmpty())
            target = QUrl::fromEncoded(reply->rawHeader("Location"));
        if (target.isEmpty())
            fail(notDownloadedMessage());
        // A relative target is resolved against the address just asked, so the caller gets a full
        // address to check.
        co_return Fetched { {}, url.resolved(target) };
    }
    if (status < 200 || status > 299)
        fail(notDownloadedMessage());
    co_return Fetched { body, {} };
}

} // namespace

ReceiptLogoUrlPolicy::ReceiptLogoUrlPolicy(QString trustedDomain)
    : m_trustedDomain(trustedDomain.isEmpty() ? QString::fromUtf8(build::trustedLogoDomain)
                                              : std::move(trustedDomain))
{
    // isTrusted compares with a lower-case host, so the domain has to be brought into the same
    // form once here.
    m_trustedDomain = m_trustedDomain.trimmed().toLower();
}

bool ReceiptLogoUrlPolicy::isTrusted(const QUrl &url) const
{
    if (!url.isValid() || !isAllowedScheme(url) || m_trustedDomain.isEmpty())
        return false;
    const QString host = url.host().toLower();
    // The dot is part of the suffix: for the domain b.c, the hosts b.c and a.b.c match, but ab.c
    // does not.
    return host == m_trustedDomain || host.endsWith(QLatin1Char('.') + m_trustedDomain);
}

bool ReceiptLogoUrlPolicy::isAllowedScheme(const QUrl &url) const
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

ReceiptLogoSource::ReceiptLogoSource(std::shared_ptr<const ReceiptLogoUrlPolicy> policy)
    : m_policy(policy ? std::move(policy) : std::make_shared<const ReceiptLogoUrlPolicy>())
{
}

ReceiptLogoSource::~ReceiptLogoSource() = default;

QString ReceiptLogoSource::untrustedMessage()
{
    return QStringLiteral("Receipt logo URL is not trusted");
}

QString ReceiptLogoSource::invalidMessage()
{
    return QStringLiteral("Invalid receipt logo");
}

QCoro::Task<QByteArray> ReceiptLogoSource::download(QUrl url)
{
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    const std::shared_ptr<const ReceiptLogoUrlPolicy> policy = m_policy;
    QNetworkAccessManager *network = m_network.get();
    // The first request is not a redirect, so a limit of 3 would allow four requests. If the last
    // one redirects too, the download fails.
    for (int hop = 0; hop <= maxRedirects; ++hop) {
        // Inside the loop, because a redirect may point to any host.
        if (!policy->isTrusted(url))
            fail(untrustedMessage());
        auto fetch = fetchOnce(network, url);
        Fetched fetched = co_await std::move(fetch);
        if (fetched.redirect.isEmpty())
            co_return std::move(fetched.body);
        url = fetched.redirect;
    }
    fail(notDownloadedMessage());
}

QCoro::Task<ESCPOSRasterImage> ReceiptLogoSource::rasterize(QString address, int widthDots)
{
    // Strict parsing makes a malformed address invalid instead of repairing it, and the policy
    // refuses invalid ones.
    const QUrl url(address, QUrl::StrictMode);
    if (!m_policy->isTrusted(url))
        fail(untrustedMessage());
    auto fetch = download(url);
    const QByteArray bytes = co_await std::move(fetch);
    co_return rasterizeBytes(bytes, widthDots);
}

ESCPOSRasterImage ReceiptLogoSource::rasterizeBytes(const QByteArray &bytes, int widthDots)
{
    if (bytes.isEmpty() || bytes.size() > maxBytes)
        fail(invalidMessage());
    // Widths are forced into the range: 0 gives 96, 384 stays, 1000 gives 576.
    const int width = std::clamp(widthDots, 96, 576);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        fail(QStringLiteral("Unable to decode receipt logo"));
    // Keeps the proportions: 800 by 200 at width 384 gives a height of 96. An image of 100 by 400
    // would need 1536 and is refused before its pixels are decoded. The double avoids integer
    // overflow and rounding down.
    const int height = qRound(double(size.height()) * width / size.width());
    if (height < 1 || height > 1200)
        fail(QStringLiteral("Receipt logo dimensions are not supported"));
    reader.setScaledSize(QSize(width, height));
    QImage image = reader.read();
    if (image.isNull())
        fail(QStringLiteral("Unable to decode receipt logo"));
    // Checked again on the decoded image, since its real size is what gets rasterised.
    if (image.width() == 0 || image.height() < 1 || image.height() > 1200)
        fail(QStringLiteral("Receipt logo dimensions are not supported"));
    // Four bytes per pixel leave no padding at the end of a row, so the buffer is exactly width by
    // height by 4: 384 by 96 gives 147456 bytes.
    image.convertTo(QImage::Format_RGBA8888);
    return rasterizeThermalLogo(
        QByteArrayView(image.constBits(), image.sizeInBytes()), image.width(), image.height());
}

} // namespace quorvale
