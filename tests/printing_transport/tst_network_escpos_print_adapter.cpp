/*
 * Exercises the ESC/POS print adapter from stored printer profiles to the bytes a printer
 * receives, using local TCP printers, a scripted host channel and a small HTTP server. A job takes
 * one path: storeProfiles saves the profiles, preparePrintJob picks one and returns a job, and the
 * job is opened, sent and closed; printJob does all of that in one call. The logo tests go through
 * the adapter or straight to the logo source, with a policy that accepts the loopback server.
 * QSettings is shared by the tests, so those that route jobs store their own profiles first.
 */
#include "shared/printing/adapter/network_escpos_print_adapter.h"
#include "shared/printing/transport/io_printer_print_service.h"
#include "shared/printing/transport/printer_transport_errors.h"
#include "support/escpos_reader.h"
#include "support/fake_printer.h"
#include "support/qcoro_test.h"
#include "support/raw_http_server.h"
#include "support/stall_in_replies.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPainter>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace quorvale;
using namespace quorvale::test;

namespace {

using Profile = NetworkESCPOSPrinterProfile;
using Settings = NetworkESCPOSPrinterSettings;

// Builds an enabled 80 mm front receipt printer on loopback. With isDefault set it also takes jobs
// that name no printer. The id becomes part of the name, so id 12 is called Printer 12 and a test
// can tell a match by id from a match by name.
Profile networkProfile(const QString &id, quint16 port, bool isDefault = false)
{
    Profile profile;
    profile.id = id;
    profile.name = QStringLiteral("Printer ") + id;
    profile.purpose = POSPrinterPurpose::frontReceipt;
    profile.enabled = true;
    profile.host = QStringLiteral("127.0.0.1");
    profile.port = port;
    profile.defaultForUnmatched = isDefault;
    profile.paperWidth = POSPrinterPaperWidth::mm80;
    return profile;
}

// Reuses the network profile for the common fields, then clears the host so that the device id
// alone identifies the printer. The result is never the default for unmatched jobs; a caller that
// needs that sets the flag itself.
Profile usbProfile(const QString &id, const QString &deviceId)
{
    Profile profile = networkProfile(id, 9100);
    profile.connectionType = POSPrinterConnectionType::usb;
    profile.host.clear();
    profile.usbDeviceId = deviceId;
    return profile;
}

// Replaces whatever an earlier test stored, so a left-over profile cannot catch a job. The save is
// awaited, and an adapter used after this call sees the new profiles.
void storeProfiles(const QList<Profile> &profiles, int timeoutMs = 3000)
{
    // A default QSettings object finds its store by the organization and application names, so
    // initTestCase has to set those before this runs.
    QSettings().clear();
    Settings settings;
    settings.profiles = profiles;
    settings.timeoutMs = timeoutMs;
    await(settings.save());
}

// Wraps a payload the way the queue holds it, as compact JSON text. An empty object becomes the
// text {}, which is still valid JSON; tests of malformed payloads overwrite payloadJson
// afterwards.
POSLocalQueueTask printTask(const QJsonObject &payload)
{
    POSLocalQueueTask task;
    task.id = 1;
    task.type = POSLocalQueueType::printJob;
    task.entityId = QStringLiteral("41");
    task.payloadJson = QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    return task;
}

// The blocks sit two levels deep, under document and then blocks; extra keys that steer the
// routing, such as printer_name, go beside document.
QJsonObject ticketPayload(const QJsonArray &blocks)
{
    return QJsonObject { { "document", QJsonObject { { "blocks", blocks } } } };
}

QJsonObject textBlock(const QString &text)
{
    return QJsonObject { { "type", "text" }, { "text", text } };
}

// Host-attached printers as a test scripts them.
class ScriptedHostChannel : public PrinterHostChannel
{
public:
    // Left empty, this makes a USB profile fail as not available when its job is opened.
    QVariantList printers;
    // While this is set, each print throws before the bytes are recorded, so printed holds
    // successful jobs only.
    std::optional<PrinterHostChannelException> printFailure;
    QList<QByteArray> printed;

    QCoro::Task<QVariant> systemPrinters() override { co_return QVariant(printers); }
    // The parameters are taken by value because a coroutine may outlive its caller's arguments,
    // and references could then dangle.
    QCoro::Task<> printUsbEscPos(QString, QByteArray bytes, int) override
    {
        if (printFailure)
            throw *printFailure;
        printed.append(bytes);
        // A function body becomes a coroutine only through a co_ keyword, so this line has to stay
        // although it returns nothing.
        co_return;
    }
};

// Plain HTTP on 127.0.0.1 stands in for the logo host (https cannot be served here).
class LogoServer
{
public:
    // One canned answer. With streamBytes at 0 the body is sent with its length and the connection
    // is closed; with a larger value that many filler bytes follow and no length is announced.
    struct Reply {
        int status = 200;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        qint64 streamBytes = 0; // a body this long, without a length, written as it drains
    };

    LogoServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One newConnection signal can stand for several waiting sockets, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    // Port 0 lets the system pick a free port, so url() and port() give usable values only after
    // this has succeeded.
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    quint16 port() const { return m_server.serverPort(); }

    // Looked up by the exact path of the request line. A path without an entry gets a 404, and it
    // is still recorded in requested.
    QHash<QString, Reply> routes;
    // Paths in the order they arrived, repeats included; the tests use this to prove that a
    // download was cached or never made.
    QStringList requested;
    // Counts bytes handed to the socket, not bytes the client has read, so it runs ahead by what
    // the socket buffers hold.
    qint64 streamed = 0;

private:
    void serve(QTcpSocket *socket)
    {
        // Shared with the lambda because it must outlive this call: a request can arrive in
        // several pieces, each with its own readyRead.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            // Nothing is answered before the blank line that ends the request headers.
            if (!buffer->contains("\r\n\r\n"))
                return;
            // For the request line GET /logo.png HTTP/1.1 the split puts the path at index 1. A
            // line without spaces gives an empty path from value(1) and so ends in the 404.
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString path = QString::fromLatin1(requestLine.value(1));
            requested.append(path);
            // Without this, further bytes on the same socket would find the old headers again and
            // answer the request twice.
            buffer->clear();
            const Reply reply = routes.value(path, Reply { 404, {}, "missing", 0 });
            QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
            for (const auto &[name, value] : reply.headers)
                head += name + ": " + value + "\r\n";
            // A streamed body has no length, so the client learns of its end only when the
            // connection closes.
            if (reply.streamBytes == 0)
                head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
            head += "Connection: close\r\n\r\n";
            socket->write(head + reply.body);
            if (reply.streamBytes == 0) {
                // Qt closes the socket only after the queued bytes are written, so the body is not
                // cut off here.
                socket->disconnectFromHost();
                return;
            }
            auto left = std::make_shared<qint64>(reply.streamBytes);
            // Sends one chunk at a time and waits until the socket has drained. That ties streamed
            // to the client's pace: 64 MiB goes out as 1024 chunks of 64 KiB, and a client that
            // stops reading stops the count.
            const auto pump = [this, socket, left] {
                if (socket->bytesToWrite() > 0)
                    return;
                if (*left <= 0) {
                    socket->disconnectFromHost();
                    return;
                }
                const qint64 chunk = std::min<qint64>(*left, 64 * 1024);
                socket->write(QByteArray(chunk, 'z'));
                *left -= chunk;
                streamed += chunk;
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
            // Starts the stream. If the head is still queued this call returns at once, and the
            // bytesWritten signal then drives the chunks.
            pump();
        });
    }

    QTcpServer m_server;
};

// Trusts the stand-in: plain http, on 127.0.0.1 only. Production code has no such switch.
class LoopbackLogoPolicy : public ReceiptLogoUrlPolicy
{
public:
    LoopbackLogoPolicy()
        : ReceiptLogoUrlPolicy(QStringLiteral("127.0.0.1"))
    {
    }

protected:
    // Widens the scheme check alone; the host rule of the base class still applies. The http
    // exception needs the literal loopback number as host, so the name localhost is refused even
    // though it reaches the same server.
    bool isAllowedScheme(const QUrl &url) const override
    {
        return ReceiptLogoUrlPolicy::isAllowedScheme(url)
            || (url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1"));
    }
};

// Draws a black rectangle of half the width and height, centred on white. For 400 by 100 it starts
// at 100,25 and measures 200 by 50, so the picture has both black and white dots.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(width / 4, height / 4, width / 2, height / 2), Qt::black);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The text is what remains to print when the picture cannot be used, so tests check it both with
// and without a raster.
ESCPOSDocumentBlock logoBlock(const QString &url, int widthDots = 200)
{
    ESCPOSDocumentBlock block;
    block.type = QStringLiteral("image");
    block.text = QStringLiteral("Quorvale Bistro");
    block.align = ESCPOSAlign::center;
    block.imageUrl = url;
    block.imageWidthDots = widthDots;
    return block;
}

// Awaits the task and returns a copy of the expected exception, so that a test can look at its
// fields. An exception of another type passes through. If nothing is thrown, the runtime_error
// below ends the test; it is raised outside the try block, so it is not caught even when E is
// std::runtime_error itself.
template <class E, class T> E failure(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const E &error) {
        return error;
    }
    throw std::runtime_error("the expected failure did not happen");
}

} // namespace

// A slot whose name ends in _data supplies rows to the slot it is named after, which then runs
// once for each row with adapters and servers of its own.
class TestNetworkESCPOSPrintAdapter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { QSettings().clear(); }

    void availabilityAndReadyIds();
    void readyIdsComeFromTheLoader();
    void routingFailures_data();
    void routingFailures();
    void payloadOfTask_data();
    void payloadOfTask();

    void printJobSendsRenderedBytes();
    void openTwiceConnectsOnce();
    void sendWithoutOpenUsesItsOwnConnection();
    void openFailureIsAPreflightFailure_data();
    void openFailureIsAPreflightFailure();
    void sendFailureIsPassedOnAndReported();
    void preflightCodeAndMessageRules_data();
    void preflightCodeAndMessageRules();
    void testPageAndRawBytes();

    void logoAddressRules_data();
    void logoAddressRules();
    void logoIsDownloadedOnceAndCached();
    void logoRedirects_data();
    void logoRedirects();
    void logoSizeCap_data();
    void logoSizeCap();
    void logoCapStopsATransferThatAlreadyEnded();
    void logoDimensions();
    void untrustedLogoPrintsItsText();
};

