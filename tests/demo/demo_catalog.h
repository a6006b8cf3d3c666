#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace quorvale::test {

struct FakeReply;
struct RecordedRequest;

using DemoRouteHandler = std::function<FakeReply(const RecordedRequest &, QString &note)>;
using DemoRouter = std::function<void(
    const QByteArray &method, const QString &pattern, DemoRouteHandler handler)>;

// The demo restaurants' menu and dining tables: the catalog snapshot, the menus answer (dish
// names in English, Spanish or Chinese by the request's language; dishes with pictures served
// here, single, multiple and quantity option groups, a set whose components have options, tags,
// allergens, a sold-out dish, sales counts) and tables in two areas.
struct DemoCatalog {
    static constexpr qint64 catalogVersion = 3;

    // Registers the routes through the demo restaurant's router.
    static void install(const DemoRouter &route);

    // The answers as served, for tests that compare with them.
    static QJsonObject menus(qint64 restaurantId, const QString &langCode, const QString &orderType,
        qint64 areaId, const QString &pictureBase);
    static QJsonObject tables();
};

} // namespace quorvale::test
