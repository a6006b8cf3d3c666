#include "demo/demo_kitchen.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_realtime.h"
#include "demo/demo_restaurant.h"
#include "support/fake_cloud.h"

#include <QJsonArray>

namespace quorvale::test {

DemoKitchen::DemoKitchen(DemoRestaurant &restaurant, DemoRealtime &realtime)
    : QObject(&restaurant), m_restaurant(restaurant), m_realtime(realtime)
{
    connect(&m_restaurant, &DemoRestaurant::answered, this, &DemoKitchen::follow);
}

void DemoKitchen::follow(const RecordedRequest &request, int status)
{
    // "", "v2", "pos", "orders", id, "accept"
    const QStringList parts = request.path.split(QLatin1Char('/'));
    if (status < 200 || status > 299 || request.method != "POST" || parts.size() != 6
        || parts.at(3) != QLatin1String("orders") || parts.at(5) != QLatin1String("accept"))
        return;
    const DemoRestaurant::Caller caller = m_restaurant.caller(request);
    const auto *backoffice = m_restaurant.findChild<DemoBackoffice *>();
    if (!caller.terminal || !backoffice)
        return;
    const QJsonObject order = backoffice->order(parts.at(4).toLongLong());
    // The order's first round; its additions go to the kitchen once they are accepted.
    QStringList rows;
    for (const QJsonValue &value : order.value("items").toArray()) {
        const QJsonObject item = value.toObject();
        if (!item.value("add_batch_no").toString().isEmpty()
            || item.value("parent_order_item_id").toInteger() > 0)
            continue;
        rows.append(QStringLiteral("%1x %2")
                        .arg(item.value("quantity").toInteger())
                        .arg(item.value("name").toString()));
    }
    if (!rows.isEmpty())
        m_realtime.queueKitchenTicket(caller.terminal->restaurantId,
                                      order.value("display_number_text").toString(), rows);
}

} // namespace quorvale::test
