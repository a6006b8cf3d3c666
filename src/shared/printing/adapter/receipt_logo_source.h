#pragma once

#include "shared/printing/document/escpos_printer_document.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>

class QNetworkAccessManager;

namespace quorvale {

// Which addresses receipt logos may come from: https, on the trusted domain or one of its
// subdomains. Every redirect hop is checked too.
class ReceiptLogoUrlPolicy
{
public:
    // The build's trusted logo domain unless another is given.
    explicit ReceiptLogoUrlPolicy(QString trustedDomain = {});
    virtual ~ReceiptLogoUrlPolicy() = default;

    bool isTrusted(const QUrl &url) const;
    const QString &trustedDomain() const { return m_trustedDomain; }

protected:
    virtual bool isAllowedScheme(const QUrl &url) const;

private:
    QString m_trustedDomain;
};

// Downloads receipt logos and turns them into printer rasters.
class ReceiptLogoSource
{
public:
    static constexpr qint64 maxBytes = 5 * 1024 * 1024;
    static constexpr int connectTimeoutMs = 3000;
    static constexpr int receiveTimeoutMs = 5000;
    static constexpr int maxRedirects = 5;

    explicit ReceiptLogoSource(std::shared_ptr<const ReceiptLogoUrlPolicy> policy = {});
    ~ReceiptLogoSource();
    ReceiptLogoSource(const ReceiptLogoSource &) = delete;
    ReceiptLogoSource &operator=(const ReceiptLogoSource &) = delete;

    // The logo at `address`, `widthDots` wide (clamped to 96 .. 576). Fails with a
    // std::runtime_error naming the reason.
    QCoro::Task<ESCPOSRasterImage> rasterize(QString address, int widthDots);

    // The body of a trusted address, following trusted redirects only, at most maxBytes.
    QCoro::Task<QByteArray> download(QUrl url);

    // Decodes picture bytes scaled to the width and thresholds them for printing.
    static ESCPOSRasterImage rasterizeBytes(const QByteArray &bytes, int widthDots);

    static QString untrustedMessage();
    static QString invalidMessage();

private:
    std::shared_ptr<const ReceiptLogoUrlPolicy> m_policy;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace quorvale
