#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace quorvale::test {

class FakeCloud;
struct FakeReply;
struct RecordedRequest;

// A small restaurant group served by a FakeCloud: one terminal that pairs with a code, two staff
// members with PINs (one of them works in both restaurants), a printer per restaurant on a local
// printer port, and print jobs queued for the terminal to claim. Everything lives in memory and
// every request leaves one log line.
class DemoRestaurant : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *pairingCode = "DEMO-2468";
    static constexpr qint64 pairedTerminalId = 7;
    static constexpr qint64 secondTerminalId = 8;
    static constexpr qint64 harbourRestaurantId = 101;
    static constexpr qint64 hilltopRestaurantId = 102;
    static constexpr qint64 harbourPrinterId = 31;
    static constexpr qint64 hilltopPrinterId = 41;
    // Cashier of the first restaurant only.
    static constexpr const char *cashierStaffNo = "C100";
    static constexpr const char *cashierPin = "246810";
    static constexpr const char *cashierName = "Ana Costa";
    // Manager of both restaurants: her sign-in asks for a restaurant choice.
    static constexpr const char *managerStaffNo = "M200";
    static constexpr const char *managerPin = "135790";
    static constexpr const char *managerName = "Marta Lind";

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

    // `printerPort` is the local printer on 127.0.0.1 that both restaurants' printers name.
    DemoRestaurant(FakeCloud &cloud, quint16 printerPort, QObject *parent = nullptr);
    ~DemoRestaurant() override;

    // Queues one more ticket for a restaurant, as a new order would; gives its job id.
    qint64 queueKitchenTicket(qint64 restaurantId, const QString &orderNumber,
                              const QStringList &items);

    QList<PrintJob> printJobs() const { return m_jobs; }
    const PrintJob *printJob(qint64 id) const;
    int pairings() const { return m_pairings; }
    // Staff numbers of the successful sign-ins, in order.
    QStringList signIns() const { return m_signIns; }

signals:
    void logLine(const QString &line);

public:
    struct Terminal {
        qint64 id = 0;
        qint64 restaurantId = 0;
        QString name;
        QString token; // empty until the terminal is paired or granted
    };
    struct StaffSession {
        QString staffNo;
        qint64 terminalId = 0;
    };
    // The caller as its headers name it; `terminal` is null when the headers do not match.
    struct Caller {
        Terminal *terminal = nullptr;
        const StaffSession *staff = nullptr;
    };

    // For the areas that add their own routes (demo_<area>.cpp): a route leaves one log line
    // with its note, and `caller` tells who sent a request.
    void route(const QByteArray &method, const QString &pattern,
               std::function<FakeReply(const RecordedRequest &, QString &note)> handler);
    Caller caller(const RecordedRequest &request);

private:
    struct Restaurant {
        qint64 id = 0;
        QString name;
        QString currency;
        QString timezone;
        qint64 printerId = 0;
        QString printerName;
    };
    struct Staff {
        QString staffNo;
        QString pin;
        QString name;
        QStringList permissions;
        QList<qint64> restaurantIds;
    };

    void seed();

    FakeReply pair(const RecordedRequest &request, QString &note);
    FakeReply bootstrap(const RecordedRequest &request, QString &note);
    FakeReply login(const RecordedRequest &request, QString &note);
    FakeReply printers(const RecordedRequest &request, QString &note);
    FakeReply claim(const RecordedRequest &request, QString &note);
    FakeReply startJob(const RecordedRequest &request, QString &note);
    FakeReply completeJob(const RecordedRequest &request, QString &note);
    FakeReply failJob(const RecordedRequest &request, QString &note);
    FakeReply deferJob(const RecordedRequest &request, QString &note);

    PrintJob *leasedJob(const RecordedRequest &request, QString &note, FakeReply &refusal,
                        bool leaseRequired);
    Terminal *terminal(qint64 id);
    const Restaurant *restaurant(qint64 id) const;
    QJsonObject terminalJson(const Terminal &terminal) const;
    QString grantToken(Terminal &terminal);
    QString openStaffSession(const Staff &staff, qint64 terminalId);
    qint64 addJob(qint64 restaurantId, const QString &jobType, const QJsonObject &payload);

    FakeCloud &m_cloud;
    quint16 m_printerPort = 0;
    QStringList m_patterns;
    QList<Restaurant> m_restaurants;
    QList<Terminal> m_terminals;
    QList<Staff> m_staff;
    QHash<QString, StaffSession> m_staffSessions;
    QList<PrintJob> m_jobs;
    qint64 m_nextJobId = 5001;
    int m_pairings = 0;
    QStringList m_signIns;
};

} // namespace quorvale::test
