#include "shared/printing/discovery/io_printer_discovery_service.h"
#include "shared/printing/transport/cups_printer_host_channel.h"
#include "shared/printing/transport/io_printer_print_service.h"
#include "shared/printing/transport/printer_transport_errors.h"
#include "support/fake_printer.h"
#include "support/qcoro_test.h"
#include "support/stalled_listener.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cups/ipp.h>

using namespace quorvale;
using namespace quorvale::test;

namespace {

// The host side of host-attached printers as a test scripts it.
class ScriptedHostChannel : public PrinterHostChannel
{
public:
    // One recorded print call. Keeping the id and the timeout beside the bytes lets a test see
    // what the session passed down, such as an id without its blanks.
    struct Print {
        QString deviceId;
        QByteArray bytes;
        int timeoutMs = 0;
    };

    // Handed out unchanged for each listing. Left at its default, an invalid QVariant, it plays a
    // host that gives no answer.
    QVariant answer;
    // While this is set, each print throws it; while it is empty, prints succeed.
    std::optional<PrinterHostChannelException> printFailure;
    QList<Print> prints;
    // Counts the calls to systemPrinters, which shows how often the service asks the host for its
    // list.
    int listings = 0;

    QCoro::Task<QVariant> systemPrinters() override
    {
        ++listings;
        co_return QVariant(answer); // a copy: QCoro moves from an lvalue given to co_return
    }
    // The id and the bytes are taken by value, so the coroutine frame holds its own copies and
    // does not depend on the caller's temporaries.
    QCoro::Task<> printUsbEscPos(QString deviceId, QByteArray bytes, int timeoutMs) override
    {
        // The call is recorded before the failure check, so a print that throws still appears in
        // prints.
        prints.append({ deviceId, bytes, timeoutMs });
        if (printFailure)
            throw *printFailure;
        // With no co_await in the body, this statement is what makes the function a coroutine.
        // Without it the throw above would leave the call itself instead of coming out when the
        // task is awaited.
        co_return;
    }
};

// Builds one entry of the host's printer list. The id is a QVariant so that an entry can carry a
// number as well as text.
QVariantMap hostPrinter(
    const QVariant &id, const QString &name, const QVariant &available = {}, bool isDefault = false)
{
    // The blanks and capitals in " USB " make each entry test the clean-up of the connection type
    // as well: the listing test expects "usb" from it.
    QVariantMap map { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("connectionType"), QStringLiteral(" USB ") },
        { QStringLiteral("isDefault"), isDefault } };
    // An invalid QVariant leaves the key out, which is not the same as false: a printer without
    // the key counts as available, one with false does not.
    if (available.isValid())
        map.insert(QStringLiteral("isAvailable"), available);
    return map;
}

// Runs a task that must fail with E and gives the error.
template <class E, class T> E failure(QCoro::Task<T> task)
{
    // The exception of a coroutine comes out where its task is awaited, so the await has to be
    // inside the try. An exception of a type other than E is not caught and goes on to the caller.
    try {
        await(std::move(task));
    } catch (const E &error) {
        // Returned by value, so the error outlives the handler. An exception derived from E is
        // caught too, but only its E part is returned.
        return error;
    }
    // Stands outside the try, so it cannot be caught by the handler above even if E is a base of
    // std::runtime_error.
    throw std::runtime_error("the expected failure did not happen");
}

