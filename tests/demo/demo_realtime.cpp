/*
 * Fills one event log per terminal for the demo and lets new events be raised by path or by call.
 * The constructor needs the back office and the transfers to exist already, since the seeded
 * events copy their records. New print work goes through the queue methods, which first add the
 * job to the restaurant and then announce its id to the terminals there. The logs and the raise
 * counter are handed to the restaurant's save and restore, and a resumed day replays its events
 * instead of seeding new ones.
 */
#include "demo/demo_realtime.h"

#include "demo/demo_backoffice.h"
#include "demo/demo_kitchen.h"
#include "demo/demo_transfers.h"

#include <QDateTime>
#include <QJsonArray>

namespace quorvale::test {

namespace {

// Kept as text because the service's event logs are addressed by terminal strings, not by numbers.
const QString kPairedTerminal = QString::number(DemoRestaurant::pairedTerminalId);

} // namespace

// Any id other than Hilltop's, an unknown one included, gives the paired terminal of the first
// restaurant.
QString DemoRealtime::terminalOf(qint64 restaurantId)
{
    return QString::number(restaurantId == DemoRestaurant::hilltopRestaurantId
                               ? DemoRestaurant::secondTerminalId
                               : DemoRestaurant::pairedTerminalId);
}

// The back office is looked up among the restaurant's children, so it must be created first.
// Without it the pointer is null and order() falls back to a bare record.
DemoRealtime::DemoRealtime(DemoRestaurant &restaurant, FakeCloud &cloud)
    : QObject(&restaurant),
      m_restaurant(restaurant),
      m_backoffice(restaurant.findChild<DemoBackoffice *>()),
      m_service(cloud, [&restaurant](const QByteArray &method, const QString &pattern,
                                     FakeCloud::Handler handler) {
          // The service's handlers take no note, so this wrapper drops it. Going through route()
          // gives the service's endpoints the same role check, log line and save as the rest of
          // the demo.
          restaurant.route(method, pattern, [handler](const RecordedRequest &request, QString &) {
              return handler(request);
          });
      })
{
    m_restaurant.route("POST", QString::fromLatin1(raisePath),
                       [this](const RecordedRequest &r, QString &note) {
                           // The kind is the last part of the path: "/demo/events/order" gives
                           // "order".
                           const QString kind = r.path.section(QLatin1Char('/'), -1);
                           // A named terminal is taken as it stands: "?terminal=8" raises for "8"
                           // alone, without looking it up.
                           const QString asked = r.query.queryItemValue(QStringLiteral("terminal"));
                           const QStringList terminals = asked.isEmpty()
                               ? terminalsOf(DemoRestaurant::harbourRestaurantId)
                               : QStringList{asked};
                           if (!raise(kind, terminals))
                               return FakeReply::error(
                                   404, QStringLiteral("NOT_FOUND"),
                                   QStringLiteral("Kinds: order, auto-paid, waiter-call, "
                                                  "addition, transfer, ticket, catalog."));
                           note = QStringLiteral("raised %1 for terminal %2")
                                      .arg(kind, terminals.join(QStringLiteral(", ")));
                           return FakeReply::json({{"raised", kind}});
                       });
    // Reads the newest entry of the log, so it relies on the event being stored before the signal
    // comes. Replayed events are skipped, or a resumed day would log its old events as new.
    connect(&m_service, &FakeRealtimeService::eventRaised, this,
            [this](const QString &terminal, qint64 id) {
                if (m_restoring)
                    return;
                const QJsonObject event = m_service.events(terminal).last();
                emit m_restaurant.logLine(QStringLiteral("realtime: event %1 %2 for terminal %3")
                                              .arg(id)
                                              .arg(event.value("event_type").toString(), terminal));
            });
    // A continued day brings its event logs back instead.
    if (!m_restaurant.resumed())
        seed();
    // Only registers the two functions. The restaurant calls restore() later, near the end of its
    // own constructor.
    m_restaurant.keep(QStringLiteral("realtime"), [this] { return state(); },
                      [this](const QJsonObject &saved) { restore(saved); });
}

QStringList DemoRealtime::terminalsOf(qint64 restaurantId) const
{
    QStringList out{terminalOf(restaurantId)};
    for (const DemoAuth::Terminal &terminal : m_restaurant.auth().terminals()) {
        const QString id = QString::number(terminal.id);
        // A terminal without a token is not signed in and hears nothing. The counter terminal is
        // in the list already, whether or not it has a token, and must not appear twice, or it
        // would get each event twice.
        if (terminal.restaurantId == restaurantId && !terminal.token.isEmpty() && !out.contains(id))
            out.append(id);
    }
    return out;
}

// Each terminal gets an event of its own in its own log, so the same news can carry different ids
// on different terminals.
void DemoRealtime::raiseFor(qint64 restaurantId, const QString &type, const QJsonObject &payload,
                            bool requiresAck)
{
    for (const QString &terminal : terminalsOf(restaurantId))
        m_service.raise(terminal, type, payload, requiresAck);
}

// Looks wider than terminalsOf(): a terminal without a token counts too, so its earlier events
// survive a restart.
QJsonObject DemoRealtime::state() const
{
    // Every terminal that may have a log: the counter terminals and the paired ones.
    QStringList terminals{terminalOf(DemoRestaurant::harbourRestaurantId),
                          terminalOf(DemoRestaurant::hilltopRestaurantId)};
    for (const DemoAuth::Terminal &terminal : m_restaurant.auth().terminals()) {
        if (!terminals.contains(QString::number(terminal.id)))
            terminals.append(QString::number(terminal.id));
    }
    QJsonObject logs;
    for (const QString &terminal : std::as_const(terminals)) {
        QJsonArray events;
        for (const QJsonObject &event : m_service.events(terminal))
            events.append(event);
        if (!events.isEmpty())
            logs.insert(terminal, events);
    }
    // The counter is saved with the logs so that numbers built from it go on after a restart
    // instead of starting over.
    return {{"logs", logs}, {"raised", m_raised}};
}

// Needs empty logs to give the old ids back, which is why the constructor does not seed a resumed
// day.
void DemoRealtime::restore(const QJsonObject &state)
{
    // The service numbers a log's events from 1 in the order they came: raised again in that
    // order, each gets its old id back.
    m_restoring = true;
    const QJsonObject logs = state.value("logs").toObject();
    for (auto it = logs.constBegin(); it != logs.constEnd(); ++it) {
        for (const QJsonValue &value : it.value().toArray()) {
            const QJsonObject event = value.toObject();
            m_service.raise(it.key(), event.value("event_type").toString(),
                            event.value("payload").toObject(),
                            event.value("requires_ack").toBool());
        }
    }
    // Set after the replay from the saved value. The replay calls the service directly and does
    // not count.
    m_raised = state.value("raised").toInt();
    m_restoring = false;
}

// The id is written last, so the payload names the order even when the back office has no record
// of it.
QJsonObject DemoRealtime::order(qint64 orderId) const
{
    QJsonObject record = m_backoffice ? m_backoffice->order(orderId) : QJsonObject{};
    record.insert(QStringLiteral("order_id"), orderId);
    return record;
}

// Jobs already queued are announced to their restaurant's counter terminal only. The five
// decisions all go to the paired terminal and bring the raise counter to 5.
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
    return raise(kind, QStringList{terminal});
}