void TestNetworkESCPOSPrintAdapter::initTestCase()
{
    // All of this has to come before the first use of QSettings, because the two names decide
    // which store the tests clear and fill.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("quorvale-test"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_network_escpos_print_adapter"));
}

void TestNetworkESCPOSPrintAdapter::availabilityAndReadyIds()
{
    Profile disabled = networkProfile(QStringLiteral("3"), 9100);
    disabled.enabled = false;
    storeProfiles({ disabled });
    NetworkESCPOSPrintAdapter adapter;
    QVERIFY(!await(adapter.isAvailable()));
    QCOMPARE(await(adapter.unavailableReason()),
        QStringLiteral("No enabled local ESC/POS printer is configured on this terminal."));
    QVERIFY(await(adapter.readyPrinterIds()).isEmpty());

    // Only whole-number ids can be ready ids: front is dropped, " 7 " is trimmed to 7, and printer
    // 3 is left out because it is disabled.
    storeProfiles(
        { networkProfile(QStringLiteral("front"), 9100), networkProfile(QStringLiteral("12"), 9100),
            networkProfile(QStringLiteral(" 7 "), 9100), disabled });
    // The adapter from the first half is used again, so the profiles must be read at each call and
    // not kept from construction.
    QVERIFY(await(adapter.isAvailable()));
    QCOMPARE(await(adapter.unavailableReason()), QString());
    QCOMPARE(await(adapter.readyPrinterIds()), (QSet<qint64> { 7, 12 }));
}

void TestNetworkESCPOSPrintAdapter::readyIdsComeFromTheLoader()
{
    storeProfiles({ networkProfile(QStringLiteral("12"), 9100) });
    NetworkESCPOSPrintAdapterOptions options;
    // The loader takes the place of the stored profiles and is not merged with them: 12 is stored,
    // yet 99 is the whole answer.
    options.readyPrinterIdsLoader
        = []() -> QCoro::Task<QSet<qint64>> { co_return QSet<qint64> { 99 }; };
    NetworkESCPOSPrintAdapter adapter(options);
    QCOMPARE(await(adapter.readyPrinterIds()), QSet<qint64> { 99 });
}

// Shows which target the message names: the trimmed printer name first, then the id when the name
// is null. A printer_no alone, or no target at all, gives the general message.
void TestNetworkESCPOSPrintAdapter::routingFailures_data()
{
    QTest::addColumn<QJsonObject>("payload");
    QTest::addColumn<bool>("printable");
    QTest::addColumn<QString>("message");
    QTest::newRow("named printer id and name match nothing")
        << QJsonObject { { "printer_id", 77 }, { "printer_name", " Bar 2 " } } << true
        << "Target printer \"Bar 2\" is not configured or is unavailable on this terminal.";
    QTest::newRow("a null name falls back to the id")
        << QJsonObject { { "printer_id", 77 }, { "printer_name", QJsonValue::Null } } << true
        << "Target printer \"77\" is not configured or is unavailable on this terminal.";
    QTest::newRow("unknown printer number without a name")
        << QJsonObject { { "printer_no", "P9" } } << true
        << "No local printer matches this print job.";
    QTest::newRow("no printer can print")
        << QJsonObject {} << false << "No local printer matches this print job.";
}

void TestNetworkESCPOSPrintAdapter::routingFailures()
{
    QFETCH(QJsonObject, payload);
    QFETCH(bool, printable);
    QFETCH(QString, message);
    FakePrinter printer;
    QVERIFY(printer.listen());
    // The profile is the default for unmatched jobs, yet the rows with a target must still fail: a
    // job addressed to an unknown printer may not come out on another one.
    Profile profile = networkProfile(QStringLiteral("front"), printer.port(), true);
    profile.enabled = printable;
    storeProfiles({ profile });
    NetworkESCPOSPrintAdapter adapter;
    // The error has to come from preparing the job, before any connection, which the count of 0
    // below confirms.
    const auto error = failure<PrinterStateException>(adapter.preparePrintJob(printTask(payload)));
    QCOMPARE(error.text(), message);
    QCOMPARE(printer.connectionCount(), 0);
}

// An inner payload object replaces the outer one completely, so a is lost in the first row. An
// inner value that is not an object leaves the outer one as it is, and text that does not parse to
// an object yields an empty payload.
void TestNetworkESCPOSPrintAdapter::payloadOfTask_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QJsonObject>("payload");
    QTest::newRow("inner object") << R"({"a":1,"payload":{"b":2}})" << QJsonObject { { "b", 2 } };
    QTest::newRow("inner text") << R"({"a":1,"payload":"x"})"
                                << QJsonObject { { "a", 1 }, { "payload", "x" } };
    QTest::newRow("not JSON") << "{not json" << QJsonObject {};
    QTest::newRow("a list") << "[1,2]" << QJsonObject {};
}