// With this much data a write cannot finish unless the other end keeps reading, so a stalled or
// closing printer is met while the write is still under way.
QByteArray largePayload()
{
    // Far more than the socket buffers on both ends hold.
    return QByteArray(32 * 1024 * 1024, 'x');
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test: it fills the
// table for the slot it is named after, which then runs once for each row.
class TestPrinterTransports : public QObject
{
    Q_OBJECT
private slots:
    void tcpPrintDeliversAllBytesAndCloses();
    void tcpOpenWithoutTimeoutUsesDefault();
    void tcpConnectRefused();
    void tcpConnectTimeoutIsASocketError();
    void tcpSecondWriteAndWriteAfterCloseAreRefused();
    void tcpCloseTwiceClosesOnce();
    void tcpPrinterClosingMidStreamFailsTheWrite();
    void tcpFlushTimeout();
    void socketFailureWords_data();
    void socketFailureWords();

    void usbOpenMatchesHostPrinters_data();
    void usbOpenMatchesHostPrinters();
    void usbSessionWritesOnceThroughTheHost();
    void usbHostFailurePassesUnchanged();
    void bluetoothIsUnsupported();
    void systemPrintersAreReadAndOrdered();

    void cupsWithoutSchedulerFailsClearly();
    void cupsFailureCodes_data();
    void cupsFailureCodes();
    void cupsQueueMaps();
};

void TestPrinterTransports::tcpPrintDeliversAllBytesAndCloses()
{
    FakePrinter printer;
    QVERIFY(printer.listen());
    IOPrinterPrintService service;
    // The last byte is a NUL, so the length has to be given; without it the array would end before
    // that byte. The count is ESC, @, five letters, newline, GS, V and NUL, which makes 11.
    const QByteArray bytes = QByteArray("\x1b@hello\n\x1dV\x00", 11);
    await(service.printEscPosTcp(bytes, QStringLiteral("127.0.0.1"), printer.port(), 2000));
    // The received bytes are compared only after the connection has ended, when no more can
    // arrive. The index 0 means the first connection.
    QVERIFY(printer.waitForClosed(0));
    QCOMPARE(printer.connectionCount(), 1);
    QCOMPARE(printer.received(0), bytes);
}

void TestPrinterTransports::tcpOpenWithoutTimeoutUsesDefault()
{
    FakePrinter printer;
    QVERIFY(printer.listen());
    auto session
        = await(SocketPrinterPrintSession::open(QStringLiteral("127.0.0.1"), printer.port(), 0));
    // A timeout of 0 does not mean waiting without limit: the session replaces it with 3500 ms.
    QCOMPARE(session->timeoutMs(), 3500);
    await(session->close());
}

void TestPrinterTransports::tcpConnectRefused()
{
    FakePrinter printer;
    QVERIFY(printer.listen());
    // Comes after listen, so the port is already known when the printer starts to turn connections
    // away.
    printer.refuse();
    IOPrinterPrintService service;
    const auto error = failure<PrinterSocketException>(
        service.openEscPosTcp(QStringLiteral("127.0.0.1"), printer.port(), 2000));
    QVERIFY2(error.text().startsWith(QLatin1String("SocketException")), qPrintable(error.text()));
    // The text is put in lower case first, so the check does not depend on how the message is
    // capitalised.
    QVERIFY2(error.text().toLower().contains(QLatin1String("connection refused")),
        qPrintable(error.text()));
}

void TestPrinterTransports::tcpConnectTimeoutIsASocketError()
{
    StalledListener stalled;
    QVERIFY(stalled.isValid());
    IOPrinterPrintService service;
    QElapsedTimer clock;
    clock.start();
    // Not a PrinterTimeoutException: the queue treats it as a connection failure.
    const auto error = failure<PrinterSocketException>(
        service.printEscPosTcp("x", QStringLiteral("127.0.0.1"), stalled.port(), 300));
    // The limit is far above the 300 ms asked for, so a slow machine still passes, but a connect
    // that ignored the timeout and hung for long would not.
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(error.socketError(), QAbstractSocket::SocketTimeoutError);
    QVERIFY2(error.text().startsWith(QLatin1String("SocketException")), qPrintable(error.text()));
    QVERIFY2(error.text().toLower().contains(QLatin1String("connection timed out")),
        qPrintable(error.text()));
}

void TestPrinterTransports::tcpSecondWriteAndWriteAfterCloseAreRefused()
{
    FakePrinter printer;
    QVERIFY(printer.listen());
    IOPrinterPrintService service;
    auto session = await(service.openEscPosTcp(QStringLiteral("127.0.0.1"), printer.port(), 2000));
    await(session->write("first"));
    // The first write uses the session up even though it is still open. The refused bytes must not
    // reach the printer, which the comparison after the close confirms.
    const auto second = failure<PrinterStateException>(session->write("second"));
    QCOMPARE(second.text(), QStringLiteral("Printer connection is closed or was already used."));
    await(session->close());
    QVERIFY(printer.waitForClosed(0));
    QCOMPARE(printer.received(0), QByteArray("first"));

    // This is the second connection to the same fake printer, so its index is 1. Closing a session
    // that was never written to also ends its use: the late write throws and nothing arrives.
    auto unused = await(service.openEscPosTcp(QStringLiteral("127.0.0.1"), printer.port(), 2000));
    await(unused->close());
    failure<PrinterStateException>(unused->write("late"));
    QVERIFY(printer.waitForClosed(1));
    QCOMPARE(printer.received(1), QByteArray());
}

void TestPrinterTransports::tcpCloseTwiceClosesOnce()
{
    FakePrinter printer;
    QVERIFY(printer.listen());
    IOPrinterPrintService service;
    auto session = await(service.openEscPosTcp(QStringLiteral("127.0.0.1"), printer.port(), 2000));
    await(session->write("ticket"));
    await(session->close());
    // Closing again has to finish without an exception and without a new connection, so callers
    // may close a session that is already closed.
    await(session->close());
    QVERIFY(printer.waitForClosed(0));
    QCOMPARE(printer.connectionCount(), 1);
    QCOMPARE(printer.received(0), QByteArray("ticket"));
}

void TestPrinterTransports::tcpPrinterClosingMidStreamFailsTheWrite()
{
    FakePrinter printer;
    QVERIFY(printer.listen());
    // The printer hangs up after 1000 bytes of a 32 MiB job. A short job could fit into the socket
    // buffers and be reported as written before the hang-up was noticed.
    printer.closeAfter(1000);
    IOPrinterPrintService service;
    const auto error = failure<PrinterSocketException>(
        service.printEscPosTcp(largePayload(), QStringLiteral("127.0.0.1"), printer.port(), 5000));
    QVERIFY2(error.text().startsWith(QLatin1String("SocketException")), qPrintable(error.text()));
}

void TestPrinterTransports::tcpFlushTimeout()
{
    FakePrinter printer;
    QVERIFY(printer.listen());
    printer.setBehaviour(FakePrinter::Behaviour::stall);
    IOPrinterPrintService service;
    // The connection itself succeeds here, so the 300 ms given to the open is the limit that the
    // write below runs into.
    auto session = await(service.openEscPosTcp(QStringLiteral("127.0.0.1"), printer.port(), 300));
    // A time-out during the write is a PrinterTimeoutException, whereas one during the connect is
    // a PrinterSocketException. Callers can tell from the type whether a connection had been made.
    const auto error = failure<PrinterTimeoutException>(session->write(largePayload()));
    QVERIFY(error.text().startsWith(QLatin1String("TimeoutException")));
    // The session counts as used and still closes.
    failure<PrinterStateException>(session->write("again"));
    await(session->close());
}

void TestPrinterTransports::socketFailureWords_data()
{
    QTest::addColumn<QAbstractSocket::SocketError>("error");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("refused") << QAbstractSocket::ConnectionRefusedError
                             << QStringList { "connection refused" };
    QTest::newRow("time-out") << QAbstractSocket::SocketTimeoutError
                              << QStringList { "connection timed out" };
    // A row passes only if its text contains all of its phrases, so this error has to mention
    // both.
    QTest::newRow("unreachable") << QAbstractSocket::NetworkError
                                 << QStringList { "network is unreachable", "no route to host" };
}

void TestPrinterTransports::socketFailureWords()
{
    QFETCH(QAbstractSocket::SocketError, error);
    QFETCH(QStringList, words);
    // The exception is built directly from an error, a host and a port. No socket is opened, so
    // the address is never contacted.
    const QString text
        = PrinterSocketException(error, QStringLiteral("10.0.0.9"), 9100).text().toLower();
    QVERIFY(text.startsWith(QLatin1String("socketexception")));
    for (const QString &word : words)
        QVERIFY2(text.contains(word), qPrintable(text));
}

void TestPrinterTransports::usbOpenMatchesHostPrinters_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<QString>("failureMessage"); // empty: the open succeeds

    // The entries differ in availability: missing for Kitchen_USB, false for Bar_USB, true for 42.
    // The last one is a string instead of a map, so each row using this list also shows that such
    // an entry does no harm.
    const QVariantList printers { hostPrinter(QStringLiteral("Kitchen_USB"), QStringLiteral("K")),
        hostPrinter(QStringLiteral("Bar_USB"), QStringLiteral("B"), false),
        hostPrinter(42, QStringLiteral("Numbered"), true), QStringLiteral("not a printer") };
    QTest::newRow("blanks around the id, availability missing")
        << QVariant(printers) << QStringLiteral("  Kitchen_USB ") << QString();
    // The entry holds the integer 42 while the device id is the text "42"; they match because the
    // host's id is compared as text.
    QTest::newRow("a number id read as text")
        << QVariant(printers) << QStringLiteral("42") << QString();
    QTest::newRow("listed as unavailable")
        << QVariant(printers) << QStringLiteral("Bar_USB")
        << QStringLiteral("USB printer Bar_USB is not currently available.");
    QTest::newRow("not listed") << QVariant(printers) << QStringLiteral("Other")
                                << QStringLiteral("USB printer Other is not currently available.");
    // Two blanks are trimmed to nothing, which is reported as a missing setting and not as a
    // printer that cannot be found.
    QTest::newRow("empty device id") << QVariant(printers) << QStringLiteral("  ")
                                     << QStringLiteral("The configured USB printer is missing.");
    // An invalid answer is treated like a list without the printer, so the message is the same as
    // for one that is not listed.
    QTest::newRow("host gives no answer")
        << QVariant() << QStringLiteral("Kitchen_USB")
        << QStringLiteral("USB printer Kitchen_USB is not currently available.");
}

