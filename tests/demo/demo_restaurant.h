#pragma once

#include "demo/demo_auth.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace quorvale::test {

class FakeCloud;
struct FakeReply;
struct RecordedRequest;

// A small restaurant group served by a FakeCloud: one terminal that pairs with a code,
// administrators who activate new terminals with their account, two staff members with PINs and
// passwords (one of them works in both restaurants), a printer per restaurant on a local printer
// port, and print jobs queued for the terminal to claim. Every request leaves one log line. The
// terminals and staff sessions outlive a restart when a state file is given; the rest lives in
// memory.
class DemoRestaurant : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *pairingCode = DemoAuth::pairingCode;
    static constexpr qint64 pairedTerminalId = DemoAuth::pairedTerminalId;
    static constexpr qint64 secondTerminalId = DemoAuth::secondTerminalId;
    static constexpr qint64 harbourRestaurantId = 101;
    static constexpr qint64 hilltopRestaurantId = 102;
    static constexpr qint64 harbourPrinterId = 31;
    static constexpr qint64 hilltopPrinterId = 41;
    static constexpr const char *cashierStaffNo = DemoAuth::cashierStaffNo;
    static constexpr const char *cashierPin = DemoAuth::cashierPin;
    static constexpr const char *cashierName = DemoAuth::cashierName;
    static constexpr const char *managerStaffNo = DemoAuth::managerStaffNo;
    static constexpr const char *managerPin = DemoAuth::managerPin;
    static constexpr const char *managerName = DemoAuth::managerName;

    enum class JobStatus { queued, leased, printing, completed, failed };
    Q_ENUM(JobStatus)

    // What the service knows about one print job.
    struct PrintJob {
        qint64 id = 0;
        qint64 restaurantId = 0;
        qint64 printerId = 0;
        QString printJobNo;
        QString jobType;
        QJsonObject payload;
        JobStatus status = JobStatus::queued;
        qint64 generation = 0;
        QString claimToken;
        QString executorInstanceId;
        QDateTime notBefore; // a deferred job waits until then
        int claims = 0;
        int starts = 0;
        int completions = 0;
        int failures = 0;
        int deferrals = 0;
        QString lastError;
    };

    // `printerPort` is the local printer on 127.0.0.1 that both restaurants' printers name;
    // `stateFile`, when given, keeps the terminals and staff sessions across restarts.
    DemoRestaurant(FakeCloud &cloud, quint16 printerPort, const QString &stateFile = {},
                   QObject *parent = nullptr);
    ~DemoRestaurant() override;

    // Queues one more ticket for a restaurant, as a new order would; gives its job id.
    qint64 queueKitchenTicket(qint64 restaurantId, const QString &orderNumber,
                              const QStringList &items);

    // Queues a receipt for a restaurant's printer: the restaurant's name, the order number, one
    // row per item with its amount, and the total; gives its job id.
    qint64 queueReceipt(qint64 restaurantId, const QString &orderNumber,
                        const QList<QPair<QString, QString>> &items, const QString &total);

    // Queues a print job of any type for a restaurant; gives its id.
    qint64 addJob(qint64 restaurantId, const QString &jobType, const QJsonObject &payload);

    // One more network printer of a restaurant's list, on 127.0.0.1 at `port`.
    void addPrinter(qint64 restaurantId, qint64 printerId, const QString &name, quint16 port);
    // Adds a printer record of a restaurant, or replaces the one with the same "id".
    void upsertPrinter(qint64 restaurantId, const QJsonObject &printer);
    // Binds a printer to one terminal: only that terminal claims its jobs, others see it as a
    // binding issue and not in their printer list. A terminal id of 0 frees it.
    void setPrinterOwner(qint64 printerId, qint64 terminalId, const QString &terminalName = {});
    qint64 printerOwner(qint64 printerId) const { return m_printerOwners.value(printerId).id; }
    // The printer list answer of a restaurant as one terminal sees it: "items", "routes" and
    // the printers bound to another terminal as "binding_issues".
    QJsonObject printerList(qint64 restaurantId, qint64 terminalId) const;
    // One more kitchen ticket for a given printer of a restaurant; gives its job id.
    qint64 queueKitchenTicketFor(qint64 restaurantId, qint64 printerId, const QString &orderNumber,
                                 const QStringList &items);

    QList<PrintJob> printJobs() const { return m_jobs; }
    const PrintJob *printJob(qint64 id) const;
    int pairings() const { return m_auth.pairings(); }
    // Staff numbers of the successful sign-ins, in order.
    QStringList signIns() const { return m_auth.signIns(); }
    const DemoAuth &auth() const { return m_auth; }
    // The name and currency of a restaurant of the demo; empty for another id.
    QString restaurantName(qint64 id) const;
    QString restaurantCurrency(qint64 id) const;

signals:
    void logLine(const QString &line);

public:
    using Caller = DemoAuth::Caller;

    // For the areas that add their own routes (demo_<area>.cpp): a route leaves one log line
    // with its note, and `caller` tells who sent a request.
    void route(const QByteArray &method, const QString &pattern,
               std::function<FakeReply(const RecordedRequest &, QString &note)> handler);
    Caller caller(const RecordedRequest &request) const { return m_auth.caller(request); }

private:
    struct Restaurant {
        qint64 id = 0;
        QString name;
        QString currency;
        QString timezone;
        qint64 printerId = 0;
        QString printerName;
    };

    void seed();

    FakeReply printers(const RecordedRequest &request, QString &note);
    FakeReply claim(const RecordedRequest &request, QString &note);
    FakeReply startJob(const RecordedRequest &request, QString &note);
    FakeReply completeJob(const RecordedRequest &request, QString &note);
    FakeReply failJob(const RecordedRequest &request, QString &note);
    FakeReply deferJob(const RecordedRequest &request, QString &note);

    PrintJob *leasedJob(const RecordedRequest &request, QString &note, FakeReply &refusal,
                        bool leaseRequired);
    const Restaurant *restaurant(qint64 id) const;

    FakeCloud &m_cloud;
    quint16 m_printerPort = 0;
    QStringList m_patterns;
    QList<Restaurant> m_restaurants;
    DemoAuth m_auth;
    QList<PrintJob> m_jobs;
    QHash<qint64, QJsonArray> m_morePrinters; // by restaurant
    struct Owner {
        qint64 id = 0;
        QString name;
    };
    QHash<qint64, Owner> m_printerOwners; // by printer
    qint64 m_nextJobId = 5001;
};

} // namespace quorvale::test
