#include "demo/demo_settings.h"

#include "demo/demo_restaurant.h"
#include "demo/demo_signed_in_route.h"
#include "support/fake_cloud.h"

namespace quorvale::test {

namespace {

// The restaurant a path names: /v2/pos/restaurants/{id}/...
qint64 pathRestaurant(const QString &path)
{
    return path.section(QLatin1Char('/'), 4, 4).toLongLong();
}

} // namespace

DemoSettings::DemoSettings(DemoRestaurant *restaurant)
    : QObject(restaurant), m_restaurant(*restaurant)
{
    using Self = DemoSettings;
    auto serve = [this](const char *method, const QString &pattern,
                        FakeReply (Self::*handler)(const RecordedRequest &, qint64, QString &)) {
        signedInRoute(m_restaurant, method, pattern, signedInHandler(this, handler));
    };
    serve("GET", QStringLiteral("/v2/pos/restaurants/*/print-settings"),
          &Self::readReceiptSettings);
    serve("PUT", QStringLiteral("/v2/pos/restaurants/*/print-settings"),
          &Self::writeReceiptSettings);
}

bool DemoSettings::isManager(const RecordedRequest &request) const
{
    const DemoRestaurant::Caller who = m_restaurant.caller(request);
    return who.staff
        && who.staff->staffNo == QLatin1String(DemoRestaurant::managerStaffNo);
}

QJsonObject DemoSettings::answer(qint64 restaurantId, bool canUpdate) const
{
    const ReceiptSettings settings = m_receipts.value(restaurantId);
    return {{"can_update", canUpdate},
            {"footer_enabled", settings.footerEnabled},
            {"footer_text", settings.footerText},
            {"customer_receipt_route_ready", true},
            {"guest_check_route_ready", true},
            {"production_route_ready", true},
            {"refund_receipt_route_ready", settings.refundRouteReady}};
}

QJsonObject DemoSettings::receiptSettings(qint64 restaurantId) const
{
    return answer(restaurantId, true);
}

FakeReply DemoSettings::readReceiptSettings(const RecordedRequest &request, qint64 restaurantId,
                                            QString &note)
{
    if (pathRestaurant(request.path) != restaurantId) {
        note = QStringLiteral("another restaurant");
        return FakeReply::error(403, QStringLiteral("FORBIDDEN"),
                                QStringLiteral("This terminal belongs to another restaurant."));
    }
    const bool manager = isManager(request);
    note = manager ? QStringLiteral("manager may edit") : QStringLiteral("view only");
    return FakeReply::json(answer(restaurantId, manager));
}

FakeReply DemoSettings::writeReceiptSettings(const RecordedRequest &request, qint64 restaurantId,
                                             QString &note)
{
    if (pathRestaurant(request.path) != restaurantId || !isManager(request)) {
        note = QStringLiteral("refused");
        return FakeReply::error(403, QStringLiteral("FORBIDDEN"),
                                QStringLiteral("Manager permission is required."));
    }
    const QJsonObject body = request.json();
    ReceiptSettings &settings = m_receipts[restaurantId];
    settings.footerEnabled = body.value(QLatin1String("footer_enabled")).toBool();
    settings.footerText = body.value(QLatin1String("footer_text")).toString().trimmed();
    if (body.value(QLatin1String("ensure_refund_receipt_route")).toBool())
        settings.refundRouteReady = true;
    note = QStringLiteral("footer %1 \"%2\"%3")
               .arg(settings.footerEnabled ? QStringLiteral("on") : QStringLiteral("off"),
                    settings.footerText,
                    settings.refundRouteReady ? QStringLiteral(", refund route set") : QString());
    return FakeReply::json(answer(restaurantId, true));
}

} // namespace quorvale::test