void TestPrinterTransports::usbOpenMatchesHostPrinters()
{
    QFETCH(QVariant, answer);
    QFETCH(QString, deviceId);
    QFETCH(QString, failureMessage);
    // The test keeps its own pointer to the channel after giving it to the service, so it can look
    // at the recorded prints afterwards.
    auto host = std::make_shared<ScriptedHostChannel>();
    host->answer = answer;
    IOPrinterPrintService service(host);
    if (failureMessage.isEmpty()) {
        auto session = await(service.openEscPosUsb(deviceId, 4000));
        QVERIFY(session);
        await(session->close());
        QVERIFY(host->prints.isEmpty()); // opening sends nothing
        return;
    }
    const auto error = failure<PrinterHostChannelException>(service.openEscPosUsb(deviceId, 4000));
    // An unavailable printer, an unlisted one and an empty id share this code; only the message
    // tells an empty id from the others.
    QCOMPARE(error.code(), QStringLiteral("USB_PRINTER_UNAVAILABLE"));
    QCOMPARE(error.message(), failureMessage);
    QVERIFY(host->prints.isEmpty());
}

void TestPrinterTransports::usbSessionWritesOnceThroughTheHost()
{
    auto host = std::make_shared<ScriptedHostChannel>();
    host->answer = QVariantList { hostPrinter(QStringLiteral("Front"), QStringLiteral("F"), true) };
    IOPrinterPrintService service(host);
    auto session = await(service.openEscPosUsb(QStringLiteral(" Front "), 6000));
    await(session->write("receipt"));
    const auto second = failure<PrinterStateException>(session->write("again"));
    QCOMPARE(second.text(), QStringLiteral("USB printer session is closed or was already used."));
    await(session->close());
    // The refused second write never reached the host. The recorded id has lost the blanks given
    // to the open, and the timeout of the open was passed on with the print.
    QCOMPARE(host->prints.size(), 1);
    QCOMPARE(host->prints[0].deviceId, QStringLiteral("Front"));
    QCOMPARE(host->prints[0].bytes, QByteArray("receipt"));
    QCOMPARE(host->prints[0].timeoutMs, 6000);

    // The one-shot print lists the printers again before it prints, as the open above did. That
    // makes two listings for two jobs, so a write does not ask for the list itself.
    await(service.printEscPosUsb("second job", QStringLiteral("Front"), 1000));
    QCOMPARE(host->prints.size(), 2);
    QCOMPARE(host->listings, 2);
}

