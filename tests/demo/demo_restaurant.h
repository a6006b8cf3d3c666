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

class DemoStore;
class FakeCloud;
struct FakeReply;
struct RecordedRequest;

// A small restaurant group served by a FakeCloud: terminals that pair with a code,
// administrators who activate new terminals with their account, two staff members with PINs and
// passwords (one of them works in both restaurants), a printer per restaurant on a local printer
// port, and print jobs queued for the terminal to claim. Every request leaves one log line.
// Given a store, the day outlives a restart: every area keeps its state there after each change
// and a restart reads it back instead of starting a new day; without one it lives in memory.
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
    static constexpr const char *waiterStaffNo = DemoAuth::waiterStaffNo;
    static constexpr const char *waiterPin = DemoAuth::waiterPin;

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
    // `store`, when given (and open), holds the day: a saved day is continued, a new one saved.
    DemoRestaurant(FakeCloud &cloud, quint16 printerPort, DemoStore *store = nullptr,
                   QObject *parent = nullptr);
    ~DemoRestaurant() override;

    // Whether this start continued a day the store held.
    bool resumed() const { return m_resumed; }
    quint16 printerPort() const { return m_printerPort; }
    // Writes what changed since the last write to the store; nothing without one. Every write
    // request of the demo's routes ends with it; changes made otherwise (a timer, a test) call it.
    void persist();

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
    DemoAuth &auth() { return m_auth; }
    // The name and currency of a restaurant of the demo; empty for another id.
    QString restaurantName(qint64 id) const;
    QString restaurantCurrency(qint64 id) const;

signals:
    void logLine(const QString &line);
    // After every answer of a demo route.
    void answered(const quorvale::test::RecordedRequest &request, int status);

public:
    using Caller = DemoAuth::Caller;

    // For the areas that add their own routes (demo_<area>.cpp): a route leaves one log line
    // with its note, and `caller` tells who sent a request.
    void route(const QByteArray &method, const QString &pattern,
               std::function<FakeReply(const RecordedRequest &, QString &note)> handler);
    Caller caller(const RecordedRequest &request) const { return m_auth.caller(request); }
    // An area's part of the day in the store: how to write it and how to read it back. Areas
    // seed a new day as they are made; on a continued day the restaurant then hands each the
    // state it saved, in the order they were kept.
    void keep(const QString &area, std::function<QJsonObject()> save,
              std::function<void(const QJsonObject &)> restore);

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
    QJsonObject state() const;
    void restore(const QJsonObject &state);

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

    struct Kept {
        QString area;
        std::function<QJsonObject()> save;
        std::function<void(const QJsonObject &)> restore;
    };
    DemoStore *m_store = nullptr;
    bool m_resumed = false;
    QList<Kept> m_kept;
    QHash<QString, QByteArray> m_written; // the text last written, by area
};

} // namespace quorvale::test
