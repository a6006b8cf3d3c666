/*
 * Watches the requests the restaurant has answered and, when one accepted an order, hands the
 * order's first-round items to the realtime side to be queued for the kitchen. The order itself is
 * read from the back office by the id in the request's path. Separate functions without state turn
 * an order and a choice of its items into the ticket's JSON, and an item's options into names or
 * one line of text.
 */
#include "demo/demo_kitchen.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_realtime.h"
#include "demo/demo_restaurant.h"
#include "support/fake_cloud.h"

#include <QSet>

namespace quorvale::test {

QStringList demoOptionNames(const QJsonArray &options)
{
    QStringList names;
    for (const QJsonValue &option : options) {
        // A missing quantity counts as 1, and 1 is not written out: only two or more get the "2x"
        // prefix.
        const qint64 quantity = option["quantity"].toInteger(1);
        const QString name = option["option_name"].toString();
        names.append(quantity > 1 ? QStringLiteral("%1x %2").arg(quantity).arg(name) : name);
    }
    return names;
}

QString demoOptionsText(const QJsonArray &options)
{
    return demoOptionNames(options).join(QStringLiteral(", "));
}

QJsonObject demoKitchenTicket(const QJsonObject &order, const QJsonArray &items)
{
    // The ids are gathered in a pass of their own, so that a part finds its set even when it comes
    // before it in the items.
    QSet<qint64> onTicket;
    for (const QJsonValue &item : items)
        onTicket.insert(item["id"].toInteger());
    QJsonArray dishes;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const QJsonArray options = item.value("options").toArray();
        // The summary repeats the chosen options: it stands in only for an item without them.
        QStringList names = demoOptionNames(options);
        if (options.isEmpty()) {
            // Blank pieces are dropped: "Egg, , Spicy" gives "Egg" and "Spicy", and an empty
            // summary gives no names.
            for (const QString &text : item.value("options_text").toString().split(QLatin1Char(','))) {
                if (!text.trimmed().isEmpty())
                    names.append(text.trimmed());
            }
        }
        QJsonArray specs;
        for (const QString &name : std::as_const(names))
            specs.append(name);
        QJsonObject dish{{"name", item.value("name")},
                         {"quantity", item.value("quantity").toInteger(1)},
                         {"specs", specs}};
        const qint64 parent = item.value("parent_order_item_id").toInteger();
        // An item without a parent reads as 0, which must not match an item whose missing id was
        // also gathered as 0.
        if (parent > 0 && onTicket.contains(parent)) {
            dish.insert("parent_order_item_id", parent);
            dish.insert("combo_group_name", item.value("combo_group_name").toString());
        }
        // A note of spaces alone is left out; any other goes on the ticket untrimmed.
        if (!item.value("note").toString().trimmed().isEmpty())
            dish.insert("note", item.value("note"));
        dishes.append(dish);
    }
    QJsonObject payload{{"title", "Kitchen"},
                        {"display_number_text", order.value("display_number_text")},
                        {"order_no", order.value("order_no")},
                        {"print_station_name", "Kitchen"},
                        {"items", dishes}};
    if (order.contains("table_name"))
        payload.insert("table_name", order.value("table_name"));
    return payload;
}

DemoKitchen::DemoKitchen(DemoRestaurant &restaurant, DemoRealtime &realtime)
    : QObject(&restaurant), m_restaurant(restaurant), m_realtime(realtime)
{
    connect(&m_restaurant, &DemoRestaurant::answered, this, &DemoKitchen::follow);
}

void DemoKitchen::follow(const RecordedRequest &request, int status)
{
    // "", "v2", "pos", "orders", id, "accept"
    const QStringList parts = request.path.split(QLatin1Char('/'));
    // The size is tested before at() is used, which must not be given an index out of range. The
    // accept of an addition has eight parts and so does not pass here.
    if (status < 200 || status > 299 || request.method != "POST" || parts.size() != 6
        || parts.at(3) != QLatin1String("orders") || parts.at(5) != QLatin1String("accept"))
        return;
    const DemoRestaurant::Caller caller = m_restaurant.caller(request);
    // Looked up at each call, so the back office may be created after this object.
    const auto *backoffice = m_restaurant.findChild<DemoBackoffice *>();
    if (!caller.terminal || !backoffice)
        return;
    const QJsonObject order = backoffice->order(parts.at(4).toLongLong());
    // The order's first round; its additions go to the kitchen once they are accepted.
    QJsonArray firstRound;
    for (const QJsonValue &value : order.value("items").toArray()) {
        const QJsonObject item = value.toObject();
        if (item.value("add_batch_no").toString().isEmpty())
            firstRound.append(item);
    }
    // An order with no items outside its additions queues nothing.
    if (!firstRound.isEmpty())
        m_realtime.queueKitchenOrder(caller.terminal->restaurantId, order, firstRound);
}

} // namespace quorvale::test