void TestPrinterTransports::usbHostFailurePassesUnchanged()
{
    auto host = std::make_shared<ScriptedHostChannel>();
    host->answer = QVariantList { hostPrinter(QStringLiteral("Front"), QStringLiteral("F")) };
    // The listing succeeds and only the print fails, so the error arises after the printer was
    // found. Its code and message must arrive as the host gave them, not turned into a USB code of
    // the service.
    host->printFailure.emplace(QStringLiteral("PAPER_OUT"), QStringLiteral("Out of paper"));
    IOPrinterPrintService service(host);
    const auto error = failure<PrinterHostChannelException>(
        service.printEscPosUsb("x", QStringLiteral("Front"), 1000));
    QCOMPARE(error.code(), QStringLiteral("PAPER_OUT"));
    QCOMPARE(error.message(), QStringLiteral("Out of paper"));
}

void TestPrinterTransports::bluetoothIsUnsupported()
{
    IOPrinterPrintService service(std::make_shared<ScriptedHostChannel>());
    const auto open = failure<PrinterUnsupportedException>(
        service.openEscPosBluetooth(QStringLiteral("00:11:22:33:44:55"), 1000));
    QCOMPARE(
        open.text(), QStringLiteral("Bluetooth ESC/POS printing is only enabled on Android POS."));
    // The one-shot call fails with the same type as the open; only the type matters here, so the
    // returned error is dropped.
    failure<PrinterUnsupportedException>(
        service.printEscPosBluetooth(QStringLiteral("00:11:22:33:44:55"), "x", 1000));

    IOPrinterDiscoveryService discovery(std::make_shared<ScriptedHostChannel>());
    QVERIFY(discovery.isConnectionTypeSupported(POSPrinterConnectionType::network));
    QVERIFY(discovery.isConnectionTypeSupported(POSPrinterConnectionType::usb));
    QVERIFY(!discovery.isConnectionTypeSupported(POSPrinterConnectionType::bluetooth));
    // Discovery reports no paired printers instead of throwing, unlike the print service above.
    QVERIFY(await(discovery.pairedBluetoothPrinters()).isEmpty());
}

