#pragma once

#include <QJsonObject>
#include <QString>


namespace quorvale::test {

class DemoCashier;
class DemoRestaurant;

// The demo restaurants' menu and dining tables: the catalog snapshot, the menus answer (dish
// names in English, Spanish or Chinese by the request's language; dishes with pictures served
// here, single, multiple and quantity option groups, a set whose components have options, tags,
// allergens, a sold-out dish, sales counts) and the dining tables as the dining room has them.
// A dish marked sold out or put back on sale in the dining room shows so in the menu, under a
// new catalog version.
struct DemoCatalog {
    static constexpr qint64 catalogVersion = 3;

    // Adds the routes to the restaurant; they answer its signed-in terminals.
    static void install(DemoRestaurant &restaurant, const DemoCashier &room);

    // The menus answer as first served, for tests that compare with it.
    static QJsonObject menus(qint64 restaurantId, const QString &langCode, const QString &orderType,
        qint64 areaId, const QString &pictureBase);
    // What the menus as first served ask for the dish; -1 when none has the id.
    static qint64 menuPrice(qint64 restaurantId, qint64 menuItemId);
    // The menus with availability objects (by menu item id as text) laid over their dishes.
    static QJsonObject withAvailability(QJsonObject menus, const QJsonObject &availability);
    // The menus with the back office's changes of dishes (by menu item id as text: a new
    // "unit_price_minor", a new "name" for every language) laid over them.
    static QJsonObject withDishChanges(QJsonObject menus, const QJsonObject &changes);
};

} // namespace quorvale::test
