// A realtime link killed again and again. The driver serves the loopback service (realtime
// events, the print-job lease, a printer) and runs the terminal's realtime controller as a
// child process over one data folder (queue file, preferences file). While events arrive over
// the socket (print events that wait for the printers, orders and waiter calls, most of them
// asking for an acknowledgement), the child is killed with SIGKILL at a random moment, and
// started again 130 s later on its own clock. After each kill the driver checks that every
// event up to the stored last event id left its acknowledgement row; at the end one last run
// settles and the driver counts what reached the service and the printer.
//
//   cmake --build build --target bench_realtime_kill
//   build/tests/bench_realtime_kill            (100 kills)
//   build/tests/bench_realtime_kill 20         (20 kills)
//
// The exit status is 0 only when nothing was lost or done twice.
#include "features/realtime/application/pos_realtime_queue_processor.h"
#include "printing_lease/lease_rig.h"
#include "realtime/realtime_test_scope.h"
#include "shared/preferences/pos_ini_document.h"
#include "support/fake_realtime_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>

using namespace quorvale;
using namespace quorvale::test;
using namespace std::chrono_literals;

namespace {

const QString kTerminalArgument = QStringLiteral("--terminal");
const QString kTerminal = QStringLiteral("7");
const QString kLastEventIdKey = QStringLiteral("pos.realtime.last_event_id.r12.t7");

void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

QString preferencesFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("quorvale_pos.conf"));
}

// The child: one run of the terminal's realtime side, signed in as terminal 7 of restaurant
// 12, with its clocks `offset` seconds ahead. Says "connected" once its socket is open and
// "spoken <text>" for every announcement.
int runTerminal(const QString &baseUrl, const QString &folder, qint64 offset)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    auto clock = [offset] { return QDateTime::currentDateTimeUtc().addSecs(offset); };
    auto delay = std::make_shared<PosDelay>();
    std::shared_ptr<PosApiClient> client = PosApiClient::forBaseUrl(
        baseUrl, kTerminal, QStringLiteral("terminal-token"), QStringLiteral("staff-token"),
        PosHttpTimeouts{1000ms, 2000ms});
    Scope scope;
    scope.override(posApiClientProvider, [client](Scope &) {
        return std::make_unique<std::shared_ptr<PosApiClient>>(client);
    });
    scope.override(posLocalDatabaseProvider, [folder](Scope &) {
        return std::make_unique<POSLocalDatabase>(openPOSLocalDatabase(folder));
    });
    scope.override(posLocalQueueRepositoryProvider,
                   [clock](Scope &inner) -> std::unique_ptr<POSLocalQueueRepository> {
                       return std::make_unique<SqlPOSLocalQueueRepository>(
                           inner.read(posLocalDatabaseProvider), clock);
                   });
    scope.override(posPrinterHealthAutoStartProvider,
                   [](Scope &) { return std::make_unique<bool>(false); });
    scope.override(posPrintQueueProcessorProvider, [clock, delay](Scope &inner) {
        return std::make_unique<POSPrintQueueProcessor>(inner, clock, delay);
    });
    scope.override(posLocalSyncQueueProcessorProvider, [clock](Scope &inner) {
        return std::make_unique<POSLocalSyncQueueProcessor>(inner, clock);
    });
    scope.override(posServerPrintDispatcherProvider, [clock, delay](Scope &inner) {
        (void)inner.read(posApiClientProvider);
        return std::make_unique<POSServerPrintDispatcher>(inner, clock, delay);
    });
    scope.override(posRealtimeQueueProcessorProvider, [clock](Scope &inner) {
        return std::make_unique<PosRealtimeQueueProcessor>(inner, clock);
    });
    useSignedInRealtime(scope, preferencesFile(folder), [](RecordingRealtimePlatform &made) {
        QObject::connect(&made, &RecordingRealtimePlatform::recorded, [](const QString &line) {
            if (line.startsWith(QLatin1String("speak ")))
                say("spoken " + line.toUtf8());
        });
    });
    PosRealtimeController &controller = scope.read(posRealtimeControllerProvider);
    bool connected = false;
    QObject::connect(&controller, &PosRealtimeController::stateChanged, [&] {
        if (controller.state().connected && !connected) {
            connected = true;
            say("connected");
        }
    });
    return QCoreApplication::exec();
}

// What the queue file holds: the status of each acknowledgement row by its event id.
QHash<qint64, QString> ackRows(const QString &folder)
{
    QHash<qint64, QString> rows;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(folder).filePath(POSLocalQueryExecutor::folderName()
                                                 + QLatin1Char('/')
                                                 + POSLocalQueryExecutor::fileName()));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("SELECT event_id, status FROM pos_local_queue_items "
                                      "WHERE queue_type = 'realtime_ack'"));
            while (query.next())
                rows.insert(query.value(0).toLongLong(), query.value(1).toString());
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

