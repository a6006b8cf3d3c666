#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

namespace quorvale::test {

class DemoRestaurant;

// The demo restaurants' menu and dining tables: the catalog snapshot, the menus answer (dish
// names in English, Spanish or Chinese by the request's language; dishes with pictures served
// here, single, multiple and quantity option groups, a set whose components have options, tags,
// allergens, a sold-out dish, sales counts) and the dining tables as the dining room has them.
struct DemoCatalog {
    static constexpr qint64 catalogVersion = 3;
    // The tables answer of a restaurant as it stands.
    using TablesSource = std::function<QJsonObject(qint64 restaurantId)>;

    // Adds the routes to the restaurant; they answer its signed-in terminals.
    static void install(DemoRestaurant &restaurant, TablesSource tables);

    // The menus answer as served, for tests that compare with it.
    static QJsonObject menus(qint64 restaurantId, const QString &langCode, const QString &orderType,
        qint64 areaId, const QString &pictureBase);
};

} // namespace quorvale::test