void TestNetworkESCPOSPrintAdapter::payloadOfTask()
{
    QFETCH(QString, json);
    QFETCH(QJsonObject, payload);
    POSLocalQueueTask task;
    task.payloadJson = json;
    QCOMPARE(NetworkESCPOSPrintAdapter::payloadFromTask(task), payload);
}

void TestNetworkESCPOSPrintAdapter::printJobSendsRenderedBytes()
{
    FakePrinter kitchen;
    FakePrinter front;
    QVERIFY(kitchen.listen());
    QVERIFY(front.listen());
    Profile kitchenProfile = networkProfile(QStringLiteral("kitchen-1"), kitchen.port());
    kitchenProfile.purpose = POSPrinterPurpose::kitchen;
    storeProfiles({ networkProfile(QStringLiteral("front"), front.port(), true), kitchenProfile });

    QStringList healthy;
    NetworkESCPOSPrintAdapterOptions options;
    // Captures by reference, so the list must live as long as the adapter may call back.
    options.onPrinterHealthy = [&](const QString &id) { healthy.append(id); };
    NetworkESCPOSPrintAdapter adapter(options);
    QJsonObject payload = ticketPayload(
        { textBlock(QStringLiteral("Mesa 7")), textBlock(QStringLiteral("ต้มยำกุ้ง x2")) });
    // The profile is named Printer kitchen-1, so this value matches its id, not its name.
    payload.insert("printer_name", "kitchen-1");
    await(adapter.printJob(printTask(payload)));

    // The argument is the connection's index. The bytes are read only after that connection has
    // closed, when the whole ticket has arrived.
    QVERIFY(kitchen.waitForClosed(0));
    QCOMPARE(front.connectionCount(), 0);
    const QString paper = EscPosReader::readText(kitchen.received(0));
    QVERIFY2(paper.contains(QLatin1String("Mesa 7")), qPrintable(paper));
    // Thai is in none of the printer's code pages: it prints as a raster of the full width.
    QVERIFY2(paper.contains(QLatin1String("[RASTER 576x")), qPrintable(paper));
    // The x2 shares a text block with the Thai words, so it must be part of the raster and may not
    // show up as text as well.
    QVERIFY(!paper.contains(QStringLiteral("x2")));
    QCOMPARE(healthy, QStringList { "kitchen-1" });

    // A payload that is not JSON goes to the default printer.
    POSLocalQueueTask broken = printTask({});
    // Replaces the valid text from printTask. Such a payload counts as empty and names no printer,
    // which leaves the choice to the default flag.
    broken.payloadJson = QStringLiteral("{not json");
    await(adapter.printJob(broken));
    QVERIFY(front.waitForClosed(0));
    QVERIFY(!front.received(0).isEmpty());
}

// Opening and closing may both be repeated: the second open keeps the existing connection and the
// second close does nothing harmful, so a caller need not track the job's state.
void TestNetworkESCPOSPrintAdapter::openTwiceConnectsOnce()
{
    FakePrinter printer;
    QVERIFY(printer.listen());
    storeProfiles({ networkProfile(QStringLiteral("front"), printer.port(), true) });
    NetworkESCPOSPrintAdapter adapter;
    const auto job = await(adapter.preparePrintJob(printTask(ticketPayload({ textBlock("Hi") }))));
    QVERIFY(job);
    QCOMPARE(printer.connectionCount(), 0); // preparing reaches no printer
    await(job->open());
    await(job->open());
    await(job->send());
    await(job->close());
    await(job->close());
    QVERIFY(printer.waitForClosed(0));
    QCOMPARE(printer.connectionCount(), 1);
    QVERIFY(EscPosReader::readText(printer.received(0)).contains(QLatin1String("Hi")));
}

void TestNetworkESCPOSPrintAdapter::sendWithoutOpenUsesItsOwnConnection()
{
    FakePrinter printer;
    QVERIFY(printer.listen());
    storeProfiles({ networkProfile(QStringLiteral("front"), printer.port(), true) });
    NetworkESCPOSPrintAdapter adapter;
    const auto job = await(adapter.preparePrintJob(printTask(ticketPayload({ textBlock("Hi") }))));
    await(job->send());
    // The connection is already closed before close() is called, so a send without open has to end
    // the connection it made. The later close() must not make another, and the count stays at 1.
    QVERIFY(printer.waitForClosed(0));
    await(job->close());
    QCOMPARE(printer.connectionCount(), 1);
    QVERIFY(!printer.received(0).isEmpty());
}

