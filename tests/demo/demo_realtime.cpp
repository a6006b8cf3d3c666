#include "demo/demo_realtime.h"

#include <QDateTime>
#include <QJsonArray>

namespace quorvale::test {

namespace {

const QString kPairedTerminal = QString::number(DemoRestaurant::pairedTerminalId);

QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

} // namespace

DemoRealtime *installDemoRealtime(DemoRestaurant &restaurant, FakeCloud &cloud,
                                  DemoRealtime::RouteInstaller route)
{
    return new DemoRealtime(restaurant, cloud, std::move(route));
}

QString DemoRealtime::terminalOf(qint64 restaurantId)
{
    return QString::number(restaurantId == DemoRestaurant::hilltopRestaurantId
                               ? DemoRestaurant::secondTerminalId
                               : DemoRestaurant::pairedTerminalId);
}

DemoRealtime::DemoRealtime(DemoRestaurant &restaurant, FakeCloud &cloud, RouteInstaller route)
    : QObject(&restaurant),
      m_restaurant(restaurant),
      m_service(cloud, [route](const QByteArray &method, const QString &pattern,
                               FakeCloud::Handler handler) {
          route(method, pattern,
                [handler](const RecordedRequest &request, QString &) { return handler(request); });
      })
{
    route("GET", QStringLiteral("/v2/pos/orders"),
          [this](const RecordedRequest &r, QString &note) { return listOrders(r, note); });
    route("GET", QStringLiteral("/v2/pos/orders/*"),
          [this](const RecordedRequest &r, QString &note) { return getOrder(r, note); });
    route("GET", QStringLiteral("/v2/pos/terminals/manual-transfer-requests"),
          [this](const RecordedRequest &, QString &) {
              return FakeReply::json({{"items", QJsonArray{m_transfer}}, {"total", 1}});
          });
    route("GET", QStringLiteral("/v2/pos/terminals/manual-transfer-requests/*"),
          [this](const RecordedRequest &, QString &) { return FakeReply::json(m_transfer); });
    route("POST", QString::fromLatin1(raisePath), [this](const RecordedRequest &r, QString &note) {
        const QString kind = r.path.section(QLatin1Char('/'), -1);
        QString terminal = r.query.queryItemValue(QStringLiteral("terminal"));
        if (terminal.isEmpty())
            terminal = kPairedTerminal;
        if (!raise(kind, terminal))
            return FakeReply::error(404, QStringLiteral("NOT_FOUND"),
                                    QStringLiteral("Kinds: order, auto-paid, waiter-call, "
                                                   "addition, transfer, ticket, catalog."));
        note = QStringLiteral("raised %1 for terminal %2").arg(kind, terminal);
        return FakeReply::json({{"raised", kind}});
    });
    connect(&m_service, &FakeRealtimeService::eventRaised, this,
            [this](const QString &terminal, qint64 id) {
                const QJsonObject event = m_service.events(terminal).last();
                emit m_restaurant.logLine(QStringLiteral("realtime: event %1 %2 for terminal %3")
                                              .arg(id)
                                              .arg(event.value("event_type").toString(), terminal));
            });
    seed();
}

void DemoRealtime::seed()
{
    for (const DemoRestaurant::PrintJob &job : m_restaurant.printJobs()) {
        if (job.status == DemoRestaurant::JobStatus::queued)
            m_service.raise(terminalOf(job.restaurantId), QStringLiteral("print.task.created"),
                            {{"print_job_id", job.id}}, true);
    }
    m_transfer = {{"id", waitingTransferRequestId},
                  {"status", "proof_submitted"},
                  {"order_id", 0},
                  {"table_name", "T9"},
                  {"display_number", "A-104"},
                  {"amount_minor", 2350},
                  {"currency", "EUR"},
                  {"transfer_reference", "REF-0077"},
                  {"submitted_at", now()}};
    for (const char *kind : {"order", "auto-paid", "waiter-call", "addition", "transfer"})
        raise(QString::fromLatin1(kind), kPairedTerminal);
}

qint64 DemoRealtime::addOrder(QJsonObject order)
{
    const qint64 id = m_nextOrderId++;
    order.insert(QStringLiteral("id"), id);
    order.insert(QStringLiteral("order_id"), id);
    order.insert(QStringLiteral("order_no"), QStringLiteral("N-%1").arg(id));
    order.insert(QStringLiteral("display_number_text"), QStringLiteral("A-%1").arg(id % 1000));
    order.insert(QStringLiteral("currency"), QStringLiteral("EUR"));
    m_orders.insert(id, order);
    return id;
}

bool DemoRealtime::raise(const QString &kind, const QString &terminal)
{
    const int n = ++m_raised;
    const QString table = QStringLiteral("T%1").arg(n % 12 + 1);
    if (kind == QLatin1String("order") || kind == QLatin1String("auto-paid")) {
        QJsonObject order{{"status", "submitted"},
                          {"table_name", table},
                          {"total_minor", 1840 + n * 10},
                          {"payment_status", "unpaid"},
                          {"acceptance_mode", kind == QLatin1String("order") ? "manual" : "auto_paid"}};
        const qint64 id = addOrder(order);
        m_service.raise(terminal, QStringLiteral("order.created"), m_orders.value(id), true);
    } else if (kind == QLatin1String("waiter-call")) {
        m_service.raise(terminal, QStringLiteral("waiter_call.created"),
                        {{"waiter_call_id", 300 + n}, {"table_name", table}, {"call_type", "water"}},
                        true);
    } else if (kind == QLatin1String("addition")) {
        const qint64 id = addOrder({{"status", "accepted"}, {"table_name", table}});
        const QString batchNo = QStringLiteral("B-%1-2").arg(id);
        QJsonObject order = m_orders.value(id);
        order.insert(QStringLiteral("item_batches"),
                     QJsonArray{QJsonObject{{"batch_no", batchNo},
                                            {"status", "submitted"},
                                            {"batch_sequence", 2},
                                            {"submitted_at", now()}}});
        order.insert(QStringLiteral("items"),
                     QJsonArray{QJsonObject{{"id", id * 10},
                                            {"add_batch_no", batchNo},
                                            {"status", "pending_acceptance"},
                                            {"total_minor", 790}}});
        m_orders.insert(id, order);
        m_service.raise(terminal, QStringLiteral("order.item_batch.submitted"),
                        {{"order_id", id},
                         {"batch_no", batchNo},
                         {"batch_sequence", 2},
                         {"batch_status", "submitted"},
                         {"table_name", table},
                         {"display_number_text", order.value("display_number_text")},
                         {"item_count", 1},
                         {"batch_total_minor", 790}},
                        true);
    } else if (kind == QLatin1String("transfer")) {
        m_service.raise(terminal, QStringLiteral("payment.manual_transfer.proof_submitted"),
                        m_transfer, true);
    } else if (kind == QLatin1String("ticket")) {
        qint64 restaurantId = DemoRestaurant::harbourRestaurantId;
        if (terminal == QString::number(DemoRestaurant::secondTerminalId))
            restaurantId = DemoRestaurant::hilltopRestaurantId;
        queueKitchenTicket(restaurantId, QStringLiteral("D%1").arg(n),
                           {QStringLiteral("2x Spring rolls")});
    } else if (kind == QLatin1String("catalog")) {
        m_service.raise(terminal, QStringLiteral("catalog.changed"));
    } else {
        return false;
    }
    return true;
}

qint64 DemoRealtime::queueKitchenTicket(qint64 restaurantId, const QString &orderNumber,
                                        const QStringList &items)
{
    const qint64 job = m_restaurant.queueKitchenTicket(restaurantId, orderNumber, items);
    m_service.raise(terminalOf(restaurantId), QStringLiteral("print.task.created"),
                    {{"print_job_id", job}}, true);
    return job;
}

FakeReply DemoRealtime::listOrders(const RecordedRequest &request, QString &note)
{
    const QString status = request.query.queryItemValue(QStringLiteral("status"));
    const bool pendingBatches
        = request.query.queryItemValue(QStringLiteral("pending_item_batches")) == QLatin1String("true");
    QJsonArray items;
    for (const QJsonObject &order : std::as_const(m_orders)) {
        if (!status.isEmpty() && order.value("status").toString() != status)
            continue;
        if (pendingBatches && order.value("item_batches").toArray().isEmpty())
            continue;
        items.append(order);
    }
    note = QStringLiteral("%1 orders").arg(items.size());
    return FakeReply::json({{"items", items}, {"total", items.size()}});
}

FakeReply DemoRealtime::getOrder(const RecordedRequest &request, QString &)
{
    const qint64 id = request.path.section(QLatin1Char('/'), -1).toLongLong();
    const auto found = m_orders.constFind(id);
    if (found == m_orders.constEnd())
        return FakeReply::error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such order."));
    return FakeReply::json(*found);
}

} // namespace quorvale::test