qint64 storedLastEventId(const QString &folder)
{
    QFile file(preferencesFile(folder));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const std::optional<PosIniDocument> document = PosIniDocument::parse(file.readAll());
    const std::optional<QString> text = document ? document->text(kLastEventIdKey) : std::nullopt;
    return text ? text->sliced(4).toLongLong() : 0;
}

struct Driver {
    FakeCloud cloud;
    FakeRealtimeService events{cloud};
    FakeLeaseService lease;
    FakePrinter printer;
    QTemporaryDir folder;
    qint64 clockOffset = 0;
    qint64 nextJob = 1000;
    qint64 nextCall = 1;
    QSet<qint64> ackAsked;
    QList<qint64> jobs;

    bool setUp()
    {
        if (!folder.isValid() || !cloud.listen() || !printer.listen())
            return false;
        lease.attach(cloud);
        cloud.on("GET", "/v2/pos/orders", FakeReply::json({{"items", QJsonArray{}}, {"total", 0}}));
        cloud.on("GET", "/v2/pos/orders/*", FakeReply::json({{"status", "submitted"}}));
        cloud.on("GET", "/v2/pos/terminals/manual-transfer-requests",
                 FakeReply::json({{"items", QJsonArray{}}}));
        // The printers keep their configuration; print events wait for the answer.
        cloud.on("GET", "/v2/pos/restaurants/*/printers", [](const RecordedRequest &) {
            FakeReply reply = FakeReply::error(503, "UNAVAILABLE", "later");
            reply.delayMs = 50 + int(QRandomGenerator::global()->bounded(250));
            return reply;
        });
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        LeaseRig::savePrinter(printer.port(), 1000);
        return true;
    }

    // One event of the mix: a print event with its job, an order awaiting acceptance, or a
    // waiter call; the first two ask for an acknowledgement.
    void raiseOne(int turn)
    {
        qint64 id = 0;
        switch (turn % 3) {
        case 0: {
            const qint64 job = nextJob++;
            lease.addJob(job, LeaseRig::ticket(QStringLiteral("J-%1").arg(job)));
            jobs.append(job);
            id = events.raise(kTerminal, "print.task.created", {{"print_job_id", job}}, true);
            ackAsked.insert(id);
            break;
        }
        case 1: {
            const qint64 order = nextJob++;
            id = events.raise(kTerminal, "order.created",
                              {{"order_id", order},
                               {"status", "submitted"},
                               {"table_name", "T1"},
                               {"order_no", QStringLiteral("O-%1").arg(order)}},
                              true);
            ackAsked.insert(id);
            break;
        }
        default:
            events.raise(kTerminal, "waiter_call.created",
                         {{"waiter_call_id", nextCall}, {"table_name", QStringLiteral("W-%1").arg(nextCall)}});
            ++nextCall;
        }
    }

    std::unique_ptr<QProcess> startTerminal()
    {
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(QCoreApplication::applicationFilePath(),
                     {kTerminalArgument, QStringLiteral("http://127.0.0.1:%1").arg(cloud.port()),
                      folder.path(), QString::number(clockOffset)});
        return child;
    }