// Each way of being unreachable has its own stage and code. Only the start of the message is
// fixed, because the rest of a socket error depends on the system.
void TestNetworkESCPOSPrintAdapter::openFailureIsAPreflightFailure_data()
{
    QTest::addColumn<int>("kind"); // 0 refused network printer, 1 missing USB, 2 Bluetooth
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("messageStart");
    QTest::newRow("refused") << 0 << "connect"
                             << "PRINTER_CONNECT_FAILED"
                             << "SocketException";
    QTest::newRow("USB printer not listed") << 1 << "preflight"
                                            << "USB_PRINTER_UNAVAILABLE"
                                            << "USB printer Front is not currently available.";
    QTest::newRow("Bluetooth") << 2 << "connect"
                               << "PRINTER_TRANSPORT_UNSUPPORTED"
                               << "Bluetooth ESC/POS printing is only enabled on Android POS.";
}

void TestNetworkESCPOSPrintAdapter::openFailureIsAPreflightFailure()
{
    QFETCH(int, kind);
    QFETCH(QString, stage);
    QFETCH(QString, code);
    QFETCH(QString, messageStart);
    FakePrinter printer;
    QVERIFY(printer.listen());
    // Listening first yields a real port number; refusing afterwards makes a connection to that
    // port fail.
    printer.refuse();
    Profile profile = networkProfile(QStringLiteral("front"), printer.port(), true);
    if (kind == 1)
        profile = usbProfile(QStringLiteral("front"), QStringLiteral("Front"));
    if (kind == 2) {
        profile.connectionType = POSPrinterConnectionType::bluetooth;
        profile.bluetoothAddress = QStringLiteral("00:11:22:33:44:55");
    }
    // Set again because the USB row replaced the whole profile, and the job names no printer.
    profile.defaultForUnmatched = true;
    storeProfiles({ profile });

    QList<std::pair<QString, QString>> failures;
    NetworkESCPOSPrintAdapterOptions options;
    options.onPrinterFailure = [&](const QString &id, const QString &error) {
        failures.append({ id, error });
    };
    // The scripted channel lists no printers, which is what makes the USB row fail.
    options.printService
        = std::make_shared<IOPrinterPrintService>(std::make_shared<ScriptedHostChannel>());
    NetworkESCPOSPrintAdapter adapter(options);
    const auto job = await(adapter.preparePrintJob(printTask(ticketPayload({ textBlock("Hi") }))));
    const auto error = failure<POSPrintPreflightException>(job->open());
    QCOMPARE(error.failureStage(), stage);
    QCOMPARE(error.failureCode(), code);
    QVERIFY2(error.errorMessage().startsWith(messageStart), qPrintable(error.errorMessage()));
    // One failed open gives one report, under the profile's id.
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures[0].first, QStringLiteral("front"));
    // Closing has to be accepted after a failed open, so callers can clean up in the same way on
    // both paths.
    await(job->close());
}

void TestNetworkESCPOSPrintAdapter::sendFailureIsPassedOnAndReported()
{
    auto host = std::make_shared<ScriptedHostChannel>();
    // This id equals the profile's usbDeviceId, so open() finds the printer and the failure is
    // left to send().
    host->printers = { QVariantMap { { "id", "Front" }, { "name", "Front" } } };
    host->printFailure.emplace(QStringLiteral("PAPER_OUT"), QStringLiteral("Out of paper"));
    // The only profile is not marked as default and the payload names no printer; the job is still
    // expected to reach it.
    storeProfiles({ usbProfile(QStringLiteral("front"), QStringLiteral("Front")) });

    QStringList failures;
    bool healthy = false;
    NetworkESCPOSPrintAdapterOptions options;
    options.onPrinterFailure
        = [&](const QString &, const QString &error) { failures.append(error); };
    options.onPrinterHealthy = [&](const QString &) { healthy = true; };
    options.printService = std::make_shared<IOPrinterPrintService>(host);
    NetworkESCPOSPrintAdapter adapter(options);
    const auto job = await(adapter.preparePrintJob(printTask(ticketPayload({ textBlock("Hi") }))));
    await(job->open());
    // After a successful open the error keeps its own type and code. It is not turned into a
    // preflight exception, so a caller can tell a failed print from an unreachable printer.
    const auto error = failure<PrinterHostChannelException>(job->send());
    QCOMPARE(error.code(), QStringLiteral("PAPER_OUT"));
    // The callback receives the message text, not the code.
    QCOMPARE(failures, QStringList { "Out of paper" });
    QVERIFY(!healthy);
    await(job->close());

    // printJob closes after the failure and passes the same error on.
    failure<PrinterHostChannelException>(
        adapter.printJob(printTask(ticketPayload({ textBlock("Hi") }))));
    QCOMPARE(failures.size(), 2);
}