void TestPrinterTransports::systemPrintersAreReadAndOrdered()
{
    auto host = std::make_shared<ScriptedHostChannel>();
    // This entry has blanks around its id, no connection type, no availability and a text where a
    // boolean belongs. It comes out as id "pdf", type "unknown", available and not default.
    QVariantMap noType { { QStringLiteral("id"), QStringLiteral(" pdf ") },
        { QStringLiteral("name"), QStringLiteral("PDF") },
        { QStringLiteral("isDefault"), QStringLiteral("true") } };
    // The default printer comes first even though it is unavailable, and the others follow
    // alphabetically as alpha, PDF, Zeta. Comparing the names by case would put PDF and Zeta
    // before alpha. The entry with an empty name is dropped, so five entries give four printers.
    host->answer = QVariantList {
        hostPrinter(QStringLiteral("zeta"), QStringLiteral("Zeta"), true),
        hostPrinter(QStringLiteral("default"), QStringLiteral("Main"), false, true),
        hostPrinter(QStringLiteral("nameless"), QString()),
        noType,
        hostPrinter(QStringLiteral("alpha"), QStringLiteral("alpha")),
    };
    IOPrinterDiscoveryService discovery(host);
    const auto printers = await(discovery.systemPrinters());
    QStringList ids;
    for (const auto &printer : printers)
        ids.append(printer.id);
    // A text "true" is not a default flag.
    QCOMPARE(ids, (QStringList { "default", "alpha", "pdf", "zeta" }));
    QCOMPARE(printers[0].connectionType, QStringLiteral("usb"));
    QVERIFY(printers[0].isUsb());
    QVERIFY(!printers[0].isAvailable);
    QCOMPARE(printers[2].connectionType, QStringLiteral("unknown"));
    QVERIFY(printers[2].isAvailable);
}

void TestPrinterTransports::cupsWithoutSchedulerFailsClearly()
{
    // A scheduler socket that does not exist: nothing leaves the machine.
    QTemporaryDir dir;
    // The directory exists but the socket file in it does not, so both the listing and the print
    // fail to reach a scheduler.
    CupsPrinterHostChannel channel(dir.filePath(QStringLiteral("cups.sock")));
    QElapsedTimer clock;
    clock.start();
    const auto listing = failure<PrinterHostChannelException>(channel.systemPrinters());
    QCOMPARE(listing.code(), QStringLiteral("CUPS_UNAVAILABLE"));
    const auto printing = failure<PrinterHostChannelException>(
        channel.printUsbEscPos(QStringLiteral("Front"), "x", 2000));
    QCOMPARE(printing.code(), QStringLiteral("CUPS_UNAVAILABLE"));
    // Bounds the two calls together, so a missing scheduler has to be reported promptly and not
    // after a long wait.
    QVERIFY(clock.elapsed() < 10000);

    // The USB open passes the channel's error on, and the bytes never go anywhere.
    IOPrinterPrintService service(
        std::make_shared<CupsPrinterHostChannel>(dir.filePath(QStringLiteral("cups.sock"))));
    const auto open = failure<PrinterHostChannelException>(
        service.openEscPosUsb(QStringLiteral("Front"), 2000));
    // The open needs the printer list first and fails there. The code stays CUPS_UNAVAILABLE and
    // does not become USB_PRINTER_UNAVAILABLE, which would blame the printer.
    QCOMPARE(open.code(), QStringLiteral("CUPS_UNAVAILABLE"));
}

