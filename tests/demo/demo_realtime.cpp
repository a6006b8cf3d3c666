#include "demo/demo_realtime.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_transfers.h"

#include <QDateTime>
#include <QJsonArray>

namespace quorvale::test {

namespace {

const QString kPairedTerminal = QString::number(DemoRestaurant::pairedTerminalId);

} // namespace

QString DemoRealtime::terminalOf(qint64 restaurantId)
{
    return QString::number(restaurantId == DemoRestaurant::hilltopRestaurantId
                               ? DemoRestaurant::secondTerminalId
                               : DemoRestaurant::pairedTerminalId);
}

DemoRealtime::DemoRealtime(DemoRestaurant &restaurant, FakeCloud &cloud)
    : QObject(&restaurant),
      m_restaurant(restaurant),
      m_backoffice(restaurant.findChild<DemoBackoffice *>()),
      m_service(cloud, [&restaurant](const QByteArray &method, const QString &pattern,
                                     FakeCloud::Handler handler) {
          restaurant.route(method, pattern, [handler](const RecordedRequest &request, QString &) {
              return handler(request);
          });
      })
{
    m_restaurant.route("POST", QString::fromLatin1(raisePath),
                       [this](const RecordedRequest &r, QString &note) {
                           const QString kind = r.path.section(QLatin1Char('/'), -1);
                           QString terminal = r.query.queryItemValue(QStringLiteral("terminal"));
                           if (terminal.isEmpty())
                               terminal = kPairedTerminal;
                           if (!raise(kind, terminal))
                               return FakeReply::error(
                                   404, QStringLiteral("NOT_FOUND"),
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

QJsonObject DemoRealtime::order(qint64 orderId) const
{
    QJsonObject record = m_backoffice ? m_backoffice->order(orderId) : QJsonObject{};
    record.insert(QStringLiteral("order_id"), orderId);
    return record;
}

void DemoRealtime::seed()
{
    for (const DemoRestaurant::PrintJob &job : m_restaurant.printJobs()) {
        if (job.status == DemoRestaurant::JobStatus::queued)
            m_service.raise(terminalOf(job.restaurantId), QStringLiteral("print.task.created"),
                            {{"print_job_id", job.id}}, true);
    }
    for (const char *kind : {"order", "auto-paid", "waiter-call", "addition", "transfer"})
        raise(QString::fromLatin1(kind), kPairedTerminal);
}

bool DemoRealtime::raise(const QString &kind, const QString &terminal)
{
    const int n = ++m_raised;
    if (kind == QLatin1String("order")) {
        // A delivery order that waits for the restaurant to accept it.
        m_service.raise(terminal, QStringLiteral("order.created"), order(orderToAcceptId), true);
    } else if (kind == QLatin1String("auto-paid")) {
        // A guest's QR order that must be paid before the kitchen starts.
        QJsonObject payload = order(autoPaidOrderId);
        payload.insert(QStringLiteral("status"), QStringLiteral("submitted"));
        payload.insert(QStringLiteral("acceptance_mode"), QStringLiteral("auto_paid"));
        payload.insert(QStringLiteral("payment_status"), QStringLiteral("unpaid"));
        m_service.raise(terminal, QStringLiteral("order.created"), payload, true);
    } else if (kind == QLatin1String("waiter-call")) {
        m_service.raise(terminal, QStringLiteral("waiter_call.created"),
                        {{"waiter_call_id", 300 + n},
                         {"table_name", QStringLiteral("Table %1").arg(n % 10 + 1)},
                         {"call_type", "water"}},
                        true);
    } else if (kind == QLatin1String("addition")) {
        QJsonObject payload = order(DemoBackoffice::orderWithAdditionId);
        payload.insert(QStringLiteral("batch_no"),
                       QLatin1String(DemoBackoffice::pendingAdditionBatchNo));
        payload.insert(QStringLiteral("batch_status"), QStringLiteral("submitted"));
        m_service.raise(terminal, QStringLiteral("order.item_batch.submitted"), payload, true);
    } else if (kind == QLatin1String("transfer")) {
        // The first of the bank-transfer demo's proofs waiting for a review.
        const auto *transfers = m_restaurant.findChild<DemoTransfers *>();
        const QJsonObject transfer =
            transfers ? transfers->request(DemoTransfers::firstProofRequestId) : QJsonObject();
        m_service.raise(terminal, QStringLiteral("payment.manual_transfer.proof_submitted"),
                        transfer, true);
    } else if (kind == QLatin1String("ticket")) {
        const qint64 restaurantId = terminal == QString::number(DemoRestaurant::secondTerminalId)
            ? DemoRestaurant::hilltopRestaurantId
            : DemoRestaurant::harbourRestaurantId;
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

} // namespace quorvale::test