void TestNetworkESCPOSPrintAdapter::preflightCodeAndMessageRules_data()
{
    QTest::addColumn<QString>("kind"); // the error raised: host, timeout or state
    QTest::addColumn<QString>("hostCode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // The code is trimmed and put in upper case, and each character that does not fit becomes an
    // underscore. The space, the slash and the final exclamation mark turn into three underscores,
    // the last of them at the end.
    QTest::newRow("host code is cleaned") << "host"
                                          << " usb printer/unavailable! "
                                          << "Gone"
                                          << "USB_PRINTER_UNAVAILABLE_"
                                          << "Gone";
    // With a blank text the message falls back to the host code as it was given, still in lower
    // case, while the code itself is cleaned.
    QTest::newRow("host code without a message") << "host"
                                                 << "usb_printer_unavailable"
                                                 << "  "
                                                 << "USB_PRINTER_UNAVAILABLE"
                                                 << "usb_printer_unavailable";
    // The limit is 64 characters. A code of 65 is dropped for the general one instead of being
    // cut, and the next row shows that exactly 64 still passes.
    QTest::newRow("host code too long after cleaning") << "host" << QString(65, u'A') << "x"
                                                       << "PRINTER_CONNECT_FAILED"
                                                       << "x";
    QTest::newRow("host code of 64 is kept")
        << "host" << QString(64, u'b') << "x" << QString(64, u'B') << "x";
    QTest::newRow("blank host code") << "host"
                                     << "  "
                                     << "x"
                                     << "PRINTER_CONNECT_FAILED"
                                     << "x";
    // A time-out has a code of its own, and its message starts with the kind of error.
    QTest::newRow("time-out") << "timeout"
                              << ""
                              << "slow"
                              << "PRINTER_CONNECT_TIMEOUT"
                              << "TimeoutException: slow";
    // With neither text nor host code to show, a fixed sentence keeps the message from being
    // empty.
    QTest::newRow("empty message") << "state"
                                   << ""
                                   << " "
                                   << "PRINTER_CONNECT_FAILED"
                                   << "The printer is not reachable.";
    // Unlike the code, a long message is shortened: 500 characters become the first 400.
    QTest::newRow("long message is cut")
        << "state"
        << "" << QString(500, u'm') << "PRINTER_CONNECT_FAILED" << QString(400, u'm');
}

void TestNetworkESCPOSPrintAdapter::preflightCodeAndMessageRules()
{
    QFETCH(QString, kind);
    QFETCH(QString, hostCode);
    QFETCH(QString, text);
    QFETCH(QString, code);
    QFETCH(QString, message);
    // The errors are wrapped without being thrown, since preflightException takes the pointer a
    // catch block would hold.
    std::exception_ptr error;
    if (kind == QLatin1String("host"))
        error = std::make_exception_ptr(PrinterHostChannelException(hostCode, text));
    else if (kind == QLatin1String("timeout"))
        error = std::make_exception_ptr(PrinterTimeoutException(text));
    else
        error = std::make_exception_ptr(PrinterStateException(text));
    // The connection type is network in all rows, and the stage stays connect even where the host
    // code says that a USB printer is unavailable.
    const auto preflight
        = NetworkESCPOSPrintAdapter::preflightException(error, POSPrinterConnectionType::network);
    QCOMPARE(preflight.failureCode(), code);
    QCOMPARE(preflight.errorMessage(), message);
    QCOMPARE(preflight.failureStage(), QStringLiteral("connect"));
}

void TestNetworkESCPOSPrintAdapter::testPageAndRawBytes()
{
    FakePrinter printer;
    QVERIFY(printer.listen());
    const Profile profile = networkProfile(QStringLiteral("front"), printer.port(), true);
    storeProfiles({ profile });
    bool told = false;
    NetworkESCPOSPrintAdapterOptions options;
    options.onPrinterHealthy = [&](const QString &) { told = true; };
    NetworkESCPOSPrintAdapter adapter(options);
    await(adapter.printTestPage(profile, QStringLiteral("Caja 1")));
    QVERIFY(printer.waitForClosed(0));
    QVERIFY(EscPosReader::readText(printer.received(0)).contains(QLatin1String("Caja 1")));

    // The bytes must arrive exactly as given, with nothing added before or after them. This is a
    // second connection, hence index 1 below.
    await(adapter.printBytes("\x1b@raw", profile, 0));
    QVERIFY(printer.waitForClosed(1));
    QCOMPARE(printer.received(1), QByteArray("\x1b@raw"));
    // Neither the test page nor the raw bytes report the printer as healthy, although both
    // succeeded; that report belongs to queued jobs.
    QVERIFY(!told);

    Profile off = profile;
    off.enabled = false;
    storeProfiles({ off });
    const auto error = failure<PrinterStateException>(adapter.printTestPage(off, "Caja 1"));
    QCOMPARE(error.text(), NetworkESCPOSPrintAdapter::noPrinterMessage());
    // Still the two connections from above, so the disabled printer was refused before it was
    // contacted.
    QCOMPARE(printer.connectionCount(), 2);
}

// An address passes when it uses https and its host is the domain or ends in a dot followed by the
// domain. The look-alike ends in the same letters but lacks the dot, and in the user name row the
// real host is the part after the @ sign. An address without a scheme parses as a bare path and
// has no host to compare.
void TestNetworkESCPOSPrintAdapter::logoAddressRules_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("the domain") << "https://quorvale.example/logo.png" << true;
    QTest::newRow("a subdomain") << "https://cdn.eu.quorvale.example/logo.png" << true;
    QTest::newRow("upper case host") << "https://CDN.Quorvale.Example/logo.png" << true;
    QTest::newRow("plain http") << "http://quorvale.example/logo.png" << false;
    QTest::newRow("another domain") << "https://example.com/logo.png" << false;
    QTest::newRow("a look-alike") << "https://evilquorvale.example/logo.png" << false;
    QTest::newRow("domain as a prefix") << "https://quorvale.example.evil.com/logo.png" << false;
    QTest::newRow("domain as user name") << "https://quorvale.example@evil.com/logo.png" << false;
    QTest::newRow("no scheme") << "quorvale.example/logo.png" << false;
    QTest::newRow("not a URL") << "https://exa mple.com/%%" << false;
}