// The payload is built once and sent to each terminal in the list, so they all see the same ids
// and texts.
bool DemoRealtime::raise(const QString &kind, const QStringList &terminals)
{
    const auto toEach = [&](const QString &type, const QJsonObject &payload, bool requiresAck) {
        for (const QString &terminal : terminals)
            m_service.raise(terminal, type, payload, requiresAck);
    };
    // Keeps ids and names apart between raises: the third raise gives waiter call 303 at "Table
    // 4", and the tables run from 1 to 10 before they repeat.
    const int n = ++m_raised;
    if (kind == QLatin1String("order")) {
        // A delivery order that waits for the restaurant to accept it.
        toEach(QStringLiteral("order.created"), order(orderToAcceptId), true);
    } else if (kind == QLatin1String("auto-paid")) {
        // A guest's QR order that must be paid before the kitchen starts.
        QJsonObject payload = order(autoPaidOrderId);
        // These three values replace whatever the back office's record says, so the event shows an
        // unpaid order even after that record has moved on.
        payload.insert(QStringLiteral("status"), QStringLiteral("submitted"));
        payload.insert(QStringLiteral("acceptance_mode"), QStringLiteral("auto_paid"));
        payload.insert(QStringLiteral("payment_status"), QStringLiteral("unpaid"));
        toEach(QStringLiteral("order.created"), payload, true);
    } else if (kind == QLatin1String("waiter-call")) {
        toEach(QStringLiteral("waiter_call.created"),
               {{"waiter_call_id", 300 + n},
                {"table_name", QStringLiteral("Table %1").arg(n % 10 + 1)},
                {"call_type", "water"}},
               true);
    } else if (kind == QLatin1String("addition")) {
        QJsonObject payload = order(DemoBackoffice::orderWithAdditionId);
        payload.insert(QStringLiteral("batch_no"),
                       QLatin1String(DemoBackoffice::pendingAdditionBatchNo));
        payload.insert(QStringLiteral("batch_status"), QStringLiteral("submitted"));
        toEach(QStringLiteral("order.item_batch.submitted"), payload, true);
    } else if (kind == QLatin1String("transfer")) {
        // The first of the bank-transfer demo's proofs waiting for a review.
        const auto *transfers = m_restaurant.findChild<DemoTransfers *>();
        // Without the transfers area the event still goes out, with an empty payload.
        const QJsonObject transfer =
            transfers ? transfers->request(DemoTransfers::firstProofRequestId) : QJsonObject();
        toEach(QStringLiteral("payment.manual_transfer.proof_submitted"), transfer, true);
    } else if (kind == QLatin1String("ticket")) {
        // One ticket for the restaurant, which every terminal there hears of.
        const qint64 restaurantId =
            terminals.value(0) == QString::number(DemoRestaurant::secondTerminalId)
            ? DemoRestaurant::hilltopRestaurantId
            : DemoRestaurant::harbourRestaurantId;
        // The terminals serve only to pick the restaurant, by the first in the list. Raising
        // through toEach as well would announce the job twice.
        queueKitchenTicket(restaurantId, QStringLiteral("D%1").arg(n),
                           {QStringLiteral("2x Spring rolls")});
    } else if (kind == QLatin1String("catalog")) {
        // Carries no payload and asks for no acknowledgement, unlike the other kinds.
        toEach(QStringLiteral("catalog.changed"), {}, false);
    } else {
        return false;
    }
    return true;
}

// The job has to exist before the event, because the event carries its id and a terminal may claim
// at once.
qint64 DemoRealtime::queueKitchenTicket(qint64 restaurantId, const QString &orderNumber,
                                        const QStringList &items)
{
    const qint64 job = m_restaurant.queueKitchenTicket(restaurantId, orderNumber, items);
    raiseFor(restaurantId, QStringLiteral("print.task.created"), {{"print_job_id", job}}, true);
    return job;
}

// Differs from queueKitchenTicket() in its payload, which demoKitchenTicket() builds from the
// order and the chosen items instead of from plain lines.
qint64 DemoRealtime::queueKitchenOrder(qint64 restaurantId, const QJsonObject &order,
                                       const QJsonArray &items)
{
    const qint64 job = m_restaurant.addJob(restaurantId, QStringLiteral("kitchen_ticket"),
                                           demoKitchenTicket(order, items));
    raiseFor(restaurantId, QStringLiteral("print.task.created"), {{"print_job_id", job}}, true);
    return job;
}

} // namespace quorvale::test