    // Runs the event loop until `done` or the time is up.
    static bool waitFor(const std::function<bool()> &done, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    int printedCount(qint64 job) const
    {
        return LeaseRig::printedCount(printer, QStringLiteral("J-%1").arg(job));
    }
};

// The announcements of one run that came more than once.
int repeatedAnnouncements(const QByteArray &output)
{
    QHash<QByteArray, int> spoken;
    int repeated = 0;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("spoken ") && ++spoken[line] == 2)
            ++repeated;
    }
    return repeated;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("quorvale-test"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_realtime_kill"));
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == kTerminalArgument)
        return runTerminal(args.at(2), args.at(3), args.at(4).toLongLong());
    const int kills = args.size() > 1 ? args.at(1).toInt() : 100;

    Driver driver;
    if (!driver.setUp()) {
        std::fprintf(stderr, "the loopback service could not start\n");
        return 2;
    }
    int turn = 0;
    QSet<qint64> lostAcks;
    int killsWithLoss = 0;
    int repeated = 0;
    int noConnection = 0;
    QElapsedTimer total;
    total.start();
    for (int round = 0; round < kills; ++round) {
        std::unique_ptr<QProcess> child = driver.startTerminal();
        QByteArray output;
        const bool connected = Driver::waitFor(
            [&] {
                output += child->readAllStandardOutput();
                return output.contains("connected\n");
            },
            20000);
        if (!connected)
            ++noConnection;
        // Events over the socket for a while, then the kill, wherever the child is.
        const int runMs = 50 + int(QRandomGenerator::global()->bounded(350));
        QElapsedTimer run;
        run.start();
        while (run.elapsed() < runMs) {
            driver.raiseOne(turn++);
            Driver::waitFor([] { return false; }, int(QRandomGenerator::global()->bounded(25)));
        }
        child->kill();
        child->waitForFinished();
        output += child->readAllStandardOutput();
        repeated += repeatedAnnouncements(output);

        const qint64 stored = storedLastEventId(driver.folder.path());
        const QHash<qint64, QString> rows = ackRows(driver.folder.path());
        bool lost = false;
        for (const qint64 id : std::as_const(driver.ackAsked)) {
            if (id <= stored && !rows.contains(id) && !lostAcks.contains(id)) {
                lostAcks.insert(id);
                lost = true;
                std::fprintf(stderr, "kill %d: event %lld is below the stored id %lld but left "
                                     "no acknowledgement\n",
                             round + 1, static_cast<long long>(id),
                             static_cast<long long>(stored));
            }
        }
        killsWithLoss += lost ? 1 : 0;
        // The next start comes later: leases that were never started have run out.
        driver.clockOffset += 130;
        driver.lease.expireLeases();
    }

    // One last run that is left to settle.
    std::unique_ptr<QProcess> child = driver.startTerminal();
    QByteArray output;
    const auto acked = [&] {
        const QList<qint64> ids = driver.events.ackedIds(kTerminal);
        const QSet<qint64> sent(ids.cbegin(), ids.cend());
        return sent.contains(driver.ackAsked);
    };
    const auto printed = [&] {
        return std::all_of(driver.jobs.cbegin(), driver.jobs.cend(), [&](qint64 job) {
            const auto state = driver.lease.job(job).state;
            return state != FakeLeaseService::State::queued
                && state != FakeLeaseService::State::leased;
        });
    };
    const bool settled = Driver::waitFor(
        [&] {
            output += child->readAllStandardOutput();
            return acked() && printed();
        },
        120000);
    child->kill();
    child->waitForFinished();
    output += child->readAllStandardOutput();
    repeated += repeatedAnnouncements(output);

    const QList<qint64> ackIds = driver.events.ackedIds(kTerminal);
    int ackedOnce = 0;
    int ackedAgain = 0;
    for (const qint64 id : std::as_const(driver.ackAsked)) {
        const qsizetype sent = ackIds.count(id);
        ackedOnce += sent >= 1 ? 1 : 0;
        ackedAgain += sent > 1 ? 1 : 0;
    }
    int printedOnce = 0;
    int printedTwice = 0;
    int notPrinted = 0;
    // A job killed after its start is never offered again (a ticket is printed at most once):
    // it stays started, apart from jobs the terminal never took.
    int notPrintedStarted = 0;
    for (const qint64 job : std::as_const(driver.jobs)) {
        const int count = driver.printedCount(job);
        printedOnce += count == 1 ? 1 : 0;
        printedTwice += count > 1 ? 1 : 0;
        notPrinted += count == 0 ? 1 : 0;
        if (count == 0 && driver.lease.job(job).state == FakeLeaseService::State::started)
            ++notPrintedStarted;
    }
    std::printf("%d kills of the realtime link in %.0f s; %d events raised, %lld asking for an "
                "acknowledgement, %lld print jobs\n",
                kills, total.elapsed() / 1000.0, turn, static_cast<long long>(driver.ackAsked.size()),
                static_cast<long long>(driver.jobs.size()));
    std::printf("  starts that never connected:                      %d\n", noConnection);
    std::printf("  events below the stored id that left no\n"
                "  acknowledgement row (kills that lost one):       %lld (%d)\n",
                static_cast<long long>(lostAcks.size()), killsWithLoss);
    std::printf("  acknowledged after the last run %s:        %d of %lld (%d sent more than "
                "once)\n",
                settled ? "settled" : "timed out", ackedOnce,
                static_cast<long long>(driver.ackAsked.size()), ackedAgain);
    std::printf("  print jobs printed once / twice / not at all:    %d / %d / %d (%d of them "
                "killed once started)\n",
                printedOnce, printedTwice, notPrinted, notPrintedStarted);
    std::printf("  announcements repeated within one run:           %d\n", repeated);
    const bool sound = lostAcks.isEmpty() && printedTwice == 0 && notPrinted == notPrintedStarted
        && repeated == 0
        && ackedOnce == driver.ackAsked.size();
    return sound ? 0 : 1;
}
