#pragma once

#include <QJsonObject>
#include <QString>

namespace quorvale::test {

class DemoRestaurant;

// The demo restaurants' menu and dining tables: the catalog snapshot, the menus answer (dish
// names in English, Spanish or Chinese by the request's language; dishes with pictures served
// here, single, multiple and quantity option groups, a set whose components have options, tags,
// allergens, a sold-out dish, sales counts) and tables in two areas.
struct DemoCatalog {
    static constexpr qint64 catalogVersion = 3;

    // Adds the routes to the restaurant; they answer its signed-in terminals.
    static void install(DemoRestaurant &restaurant);

    // The answers as served, for tests that compare with them.
    static QJsonObject menus(qint64 restaurantId, const QString &langCode, const QString &orderType,
        qint64 areaId, const QString &pictureBase);
    static QJsonObject tables();
};

} // namespace quorvale::test