void TestNetworkESCPOSPrintAdapter::logoAddressRules()
{
    QFETCH(QString, address);
    QFETCH(bool, trusted);
    const ReceiptLogoUrlPolicy policy(QStringLiteral("quorvale.example"));
    // Strict mode keeps QUrl from repairing a malformed address before the policy judges it.
    QCOMPARE(policy.isTrusted(QUrl(address, QUrl::StrictMode)), trusted);
}

void TestNetworkESCPOSPrintAdapter::logoIsDownloadedOnceAndCached()
{
    LogoServer server;
    QVERIFY(server.listen());
    server.routes.insert(
        "/logo.png", { 200, { { "Content-Type", "image/png" } }, pngOf(400, 100), 0 });
    NetworkESCPOSPrintAdapterOptions options;
    options.logoPolicy = std::make_shared<LoopbackLogoPolicy>();
    NetworkESCPOSPrintAdapter adapter(options);

    const ESCPOSPrinterDocument document
        = ESCPOSPrinterDocument {}.withBlocks({ logoBlock(server.url("/logo.png"), 1000) });
    const auto resolved = await(adapter.resolveDocumentForPrinting(document, 80));
    QCOMPARE(resolved.blocks.size(), 1);
    QVERIFY(resolved.blocks[0].raster);
    // The request is cut to the 576 dots of 80 mm paper, and the height follows the picture's
    // proportions: 100 * 576 / 400 = 144.
    QCOMPARE(resolved.blocks[0].raster->widthDots, 576); // asked for 1000
    QCOMPARE(resolved.blocks[0].raster->height, 144);
    QCOMPARE(resolved.blocks[0].text, QStringLiteral("Quorvale Bistro"));

    const auto again = await(adapter.resolveDocumentForPrinting(document, 80));
    QCOMPARE(again.blocks[0].raster, resolved.blocks[0].raster);
    // Still one request after two calls, so the second raster came from the cache.
    QCOMPARE(server.requested.size(), 1);

    // Another width is another entry; a narrow request is raised to 96 dots.
    const auto narrow = await(adapter.resolveDocumentForPrinting(
        ESCPOSPrinterDocument {}.withBlocks({ logoBlock(server.url("/logo.png"), 10) }), 80));
    QCOMPARE(narrow.blocks[0].raster->widthDots, 96);
    // The width is part of the cache key, and the picture is fetched again for it instead of being
    // scaled from the first download.
    QCOMPARE(server.requested.size(), 2);
}

// Each redirect target must pass the same policy as the first address. The relative location
// resolves against the loopback host and passes, localhost fails on its name, and ftp fails on its
// scheme.
void TestNetworkESCPOSPrintAdapter::logoRedirects_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<bool>("followed");
    QTest::newRow("same trusted host") << QByteArray("/final.png") << true;
    // localhost is the same stand-in, so following it would show up as a request.
    QTest::newRow("another host") << QByteArray("http://localhost:%1/final.png") << false;
    QTest::newRow("a downgrade to another scheme")
        << QByteArray("ftp://127.0.0.1/final.png") << false;
}

void TestNetworkESCPOSPrintAdapter::logoRedirects()
{
    QFETCH(QByteArray, location);
    QFETCH(bool, followed);
    LogoServer server;
    QVERIFY(server.listen());
    // The port is known only after listen(), so the row carries a placeholder. Rows without it are
    // left unchanged.
    location.replace("%1", QByteArray::number(server.port()));
    server.routes.insert("/logo.png", { 302, { { "Location", location } }, {}, 0 });
    server.routes.insert("/final.png", { 200, {}, pngOf(200, 50), 0 });
    ReceiptLogoSource source(std::make_shared<LoopbackLogoPolicy>());
    if (followed) {
        const auto raster = await(source.rasterize(server.url("/logo.png"), 200));
        QCOMPARE(raster.widthDots, 200);
        QCOMPARE(server.requested, (QStringList { "/logo.png", "/final.png" }));
        return;
    }
    try {
        await(source.rasterize(server.url("/logo.png"), 200));
        QFAIL("an untrusted redirect was followed");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), ReceiptLogoSource::untrustedMessage());
    }
    // The refusal has to come before the second request is sent, not after its answer.
    QCOMPARE(server.requested, QStringList { "/logo.png" });
}