void TestPrinterTransports::cupsFailureCodes_data()
{
    // The step matters as well as the status: an internal error gives USB_PRINT_FAILED while
    // printing but SYSTEM_PRINTERS_FAILED while listing, whereas a missing scheduler gives the
    // same code for both.
    QTest::addColumn<bool>("printing");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("no scheduler, listing")
        << false << int(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) << "CUPS_UNAVAILABLE";
    QTest::newRow("no scheduler, printing")
        << true << int(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) << "CUPS_UNAVAILABLE";
    QTest::newRow("queue gone") << true << int(IPP_STATUS_ERROR_NOT_FOUND)
                                << "USB_PRINTER_UNAVAILABLE";
    QTest::newRow("queue rejects jobs")
        << true << int(IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) << "USB_PRINTER_UNAVAILABLE";
    QTest::newRow("not allowed") << true << int(IPP_STATUS_ERROR_FORBIDDEN) << "CUPS_NOT_ALLOWED";
    QTest::newRow("other print failure")
        << true << int(IPP_STATUS_ERROR_INTERNAL) << "USB_PRINT_FAILED";
    QTest::newRow("other listing failure")
        << false << int(IPP_STATUS_ERROR_INTERNAL) << "SYSTEM_PRINTERS_FAILED";
}

void TestPrinterTransports::cupsFailureCodes()
{
    QFETCH(bool, printing);
    QFETCH(int, status);
    QFETCH(QString, code);
    const auto error = CupsPrinterHostChannel::failure(
        printing ? CupsPrinterHostChannel::Step::print : CupsPrinterHostChannel::Step::listPrinters,
        status, QStringLiteral("detail from cups"));
    QCOMPARE(error.code(), code);
    // Whatever code is chosen, the detail from CUPS has to stay in the message.
    QVERIFY(error.message().contains(QLatin1String("detail from cups")));
}

void TestPrinterTransports::cupsQueueMaps()
{
    // In IPP, printer-state 3 means idle and 5 means stopped. There is no
    // printer-is-accepting-jobs here, and the printer still counts as available.
    CupsPrinterHostChannel::Destination usb { QStringLiteral("TM_T20"), true,
        { { "device-uri", "usb://EPSON/TM-T20?serial=123" }, { "printer-info", "Front counter" },
            { "printer-state", "3" } } };
    auto map = CupsPrinterHostChannel::printerMap(usb);
    // Reading the map back through fromHost shows that the keys written by the CUPS channel are
    // the ones the endpoint reads.
    const auto endpoint = SystemPrinterEndpoint::fromHost(map);
    QCOMPARE(endpoint.id, QStringLiteral("TM_T20"));
    QCOMPARE(endpoint.name, QStringLiteral("Front counter"));
    QVERIFY(endpoint.isUsb());
    QVERIFY(endpoint.isDefault);
    QVERIFY(endpoint.isAvailable);

    // Without printer-info the name falls back to the queue name, "Office". The ipp address makes
    // it a network printer, and state 5 makes it unavailable.
    CupsPrinterHostChannel::Destination stopped { QStringLiteral("Office"), false,
        { { "device-uri", "ipp://10.0.0.5/ipp/print" }, { "printer-state", "5" } } };
    map = CupsPrinterHostChannel::printerMap(stopped);
    QCOMPARE(map.value(QStringLiteral("connectionType")).toString(), QStringLiteral("network"));
    QCOMPARE(map.value(QStringLiteral("name")).toString(), QStringLiteral("Office"));
    QCOMPARE(map.value(QStringLiteral("isAvailable")).toBool(), false);

    // State 3 alone would make this printer available; refusing jobs overrides it.
    CupsPrinterHostChannel::Destination rejecting { QStringLiteral("Bar"), false,
        { { "device-uri", "usb://x" }, { "printer-state", "3" },
            { "printer-is-accepting-jobs", "false" } } };
    QCOMPARE(CupsPrinterHostChannel::printerMap(rejecting).value("isAvailable").toBool(), false);
}

// Runs with a QCoreApplication, which gives the coroutines an event loop but needs no display.
QTEST_GUILESS_MAIN(TestPrinterTransports)
#include "tst_printer_transports.moc"
