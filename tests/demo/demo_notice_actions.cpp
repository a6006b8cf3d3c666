/*
 * Plays the service's part after a decision on a notice, by raising the realtime event that
 * follows from it. Each answered request passes through follow(), which drops what is not a
 * successful POST from a known terminal and then chooses the event by the parts of the path.
 * Decisions on additions go on to followAddition(), which also builds the kitchen rows of an
 * accepted one from the back office's order. The object keeps no record of decisions; orders,
 * print jobs and events live in the other areas it calls.
 */
#include "demo/demo_notice_actions.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_realtime.h"
#include "demo/demo_restaurant.h"
#include "support/fake_cloud.h"

#include <QJsonArray>
#include <QSet>

namespace quorvale::test {

DemoNoticeActions::DemoNoticeActions(DemoRestaurant &restaurant, DemoRealtime &realtime)
    : QObject(&restaurant), m_restaurant(restaurant), m_realtime(realtime)
{
    // Any id is answered as resolved, since no list of calls is kept here. The handler raises no
    // event itself: that is left to follow(), once the answer is given.
    m_restaurant.route("POST", QStringLiteral("/v2/pos/waiter-calls/*/resolve"),
                       [](const RecordedRequest &request, QString &note) {
                           const qint64 id = request.path.section(QLatin1Char('/'), 4, 4).toLongLong();
                           note = QStringLiteral("waiter call %1 resolved").arg(id);
                           return FakeReply::json(
                               {{"waiter_call", QJsonObject{{"id", id}, {"status", "resolved"}}}});
                       });
    connect(&m_restaurant, &DemoRestaurant::answered, this, &DemoNoticeActions::follow);
}

void DemoNoticeActions::follow(const RecordedRequest &request, int status)
{
    // A refused decision changed nothing, so it must not raise an event.
    if (status < 200 || status > 299 || request.method != "POST")
        return;
    const DemoRestaurant::Caller caller = m_restaurant.caller(request);
    // The events are raised under the terminal's id, so without a terminal there is nothing to
    // raise them for.
    if (!caller.terminal)
        return;
    const QString terminal = QString::number(caller.terminal->id);
    const QStringList parts = request.path.split(QLatin1Char('/'));
    // "", "v2", "pos", "orders", id, "item-batches", batch number, action
    if (parts.size() == 8 && parts.at(3) == QLatin1String("orders")
        && parts.at(5) == QLatin1String("item-batches")) {
        // For "/v2/pos/orders/7/item-batches/2/accept" this passes order 7, batch "2" and action
        // "accept".
        followAddition(caller.terminal->restaurantId, terminal, parts.at(4).toLongLong(),
                       parts.at(6), parts.at(7));
        return;
    }
    // "", "v2", "pos", kind, id, action
    if (parts.size() != 6)
        return;
    const qint64 id = parts.at(4).toLongLong();
    const QString &action = parts.at(5);
    FakeRealtimeService &events = m_realtime.service();
    // Tested before the orders, because the check below returns for every other kind of path.
    if (parts.at(3) == QLatin1String("waiter-calls") && action == QLatin1String("resolve")) {
        events.raise(terminal, QStringLiteral("waiter_call.resolved"), {{"waiter_call_id", id}},
                     true);
        return;
    }
    if (parts.at(3) != QLatin1String("orders"))
        return;
    const QJsonObject order{{"order_id", id}};
    if (action == QLatin1String("accept")) {
        events.raise(terminal, QStringLiteral("order.accepted"), order, true);
    } else if (action == QLatin1String("reject")) {
        events.raise(terminal, QStringLiteral("order.rejected"), order, true);
    } else if (action == QLatin1String("cancel-unpaid")) {
        events.raise(terminal, QStringLiteral("order.cancelled"), order, true);
    } else if (action == QLatin1String("confirmation-prints")
               || action == QLatin1String("payment-confirmation-print")) {
        // The newest queued job is the one the print asked for.
        const QList<DemoRestaurant::PrintJob> jobs = m_restaurant.printJobs();
        // With no job queued the id stays 0, and the check at the end then raises no event.
        qint64 jobId = jobs.isEmpty() ? 0 : jobs.last().id;
        if (action == QLatin1String("confirmation-prints")) {
            const QJsonArray blocks{
                QJsonObject{{"type", "text"}, {"text", "Order confirmation"}, {"align", "center"},
                            {"size", "large"}, {"bold", true}},
                QJsonObject{{"type", "key_value"}, {"left", "Order"},
                            {"right", QString::number(id)}, {"bold", false}}};
            // A confirmation print gets its job here, so its id replaces the one of the newest job
            // read above. The payment confirmation keeps that one.
            jobId = m_restaurant.addJob(caller.terminal->restaurantId,
                                        QStringLiteral("order_confirmation"),
                                        {{"order_id", id}, {"document", QJsonObject{{"blocks", blocks}}}});
        }
        if (jobId > 0)
            events.raise(terminal, QStringLiteral("print.task.created"), {{"print_job_id", jobId}},
                         true);
    }
}

// Actions other than "accept" and "reject" pass without effect. The batch number is compared as
// text, just as it stood in the path.
void DemoNoticeActions::followAddition(qint64 restaurantId, const QString &terminal,
                                       qint64 orderId, const QString &batchNo,
                                       const QString &action)
{
    FakeRealtimeService &events = m_realtime.service();
    const QJsonObject decided{{"order_id", orderId}, {"batch_no", batchNo}};
    if (action == QLatin1String("reject")) {
        events.raise(terminal, QStringLiteral("order.item_batch.rejected"), decided, true);
        return;
    }
    if (action != QLatin1String("accept"))
        return;
    // Raised before the order is looked up, so the event goes out even when no kitchen ticket
    // follows.
    events.raise(terminal, QStringLiteral("order.item_batch.accepted"), decided, true);
    // Only the addition's own items go to the kitchen, sub-items under their set.
    const auto *backoffice = m_restaurant.findChild<DemoBackoffice *>();
    // Without a back office the order is empty, which leaves no rows and so no ticket.
    const QJsonObject order = backoffice ? backoffice->order(orderId) : QJsonObject();
    QList<QJsonObject> accepted;
    QSet<qint64> ids;
    for (const QJsonValue &value : order.value("items").toArray()) {
        const QJsonObject item = value.toObject();
        // Items of the batch that are no longer active stay off the ticket.
        if (item.value("add_batch_no").toString() == batchNo
            && item.value("status").toString() == QLatin1String("active")) {
            accepted.append(item);
            ids.insert(item.value("id").toInteger());
        }
    }
    QStringList rows;
    // A second pass, because ids must be complete before a sub-item can be told from a dish. Given
    // a set with id 31, an item "Rice" with parent 31 becomes "  + Rice", while two soups without
    // a parent become "2x Soup". A sub-item whose set is not in this batch gets a line of its own
    // with its quantity. Rows keep the order of the items, so a sub-item stands under its set only
    // if it follows it there.
    for (const QJsonObject &item : std::as_const(accepted)) {
        const QString name = item.value("name").toString();
        rows.append(ids.contains(item.value("parent_order_item_id").toInteger())
                        ? QStringLiteral("  + ") + name
                        : QStringLiteral("%1x %2").arg(item.value("quantity").toInteger()).arg(name));
        // The note goes directly under its own item, before the next one is added.
        const QString note = item.value("note").toString();
        if (!note.isEmpty())
            rows.append(QStringLiteral("  ! ") + note);
    }
    if (!rows.isEmpty())
        m_realtime.queueKitchenTicket(restaurantId, order.value("display_number_text").toString(),
                                      rows);
}

} // namespace quorvale::test