// The two rows need different checks: an announced length can be refused from the headers, while a
// streamed body has to be counted as it is read.
void TestNetworkESCPOSPrintAdapter::logoSizeCap_data()
{
    QTest::addColumn<bool>("announced"); // with a Content-Length header
    QTest::newRow("announced length") << true;
    QTest::newRow("streamed without a length") << false;
}

void TestNetworkESCPOSPrintAdapter::logoSizeCap()
{
    QFETCH(bool, announced);
    LogoServer server;
    QVERIFY(server.listen());
    // One byte over the limit, the smallest size that must be refused.
    const qint64 tooMuch = ReceiptLogoSource::maxBytes + 1;
    if (announced)
        server.routes.insert("/big.png", { 200, {}, QByteArray(tooMuch, 'z'), 0 });
    else
        server.routes.insert("/big.png", { 200, {}, {}, 64 * 1024 * 1024 });
    ReceiptLogoSource source(std::make_shared<LoopbackLogoPolicy>());
    try {
        await(source.download(QUrl(server.url("/big.png"))));
        QFAIL("an oversized logo was accepted");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), ReceiptLogoSource::invalidMessage());
    }
    // Reading stopped near the cap instead of taking all 64 MiB.
    if (!announced)
        QVERIFY2(server.streamed < 32 * 1024 * 1024, qPrintable(QString::number(server.streamed)));
}

// The server ends the transfer (an error page) just as the terminal sees that the logo is too
// large: Qt reports that end after the stop. The reply must report one error only (Qt warns at a
// second).
void TestNetworkESCPOSPrintAdapter::logoCapStopsATransferThatAlreadyEnded()
{
    // Turns the matching Qt warning into a test failure, which a plain run would only log. It has
    // to be set before the download starts.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("must only be called once")));
    RawHttpServer server;
    QVERIFY(server.listen());
    // An error page that claims a length over the cap, then ends at once (in chunks, which a
    // client reads in place of the length).
    server.answer("HTTP/1.1 500 Internal Server Error\r\nTransfer-Encoding: chunked\r\n"
                  "Content-Length: " + QByteArray::number(ReceiptLogoSource::maxBytes + 1)
                      + "\r\nConnection: close\r\n\r\n",
                  RawHttpServer::After::stall);
    ReceiptLogoSource source(std::make_shared<LoopbackLogoPolicy>());
    // Sends the closing chunk once the reply has announced its headers, so the end of the body
    // follows right behind the length that breaks the cap. The object must exist before the
    // download creates its reply.
    StallInReplies stall(
        &QNetworkReply::metaDataChanged, [&server] { server.send("0\r\n\r\n"); });
    try {
        await(source.download(QUrl(server.baseUrl() + "/big.png")));
        QFAIL("an oversized logo was accepted");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), ReceiptLogoSource::invalidMessage());
    }
    // Waits until the replies have been destroyed. That keeps the event loop running, so a late
    // second error still falls inside this test.
    QTRY_VERIFY(stall.repliesGone());
}

void TestNetworkESCPOSPrintAdapter::logoDimensions()
{
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, ReceiptLogoSource::rasterizeBytes({}, 200));
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error, ReceiptLogoSource::rasterizeBytes("not a picture", 200));
    try {
        // At 576 dots wide this picture would be 2000 * 576 / 100 = 11520 dots high. Its own 2000
        // is over the limit as well, so the case does not show which of the two heights is
        // measured.
        ReceiptLogoSource::rasterizeBytes(pngOf(100, 2000), 576);
        QFAIL("a logo taller than 1200 dots was accepted");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()),
            QStringLiteral("Receipt logo dimensions are not supported"));
    }
    // A small picture is enlarged to the requested width: 100 to 300 is a factor of 3, so 200
    // becomes 600, below the height limit.
    const ESCPOSRasterImage raster = ReceiptLogoSource::rasterizeBytes(pngOf(100, 200), 300);
    QCOMPARE(raster.widthDots, 300);
    QCOMPARE(raster.height, 600);
}

// A refused logo does not fail the document: the block comes back without a raster and keeps its
// text, so the ticket still carries the name.
void TestNetworkESCPOSPrintAdapter::untrustedLogoPrintsItsText()
{
    LogoServer server;
    QVERIFY(server.listen());
    server.routes.insert("/logo.png", { 200, {}, pngOf(200, 50), 0 });
    // The production rule: https only, so the plain-http stand-in is never asked.
    NetworkESCPOSPrintAdapter adapter;
    const auto resolved = await(adapter.resolveDocumentForPrinting(
        ESCPOSPrinterDocument {}.withBlocks({ logoBlock(server.url("/logo.png")) }), 58));
    QVERIFY(!resolved.blocks[0].raster);
    QCOMPARE(resolved.blocks[0].text, QStringLiteral("Quorvale Bistro"));
    // The address is judged before any network access, so the server sees no request at all.
    QVERIFY(server.requested.isEmpty());
}

// As the test class is declared in this .cpp file, its moc output has to be included after it.
QTEST_MAIN(TestNetworkESCPOSPrintAdapter)
#include "tst_network_escpos_print_adapter.moc"
