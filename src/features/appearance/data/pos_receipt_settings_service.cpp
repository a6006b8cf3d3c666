/*
 * Loads and saves the restaurant's receipt settings for a signed-in terminal. Both load and save
 * check the sign-in, start their request on the client and pass it to run, which waits and
 * converts the JSON answer, so a save also yields the settings as the server returned them. run
 * turns API errors into POSReceiptSettingsFailure and reports a 401 through a callback that the
 * provider connects to the session controller.
 */
#include "features/appearance/data/pos_receipt_settings_service.h"

#include "core/json_readers.h"
#include "features/auth/application/pos_session_controller.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/data/api/pos_api_exception.h"

namespace quorvale {

namespace {

// Only a JSON true counts; a missing key, null, 1 or the text "true" gives false, so no permission
// or route is assumed from an unclear value.
bool flag(const QJsonObject &map, const char *key)
{
    const QJsonValue value = map.value(QLatin1String(key));
    return value.isBool() && value.toBool();
}

} // namespace

const Provider<std::shared_ptr<POSReceiptSettingsService>> posReceiptSettingsServiceProvider{
    {"posReceiptSettingsServiceProvider"}, [](Scope &scope) {
        const PosSessionState &session = scope.read(posSessionStateProvider);
        std::shared_ptr<PosApiClient> client = scope.read(posApiClientProvider);
        // The session controller is looked up when a 401 arrives, not while the service is being
        // created. The callback holds a plain pointer, so it may run only while the scope exists.
        Scope *owner = &scope;
        auto onUnauthorized = [owner] {
            owner->read(posSessionControllerProvider).handleUnauthorized();
        };
        return std::make_unique<std::shared_ptr<POSReceiptSettingsService>>(
            std::make_shared<POSReceiptSettingsService>(session.restaurantId, std::move(client),
                                                        onUnauthorized));
    }};

POSReceiptSettings POSReceiptSettings::fromMap(const QJsonObject &map)
{
    POSReceiptSettings settings;
    settings.canUpdate = flag(map, "can_update");
    settings.footerEnabled = flag(map, "footer_enabled");
    settings.footerText = json::text(map.value(QLatin1String("footer_text")));
    settings.customerReceiptRouteReady = flag(map, "customer_receipt_route_ready");
    settings.guestCheckRouteReady = flag(map, "guest_check_route_ready");
    settings.productionRouteReady = flag(map, "production_route_ready");
    settings.refundReceiptRouteReady = flag(map, "refund_receipt_route_ready");
    return settings;
}

// m_what is built from the member because the parameter has already been moved from. Members are
// initialised in declaration order, so m_message has to be declared before m_what.
POSReceiptSettingsFailure::POSReceiptSettingsFailure(QString message)
    : m_message(std::move(message)), m_what(m_message.toUtf8())
{
}

POSReceiptSettingsService::POSReceiptSettingsService(qint64 restaurantId,
                                                     std::shared_ptr<PosApiClient> client,
                                                     std::function<void()> onUnauthorized)
    : m_restaurantId(restaurantId), m_client(std::move(client)),
      m_onUnauthorized(std::move(onUnauthorized))
{
}

void POSReceiptSettingsService::requireSignedIn() const
{
    if (!isSignedIn())
        throw POSReceiptSettingsFailure(
            QStringLiteral("This terminal is not signed into a restaurant."));
}

QCoro::Task<POSReceiptSettings> POSReceiptSettingsService::run(QCoro::Task<QJsonObject> request)
{
    // Held by the task: a service replaced mid-call still finishes its own request.
    const std::shared_ptr<PosApiClient> client = m_client;
    const std::function<void()> onUnauthorized = m_onUnauthorized;
    QJsonObject answer;
    try {
        answer = co_await std::move(request);
    } catch (const PosApiException &error) {
        // A 401 runs the callback first and still throws, so the caller learns of the failure too.
        // Exceptions other than PosApiException pass through unchanged.
        if (error.statusCode() == 401 && onUnauthorized)
            onUnauthorized();
        throw POSReceiptSettingsFailure(error.message());
    }
    co_return POSReceiptSettings::fromMap(answer);
}

QCoro::Task<POSReceiptSettings> POSReceiptSettingsService::load()
{
    // Thrown inside the coroutine, a missing sign-in reaches the caller at its co_await, just like
    // a failed request.
    requireSignedIn();
    auto request = m_client->getReceiptSettings(m_restaurantId);
    auto running = run(std::move(request));
    co_return co_await std::move(running);
}

QCoro::Task<POSReceiptSettings> POSReceiptSettingsService::save(bool footerEnabled,
                                                                QString footerText,
                                                                bool ensureRefundReceiptRoute)
{
    requireSignedIn();
    auto request = m_client->saveReceiptSettings(m_restaurantId, footerEnabled, footerText,
                                                 ensureRefundReceiptRoute);
    auto running = run(std::move(request));
    co_return co_await std::move(running);
}

} // namespace quorvale
