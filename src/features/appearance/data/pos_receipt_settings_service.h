#pragma once

#include "core/scope.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>

namespace quorvale {

class PosApiClient;

// The restaurant's receipt settings as the service keeps them.
struct POSReceiptSettings {
    bool canUpdate = false;
    bool footerEnabled = false;
    QString footerText;
    bool customerReceiptRouteReady = false;
    bool guestCheckRouteReady = false;
    bool productionRouteReady = false;
    bool refundReceiptRouteReady = false;

    // A flag is set only by the JSON value true; the footer is any value's text, trimmed.
    static POSReceiptSettings fromMap(const QJsonObject &map);

    bool operator==(const POSReceiptSettings &) const = default;
};

// The one failure of the receipt settings; its message is shown to staff unchanged.
class POSReceiptSettingsFailure : public std::exception
{
public:
    explicit POSReceiptSettingsFailure(QString message);
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// Reads and writes the receipt settings of the signed-in restaurant. Without a signed-in
// restaurant nothing is sent; an answer of 401 signs the staff member out first.
class POSReceiptSettingsService
{
public:
    // The local switch that offers receipt reprints in the order details; true when unset.
    static constexpr const char *reprintEnabledKey = "pos.receipt.reprint_enabled";

    POSReceiptSettingsService(qint64 restaurantId, std::shared_ptr<PosApiClient> client,
                              std::function<void()> onUnauthorized);

    bool isSignedIn() const { return m_client && m_restaurantId > 0; }

    QCoro::Task<POSReceiptSettings> load();
    QCoro::Task<POSReceiptSettings> save(bool footerEnabled, QString footerText,
                                         bool ensureRefundReceiptRoute = false);

private:
    QCoro::Task<POSReceiptSettings> run(QCoro::Task<QJsonObject> request);
    void requireSignedIn() const;

    qint64 m_restaurantId;
    std::shared_ptr<PosApiClient> m_client;
    std::function<void()> m_onUnauthorized;
};

// A new service for every session record and REST client.
extern const Provider<std::shared_ptr<POSReceiptSettingsService>> posReceiptSettingsServiceProvider;

} // namespace quorvale
