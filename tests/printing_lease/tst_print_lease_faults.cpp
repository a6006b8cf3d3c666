// What a leased guest document goes through when the service, the printer or the terminal
// itself fails at each step: it is printed at most once, and its outcome reaches the service or
// stays in the terminal's queue.
#include "lease_rig.h"
#include "support/stalled_listener.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

using namespace quorvale;
using namespace quorvale::test;
using Fault = FakeLeaseService::Fault;
using State = FakeLeaseService::State;

namespace {

enum class PrinterFault { none, refuse, stallAtConnect, stallMidStream, closeMidStream };

struct Scenario {
    QHash<QString, QList<Fault>> faults;
    // Calls that fail this way for as long as the first attempt lasts.
    QHash<QString, Fault> outages;
    PrinterFault printer = PrinterFault::none;
    // A queue step at which the terminal stops ("" for none).
    QString crashAtStep;
    // The terminal stops once the printer has received its first bytes.
    bool crashWhilePrinting = false;
    // The job names a printer this terminal does not have.
    bool unroutable = false;
};

constexpr qint64 kJob = 501;
const QString kMarker = QStringLiteral("JOB-501");
// About 5 MB of ESC/POS, more than the socket buffers of both ends hold (Linux lets a sending
// socket buffer grow to 4 MB), so that a printer that stops reading or hangs up makes the send
// fail.
constexpr int kLongTicketLines = 80000;

} // namespace

Q_DECLARE_METATYPE(Scenario)

class TestPrintLeaseFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("quorvale-test"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_print_lease_faults"));
    }

    void faultMatrix_data();
    void faultMatrix();
};

void TestPrintLeaseFaults::faultMatrix_data()
{
    QTest::addColumn<Scenario>("scenario");
    // What the printer has got of the job once everything has settled (0 or 1).
    QTest::addColumn<int>("printed");
    // The job's state at the service in the end.
    QTest::addColumn<QString>("serviceState");
    // The terminal's own print rows in the end, by status, in order.
    QTest::addColumn<QStringList>("printRows");

    const auto row = [](const char *name, Scenario s, int printed, State state,
                        QStringList printRows) {
        QTest::newRow(name) << s << printed << FakeLeaseService::stateName(state) << printRows;
    };
    const auto faults = [](const char *action, QList<Fault> list) {
        Scenario s;
        s.faults[QLatin1String(action)] = list;
        return s;
    };
    const auto outage = [](const char *action, Fault fault) {
        Scenario s;
        s.outages[QLatin1String(action)] = fault;
        return s;
    };
    const auto withPrinter = [](Scenario s, PrinterFault fault) {
        s.printer = fault;
        return s;
    };
    const auto crashAt = [](const char *step) {
        Scenario s;
        s.crashAtStep = QLatin1String(step);
        return s;
    };
    const QStringList printedOnce{QStringLiteral("succeeded")};

    row("all well", Scenario{}, 1, State::completed, printedOnce);

    // The service fails or does not answer.
    row("claim fails", faults("claim", {Fault::error500}), 1, State::completed, printedOnce);
    row("claim not answered", outage("claim", Fault::drop), 1, State::completed, printedOnce);
    row("claim answer lost", faults("claim", {Fault::dropAfter}), 1, State::completed,
        printedOnce);
    row("start fails once", faults("start", {Fault::error503}), 1, State::completed, printedOnce);
    row("start refused", faults("start", {Fault::error409}), 1, State::completed,
        {QStringLiteral("failed"), QStringLiteral("succeeded")});
    row("start not answered", outage("start", Fault::drop), 1,
        State::completed, {QStringLiteral("failed"), QStringLiteral("succeeded")});
    row("start answer lost", faults("start", {Fault::dropAfter}), 1, State::completed,
        printedOnce);
    row("complete fails", faults("complete", {Fault::error500}), 1, State::completed,
        printedOnce);
    row("complete not answered", outage("complete", Fault::drop), 1, State::completed,
        printedOnce);
    row("complete answer lost", faults("complete", {Fault::dropAfter}), 1, State::completed,
        printedOnce);
    row("defer fails", withPrinter(faults("defer", {Fault::error500}), PrinterFault::refuse), 1,
        State::completed, {QStringLiteral("succeeded"), QStringLiteral("succeeded")});
    row("defer not answered", withPrinter(outage("defer", Fault::drop), PrinterFault::refuse),
        1, State::completed, {QStringLiteral("succeeded"), QStringLiteral("succeeded")});
    row("defer refused", withPrinter(faults("defer", {Fault::error409}), PrinterFault::refuse), 1,
        State::completed, {QStringLiteral("succeeded"), QStringLiteral("succeeded")});
    const auto unroutable = [](Scenario s) {
        s.unroutable = true;
        return s;
    };
    row("fail report fails", unroutable(faults("fail", {Fault::error500})), 0, State::failed,
        {QStringLiteral("failed")});
    row("fail report not answered", unroutable(outage("fail", Fault::drop)), 0, State::failed,
        {QStringLiteral("failed")});

    // The printer refuses, stalls or hangs up.
    row("printer refuses", withPrinter({}, PrinterFault::refuse), 1, State::completed,
        {QStringLiteral("succeeded"), QStringLiteral("succeeded")});
    row("printer stalls at connect", withPrinter({}, PrinterFault::stallAtConnect), 1,
        State::completed, {QStringLiteral("succeeded"), QStringLiteral("succeeded")});
    row("printer stalls mid-stream", withPrinter({}, PrinterFault::stallMidStream), 0,
        State::failed, {QStringLiteral("uncertain")});
    row("printer hangs up mid-stream", withPrinter({}, PrinterFault::closeMidStream), 1,
        State::failed, {QStringLiteral("uncertain")});

    // The terminal stops between two steps and starts again over the same queue file.
    row("restart after the claim", faults("claim", {Fault::crashAfter}), 1, State::completed,
        printedOnce);
    row("restart after storing", crashAt("enqueuePrintJob"), 1, State::completed,
        {QStringLiteral("succeeded"), QStringLiteral("succeeded")});
    row("restart after taking the row", crashAt("claimDue:print_job"), 1, State::completed,
        {QStringLiteral("uncertain"), QStringLiteral("succeeded")});
    // The service heard of the start and nothing after it: the row stays in the terminal's
    // queue as uncertain and is never printed again.
    row("restart after the start", faults("start", {Fault::crashAfter}), 0, State::started,
        {QStringLiteral("uncertain")});
    {
        Scenario s;
        s.crashWhilePrinting = true;
        row("restart while printing", s, 1, State::started, {QStringLiteral("uncertain")});
    }
    row("restart after queueing the report", crashAt("enqueueSyncAction:print_job.complete"), 1,
        State::completed, {QStringLiteral("uncertain")});
    row("restart after marking printed", crashAt("markSucceeded"), 1, State::completed,
        printedOnce);
    row("restart at the complete report", faults("complete", {Fault::crashAfter}), 1,
        State::completed, printedOnce);
    row("restart at the deferral",
        withPrinter(faults("defer", {Fault::crashAfter}), PrinterFault::refuse), 1,
        State::completed, {QStringLiteral("uncertain"), QStringLiteral("succeeded")});
    // The first answered claim of the new process closes the failed row.
    row("restart at the fail report", unroutable(faults("fail", {Fault::crashAfter})), 0,
        State::failed, {QStringLiteral("succeeded")});
}

void TestPrintLeaseFaults::faultMatrix()
{
    QFETCH(Scenario, scenario);
    QFETCH(int, printed);
    QFETCH(QString, serviceState);
    QFETCH(QStringList, printRows);

    LeaseRig rig;
    QVERIFY(rig.setUp());
    const bool longTicket = scenario.printer == PrinterFault::stallMidStream
        || scenario.printer == PrinterFault::closeMidStream || scenario.crashWhilePrinting;
    QJsonObject ticket = LeaseRig::ticket(kMarker, longTicket ? kLongTicketLines : 0);
    if (scenario.unroutable)
        ticket.insert(QStringLiteral("printer_id"), 99);
    rig.service.addJob(kJob, ticket);
    for (auto it = scenario.faults.begin(); it != scenario.faults.end(); ++it)
        rig.service.setFaults(it.key(), it.value());
    for (auto it = scenario.outages.begin(); it != scenario.outages.end(); ++it)
        rig.service.setOutage(it.key(), it.value());
    rig.crashAtStep = scenario.crashAtStep;

    StalledListener stalled;
    switch (scenario.printer) {
    case PrinterFault::none:
        break;
    case PrinterFault::refuse:
        rig.printer.refuse();
        break;
    case PrinterFault::stallAtConnect:
        QVERIFY(stalled.isValid());
        rig.savePrinter(stalled.port());
        break;
    case PrinterFault::stallMidStream:
        rig.printer.setBehaviour(FakePrinter::Behaviour::stall);
        break;
    case PrinterFault::closeMidStream:
        rig.printer.closeAfter(2000);
        break;
    }
    QMetaObject::Connection crashOnBytes;
    if (scenario.crashWhilePrinting) {
        crashOnBytes = QObject::connect(&rig.printer, &FakePrinter::bytesArrived, &rig.printer,
                                        [&rig] {
                                            if (!rig.crashed && !rig.printer.allReceived().isEmpty())
                                                rig.crash();
                                        });
    }

    // The first attempt, with the fault in place.
    rig.dispatch();
    QVERIFY2(rig.printedCount(kMarker) <= 1, "printed twice in one attempt");
    QObject::disconnect(crashOnBytes);
    if (rig.crashed)
        rig.restart();

    // The faults are over: the printer is back, the service answers, leases run out and
    // deferrals come due; the terminal keeps dispatching, recovering and reporting as its
    // realtime controller would.
    if (scenario.printer == PrinterFault::refuse)
        QVERIFY(rig.printer.listen());
    if (scenario.printer == PrinterFault::stallAtConnect)
        rig.savePrinter(rig.printer.port());
    rig.printer.setBehaviour(FakePrinter::Behaviour::print);
    rig.crashAtStep.clear();
    rig.service.endOutages();
    for (int round = 0; round < 3; ++round) {
        QVERIFY(rig.settle());
        // Reports are retried within minutes, long before a lease runs out.
        rig.now = rig.now.addSecs(700);
        rig.sendReports();
        rig.service.expireLeases();
        rig.service.releaseDeferred();
        rig.dispatch();
        rig.recoveryPass();
        rig.sendReports();
        QVERIFY2(rig.printedCount(kMarker) <= 1, "printed twice");
    }
    QVERIFY(rig.settle());

    QCOMPARE(rig.printedCount(kMarker), printed);
    const auto &job = rig.service.job(kJob);
    QCOMPARE(FakeLeaseService::stateName(job.state), serviceState);
    if (job.state == State::failed) {
        // The service is told not to print it again on its own.
        QVERIFY(!job.failRetry);
        QVERIFY(!job.failSafeToRetry);
    }
    QStringList statuses;
    for (const QueueRow &row : rig.rows(QStringLiteral("print_job")))
        statuses.append(row.status);
    QCOMPARE(statuses, printRows);
    // Every report went out.
    for (const QueueRow &row : rig.rows(QStringLiteral("sync_action")))
        QCOMPARE(row.status, QStringLiteral("succeeded"));
}

QTEST_GUILESS_MAIN(TestPrintLeaseFaults)
#include "tst_print_lease_faults.moc"
