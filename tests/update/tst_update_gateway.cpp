// The update gateway over a real TLS server on loopback: the manifest request, the resumable and
// verified package download with its files, and the hand-over to the host channel.

#include "features/update/data/pos_update_gateway.h"
#include "support/busy_thread.h"
#include "support/fake_update_server.h"
#include "support/peak_memory.h"
#include "support/qcoro_test.h"
#include "support/raw_http_server.h"
#include "support/stall_in_replies.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <sys/stat.h>

using namespace quorvale;
using namespace quorvale::test;

namespace {

// Runs the update gateway against HTTP servers on loopback and checks both what goes over the wire
// and what is left on disk. Fixture ties a server, a temporary folder, a scripted host channel and
// the gateway together for the plain cases. Where the order of network events matters,
// ThreadedUpdateServer sends from its own thread while the terminal's thread is stalled on
// purpose. The package bytes come from a function of their absolute offset, so a test can produce
// the part it needs, a continuation of it or a wrong one of equal size. Servers and expected
// checksums must use the same function.
QByteArray pattern(qint64 offset, qint64 size)
{
    // Left uninitialised because the loop writes every byte.
    QByteArray out(size, Qt::Uninitialized);
    // A byte depends on its offset in the whole stream and not in this block: offset 0 gives 0,
    // offset 1 gives 31, offset 9 gives 279 & 255 = 23. The division shifts the otherwise 256-byte
    // cycle every 4093 bytes, so that data written at a wrong offset shows up in the checksum.
    for (qint64 i = 0; i < size; ++i)
        out[i] = char(((offset + i) * 31 + (offset + i) / 4093) & 0xff);
    return out;
}

// Lower-case hex, as toHex() writes it.
QString sha256(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Serves `package` at `path`; a "Range: bytes=N-" gets 206 with the rest unless the server is
// told to ignore ranges.
void servePackage(FakeUpdateServer &server, const QString &path, const QByteArray &package,
                  bool honourRange = true)
{
    // The package is captured by value, since the handler is called after this function has
    // returned.
    server.on(path, [package, honourRange](const RecordedRequest &request) {
        const QByteArray range = request.header("Range");
        if (honourRange && range.startsWith("bytes=")) {
            // The subtracted 7 stands for "bytes=" and the closing dash: "bytes=40-" has 9
            // characters, so two are taken from position 6, "40".
            const qint64 from = range.mid(6, range.size() - 7).toLongLong();
            UpdateServerReply reply = UpdateServerReply::bytes(package.mid(from), 206);
            // The last position is inclusive: resuming 100 bytes at 40 yields "bytes 40-99/100".
            reply.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-'
                                                       + QByteArray::number(package.size() - 1) + '/'
                                                       + QByteArray::number(package.size())});
            return reply;
        }
        return UpdateServerReply::bytes(package);
    });
}

// The host channel of a test: records calls and answers from a script.
class ScriptedChannel : public POSAppUpdateChannel
{
public:
    QList<std::pair<QString, QVariantMap>> calls;
    // Left invalid until a test sets it, which is the channel giving no answer.
    QVariant answer;
    QCoro::Task<QVariant> invokeMethod(QString method, QVariantMap arguments) override
    {
        calls.append({method, arguments});
        co_return QVariant(answer); // a copy: GCC 12 would move a member out
    }
};

// Members are destroyed in reverse order, so the gateway goes before the channel, the folder and
// the server it works with.
struct Fixture {
    FakeUpdateServer server;
    QTemporaryDir root;
    std::shared_ptr<ScriptedChannel> channel = std::make_shared<ScriptedChannel>();
    std::unique_ptr<DefaultPOSUpdateGateway> gateway;
    QList<POSDownloadProgress> progress;

    Fixture()
    {
        // A QVERIFY would merely leave the constructor, and the test would go on with a null
        // gateway.
        if (!server.listen())
            qFatal("no loopback listener");
        const QString path = root.path();
        // The gateway gets the base folder and makes its own folder inside it; folder() below must
        // name the same one.
        gateway = std::make_unique<DefaultPOSUpdateGateway>(server.servers(), channel,
                                                            [path] { return path; });
    }

    POSUpdateArtifact artifact(const QString &path, const QByteArray &package) const
    {
        POSUpdateArtifact out;
        // Not part of the download checks; it reaches the installer as expectedBuildNumber.
        out.buildNumber = 240;
        out.downloadUrl = server.url(path);
        out.sha256 = sha256(package).toUpper(); // compared without regard to case
        out.sizeBytes = package.size();
        return out;
    }
    QString folder() const { return root.filePath("quorvale_pos_updates"); }
    QString file(const QString &name) const { return QDir(folder()).filePath(name); }
    // Plays an earlier attempt that broke off. The folder has to be made here because the gateway
    // has not run yet.
    void writePartial(const QString &name, const QByteArray &bytes) const
    {
        QDir().mkpath(folder());
        QFile part(file(name + ".part"));
        // On failure this leaves the helper only; the test is marked as failed but its remaining
        // lines still run.
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write(bytes);
    }
    QByteArray read(const QString &name) const
    {
        QFile f(file(name));
        // A missing file reads as empty, so comparing with the package also catches a file that is
        // not there.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    POSDownloadedArtifact download(const POSUpdateArtifact &a)
    {
        // Reports pile up over several downloads of one fixture, so first() belongs to the first
        // download.
        return await(gateway->downloadArtifact(a, [this](POSDownloadProgress p) { progress.append(p); }));
    }
    // The message of the failure a download ends with; empty when it succeeds.
    QString failureOf(const POSUpdateArtifact &a)
    {
        try {
            download(a);
        } catch (const std::exception &e) {
            // Callers take an empty text for success, so this relies on failures having a message.
            return QString::fromStdString(e.what());
        }
        return {};
    }
};

// A hundred bytes keep the arithmetic readable: a partial file of 40 leaves 60 to fetch.
const QByteArray kPackage = pattern(0, 100);

// The update server on a thread of its own: it sends as fast as loopback carries the bytes,
// whatever the terminal's thread is doing.
class ThreadedUpdateServer
{
public:
    ThreadedUpdateServer(const QString &path, const UpdateServerReply &reply)
    {
        // The thread must run before the blocking call below, which would otherwise wait for an
        // event loop that does not exist yet.
        m_thread.start();
        // Functions invoked on m_context run in the thread it lives in, so the server and its
        // sockets are created there.
        m_context.moveToThread(&m_thread);
        // Blocks until the server is set up. That keeps the references captured by the lambda
        // valid and m_servers complete when the constructor returns.
        QMetaObject::invokeMethod(
            &m_context,
            [&] {
                m_server = new FakeUpdateServer;
                m_server->on(path, reply);
                // Filled in only when listening worked; otherwise m_servers keeps its default
                // port, which isListening() recognises.
                if (m_server->listen())
                    m_servers = m_server->servers();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ThreadedUpdateServer()
    {
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                // The server is deleted in the thread that made it, while that thread's event loop
                // still runs.
                delete m_server;
                // An object can be moved only from the thread it lives in, so m_context is sent
                // back from here, before the thread ends.
                m_context.moveToThread(QCoreApplication::instance()->thread());
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        // A QThread destroyed while it still runs aborts the process, so its end is awaited.
        m_thread.wait();
    }
    bool isListening() const { return m_servers.port != 443; }
    qint64 bodyBytesSent() const { return m_server ? m_server->bodyBytesSent() : 0; }
    const POSUpdateServers &servers() const { return m_servers; }

private:
    QThread m_thread;
    QObject m_context;
    FakeUpdateServer *m_server = nullptr;
    POSUpdateServers m_servers;
};

// The package at `path` of `servers`.
POSUpdateArtifact packageAt(const POSUpdateServers &servers, const QString &path)
{
    POSUpdateArtifact artifact;
    artifact.buildNumber = 240;
    // Resolving an absolute path against the manifest's URL replaces the path and keeps scheme,
    // host and port.
    artifact.downloadUrl = servers.manifestUrl().resolved(QUrl(path));
    // Describes kPackage whatever the server really sends, so a server with another body produces
    // a mismatch on purpose.
    artifact.sha256 = sha256(kPackage);
    artifact.sizeBytes = kPackage.size();
    return artifact;
}

// Runs `meanwhile` and keeps this thread busy just before the first timer of `interval` goes off
// (a reply's time-out), so that what Qt's network thread reports in that moment is delivered
// after the time-out's handler.
class BusyBeforeTimer : public QObject
{
public:
    BusyBeforeTimer(std::chrono::milliseconds interval, std::function<void()> meanwhile)
        : m_interval(interval), m_meanwhile(std::move(meanwhile))
    {
        // A filter on the application sees an event before the object it is meant for, which is
        // what lets this class act just ahead of a timer's handler.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~BusyBeforeTimer() override { QCoreApplication::instance()->removeEventFilter(this); }
    // The function is emptied when it is used, so an empty one means the timer was caught.
    bool wentOff() const { return !m_meanwhile; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Timer || !m_meanwhile)
            return false;
        const auto *timer = qobject_cast<QTimer *>(watched);
        // The interval is the only mark of the wanted timer, so another QTimer with an equal
        // interval would be taken for it.
        if (timer && std::chrono::milliseconds(timer->interval()) == m_interval) {
            // Emptied before it is called, so a later timer event cannot run it again.
            std::exchange(m_meanwhile, {})();
            // While this thread sleeps, Qt's network thread receives the bytes, and its reports
            // queue up behind the timer event being handled.
            QThread::msleep(300);
        }
        // The event is let through, so the time-out's handler still runs, now ahead of the queued
        // reports.
        return false;
    }

private:
    std::chrono::milliseconds m_interval;
    std::function<void()> m_meanwhile;
};

constexpr qint64 kRunawayBytes = 200 * 1024 * 1024;

// An answer far beyond every cap, with no length declared.
UpdateServerReply runawayAnswer(int status)
{
    UpdateServerReply reply;
    reply.status = status;
    reply.length = kRunawayBytes;
    // Blocks are made on demand, so the server does not hold 200 MB itself, which would spoil the
    // memory measurement.
    reply.source = [](qint64, qint64 size) { return QByteArray(size, ' '); };
    // The client cannot refuse such an answer by its header; it has to count what arrives.
    reply.undeclaredLength = true;
    return reply;
}

} // namespace

// QtTest calls the private slots, and those with a matching _data slot once per row. A test makes
// its own servers and folders, so no partial file or recorded request survives into the next.
class TestUpdateGateway : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void resumesFromThePartialFile()
    {
        Fixture f;
        servePackage(f.server, "/pos/android/pos-240.apk", kPackage);
        // The first 40 bytes are genuine, so the 60 that follow complete the package and its
        // checksum.
        f.writePartial("pos-240.apk", kPackage.left(40));
        const POSDownloadedArtifact done = f.download(f.artifact("/pos/android/pos-240.apk", kPackage));

        QCOMPARE(f.server.requests().size(), 1);
        const RecordedRequest request = f.server.requests().first();
        QCOMPARE(request.header("Range"), QByteArray("bytes=40-"));
        QCOMPARE(request.header("Accept"), QByteArray("application/octet-stream"));
        QCOMPARE(done.path, f.file("pos-240.apk"));
        QCOMPARE(f.read("pos-240.apk"), kPackage);
        QVERIFY(!QFileInfo::exists(f.file("pos-240.apk.part")));
        // Counting the resumed bytes; the one final report comes before the check.
        QCOMPARE(f.progress.first().receivedBytes, 100);
        QCOMPARE(f.progress.last(), (POSDownloadProgress{100, 100, true}));
        QCOMPARE(std::count_if(f.progress.begin(), f.progress.end(), [](auto &p) { return p.done; }), 1);
        // Private to this user.
        QCOMPARE(QFileInfo(f.folder()).permissions() & 0x0077, QFileDevice::Permissions());
    }

    void wholeBodyToARangedRequestRestarts()
    {
        Fixture f;
        servePackage(f.server, "/pos/p-1.apk", kPackage, /*honourRange=*/false);
        // Wrong bytes on purpose: appending to them instead of starting over would fail the size
        // or the checksum.
        f.writePartial("p-1.apk", QByteArray(40, 'x'));
        f.download(f.artifact("/pos/p-1.apk", kPackage));
        QCOMPARE(f.server.requests().first().header("Range"), QByteArray("bytes=40-"));
        QCOMPARE(f.read("p-1.apk"), kPackage);
        // 100 and not 140: the count starts over together with the file.
        QCOMPARE(f.progress.first().receivedBytes, 100);
    }

    void fullPartialIsFetchedAgainWhole()
    {
        Fixture f;
        servePackage(f.server, "/pos/p-1.apk", kPackage);
        // As long as the whole package but with the wrong contents. Nothing would be left to ask
        // for with a range, so the file is dropped and fetched from the start.
        f.writePartial("p-1.apk", QByteArray(100, 'x'));
        f.download(f.artifact("/pos/p-1.apk", kPackage));
        QVERIFY(!f.server.requests().first().hasHeader("Range"));
        QCOMPARE(f.read("p-1.apk"), kPackage);
    }

    void failuresAndWhatTheyLeave_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("contentLength");
        QTest::addColumn<int>("status");
        // Empty where the text comes from elsewhere, such as the network layer; the test then asks
        // only for some message.
        QTest::addColumn<QString>("error");
        QTest::addColumn<qint64>("partialLeft"); // -1: no partial file
        QTest::addColumn<QByteArray>("nextRange");

        // The partial file ends up at 120 bytes, more than the declared 100, so the next attempt
        // has no use for it and sends no range.
        QTest::newRow("oversized body") << (kPackage + pattern(100, 20)) << -1LL << 200
                                        << "Update exceeds declared size" << 120LL << QByteArray();
        // A short but orderly answer keeps its 60 bytes, and the next attempt asks for the
        // remaining 40.
        QTest::newRow("early end") << kPackage.left(60) << -1LL << 200
                                   << "Downloaded update size does not match" << 60LL
                                   << QByteArray("bytes=60-");
        QTest::newRow("empty body") << QByteArray() << -1LL << 200
                                    << "Update response body is empty" << 0LL << QByteArray();
        // The right size with the wrong contents. Resuming could not repair that, so the partial
        // file is removed.
        QTest::newRow("wrong checksum") << pattern(7, 100) << -1LL << 200
                                        << "Downloaded update checksum does not match" << -1LL
                                        << QByteArray();
        // 100 bytes are declared and 50 sent, so the transport fails and not the size check; what
        // did arrive is kept.
        QTest::newRow("connection drops") << kPackage.left(50) << 100LL << 200 << "" << 50LL
                                          << QByteArray("bytes=50-");
        // An error page is not part of a package, so no partial file comes into being.
        QTest::newRow("not found") << QByteArray("no") << -1LL << 404 << "" << -1LL << QByteArray();
    }

    void failuresAndWhatTheyLeave()
    {
        QFETCH(QByteArray, body);
        QFETCH(qint64, contentLength);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(qint64, partialLeft);
        QFETCH(QByteArray, nextRange);

        Fixture f;
        UpdateServerReply reply = UpdateServerReply::bytes(body, status);
        reply.contentLength = contentLength;
        f.server.on("/pos/p-1.apk", reply);
        const POSUpdateArtifact artifact = f.artifact("/pos/p-1.apk", kPackage);
        const QString failure = f.failureOf(artifact);
        QVERIFY(!failure.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(failure, error);
        QVERIFY2(!QFileInfo::exists(f.file("p-1.apk")), "an unverified package got its final name");
        const QFileInfo partial(f.file("p-1.apk.part"));
        QCOMPARE(partial.exists() ? partial.size() : -1, partialLeft);

        // The next attempt resumes what is left, or starts over.
        servePackage(f.server, "/pos/p-1.apk", kPackage);
        // Cleared so that first() below is the request of the second attempt.
        f.server.clearRequests();
        f.download(artifact);
        QCOMPARE(f.server.requests().first().header("Range"), nextRange);
        QCOMPARE(f.read("p-1.apk"), kPackage);
    }

    void statusErrorsCarryTheStatus()
    {
        Fixture f;
        UpdateServerReply redirect = UpdateServerReply::bytes("", 302);
        redirect.headers.append({"Location", f.server.url("/pos/elsewhere.apk").toEncoded()});
        f.server.on("/pos/p-1.apk", redirect);
        // The target would deliver a good package, so a redirect that was followed would be
        // noticed by the download succeeding.
        servePackage(f.server, "/pos/elsewhere.apk", kPackage);
        try {
            f.download(f.artifact("/pos/p-1.apk", kPackage));
            QFAIL("a redirect was followed");
        } catch (const POSUpdateHttpError &e) {
            QCOMPARE(e.kind(), POSUpdateHttpError::Kind::status);
            QCOMPARE(e.statusCode(), 302);
        }
        QCOMPARE(f.server.requests().size(), 1);
    }

    void cancelKeepsThePartialForTheNextAttempt()
    {
        Fixture f;
        // Large enough that the first progress report comes well before the end, leaving something
        // to cancel.
        const qint64 size = 8 * 1024 * 1024;
        QByteArray package = pattern(0, size);
        UpdateServerReply whole;
        whole.length = size;
        // pattern() itself serves as the source, so the server's bytes match those hashed for the
        // artifact.
        whole.source = pattern;
        f.server.on("/pos/big-1.apk", whole);
        const POSUpdateArtifact artifact = f.artifact("/pos/big-1.apk", package);

        await(f.gateway->cancelDownload()); // nothing runs: nothing happens
        // Starts with a kind the test does not expect, so the comparison below cannot pass by
        // accident.
        POSUpdateHttpError::Kind kind = POSUpdateHttpError::Kind::network;
        try {
            // Cancels from inside the progress callback, while the gateway is still handling the
            // piece it reports.
            await(f.gateway->downloadArtifact(artifact, [&](POSDownloadProgress) {
                (void)f.gateway->cancelDownload();
            }));
            QFAIL("the cancelled download finished");
        } catch (const POSUpdateHttpError &e) {
            kind = e.kind();
        }
        QCOMPARE(kind, POSUpdateHttpError::Kind::cancelled);
        const qint64 kept = QFileInfo(f.file("big-1.apk.part")).size();
        QVERIFY(kept > 0 && kept < size);

        servePackage(f.server, "/pos/big-1.apk", package);
        f.server.clearRequests();
        f.download(artifact);
        // The resume point is the real size of the file, which varies from run to run, so it is
        // read from disk and not fixed.
        QCOMPARE(f.server.requests().first().header("Range"), "bytes=" + QByteArray::number(kept) + '-');
        // toLower() because Fixture::artifact() writes the checksum in upper case.
        QCOMPARE(sha256(f.read("big-1.apk")), artifact.sha256.toLower());
    }

    void storedNameIsSanitised()
    {
        Fixture f;
        servePackage(f.server, "/pos/android/Quorvale POS (2.4).apk", kPackage);
        const POSDownloadedArtifact done =
            f.download(f.artifact("/pos/android/Quorvale POS (2.4).apk", kPackage));
        // The space and both brackets become one underscore apiece, which gives the double one
        // before "2.4"; dots and digits stay.
        QCOMPARE(QFileInfo(done.path).fileName(), QString("Quorvale_POS__2.4_.apk"));
        QCOMPARE(f.read("Quorvale_POS__2.4_.apk"), kPackage);
    }

    void linksAreRefused()
    {
        Fixture f;
        servePackage(f.server, "/pos/p-1.apk", kPackage);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("victim");
        QFile victim(target);
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("keep");
        victim.close();
        QDir().mkpath(f.folder());
        QVERIFY(QFile::link(target, f.file("p-1.apk.part")));
        QVERIFY(!f.failureOf(f.artifact("/pos/p-1.apk", kPackage)).isEmpty());
        // The link is noticed before the server is asked, so nothing was downloaded that could be
        // written through it.
        QCOMPARE(f.server.requests().size(), 0);

        // A folder that is a link is not used either.
        QFile::remove(f.file("p-1.apk.part"));
        // The folder has to go first, since the link made next takes its name.
        QDir(f.folder()).removeRecursively();
        QVERIFY(QFile::link(elsewhere.path(), f.folder()));
        QVERIFY(!f.failureOf(f.artifact("/pos/p-1.apk", kPackage)).isEmpty());
        QCOMPARE(f.server.requests().size(), 0);
        QVERIFY(victim.open(QIODevice::ReadOnly));
        // The refusals must leave the link's target as it was, neither emptied nor overwritten.
        QCOMPARE(victim.readAll(), QByteArray("keep"));
    }

    void manifestRequest()
    {
        Fixture f;
        f.server.on("/pos/latest.json", UpdateServerReply::bytes(R"({"platforms":{}})"));
        // Taken before the request, so the ts value, a time in milliseconds, cannot be smaller.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(await(f.gateway->fetchManifestJson()), (QJsonObject{{"platforms", QJsonObject()}}));
        const RecordedRequest request = f.server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
        QCOMPARE(request.header("Pragma"), QByteArray("no-cache"));
        QCOMPARE(request.query.queryItems().size(), 1);
        QVERIFY(request.query.queryItemValue("ts").toLongLong() >= before);
        for (const char *header : {"x-terminal-id", "x-terminal-token", "x-pos-staff-session-token",
                                         "authorization", "cookie"})
            QVERIFY2(!request.hasHeader(header), header);

        // An empty answer counts as an empty manifest and not as a failure, unlike the bodies in
        // manifestRefusals that are no JSON object.
        f.server.on("/pos/latest.json", UpdateServerReply::bytes(""));
        QCOMPARE(await(f.gateway->fetchManifestJson()), QJsonObject());
    }

    void manifestRefusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The body would be a valid manifest; the status alone makes the gateway refuse it.
        QTest::newRow("201") << 201 << QByteArray("{}");
        QTest::newRow("304") << 304 << QByteArray();
        QTest::newRow("redirect") << 301 << QByteArray();
        QTest::newRow("server error") << 500 << QByteArray("{}");
        QTest::newRow("not an object") << 200 << QByteArray("[1]");
        QTest::newRow("not json") << 200 << QByteArray("<html>");
    }

    void manifestRefusals()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Fixture f;
        f.server.on("/pos/latest.json", UpdateServerReply::bytes(body, status));
        QVERIFY_THROWS_EXCEPTION(POSUpdateHttpError, await(f.gateway->fetchManifestJson()));
    }

    // A manifest without a declared length is cut off as soon as it passes its cap, so the
    // terminal never holds much more than the cap of it, also when its UI thread is busy while
    // the answer pours in.
    void runawayManifestStopsAtItsCap()
    {
        ThreadedUpdateServer threaded("/pos/latest.json", runawayAnswer(200));
        QVERIFY(threaded.isListening());
        DefaultPOSUpdateGateway gateway(threaded.servers(), std::make_shared<ScriptedChannel>(),
                                        [] { return QString(); });
        // What Qt reads ahead, TLS on both ends and the server's own backlog, all in this
        // process: about 6 to 7 MB.
        constexpr qint64 marginBytes = 12 * 1024 * 1024;
        // Done after the server and the gateway are set up, so that what they need at the start
        // does not count as growth.
        QVERIFY2(resetPeakResident(), "the peak of resident memory cannot be reset");
        const qint64 startKb = residentKb("VmRSS");
        BusyWhileServerSends busy([&threaded] { return threaded.bodyBytesSent(); },
                                  kRunawayBytes);
        // Stays empty when nothing is thrown, so a manifest read to its end fails the comparison
        // as well.
        std::optional<POSUpdateHttpError::Kind> kind;
        try {
            await(gateway.fetchManifestJson());
        } catch (const POSUpdateHttpError &e) {
            kind = e.kind();
        }
        // VmHWM is the process's peak and VmRSS its current resident size, both in kB. The peak is
        // used because the memory may be freed again by the time the request has failed.
        const qint64 grownBytes = (residentKb("VmHWM") - startKb) * 1024;
        QCOMPARE(kind, std::optional(POSUpdateHttpError::Kind::tooLarge));
        QVERIFY2(grownBytes < DefaultPOSUpdateGateway::maxManifestBytes + marginBytes,
                 qPrintable(QStringLiteral("memory grew by %1 MB").arg(grownBytes >> 20)));
        // Shows that the transfer was really cut off: less than 50 of the 200 MB left the server.
        QVERIFY2(threaded.bodyBytesSent() < kRunawayBytes / 4,
                 qPrintable(QStringLiteral("%1 MB were read").arg(threaded.bodyBytesSent() >> 20)));
    }

    // A refused package request ends with its status at once, however long the body behind it.
    void refusedDownloadEndsWithItsStatus()
    {
        ThreadedUpdateServer threaded("/pos/p-1.apk", runawayAnswer(500));
        QVERIFY(threaded.isListening());
        QTemporaryDir root;
        const QString path = root.path();
        DefaultPOSUpdateGateway gateway(threaded.servers(), std::make_shared<ScriptedChannel>(),
                                        [path] { return path; });
        std::optional<int> status;
        try {
            await(gateway.downloadArtifact(packageAt(threaded.servers(), "/pos/p-1.apk"), {}));
        } catch (const POSUpdateHttpError &e) {
            status = e.statusCode();
        }
        QCOMPARE(status, std::optional(500));
    }

    // The terminal may stop a download (a failure it found, a refused answer's long body, a
    // cancel) after the server has already ended the transfer: Qt reports that end after the
    // stop. The download ends with what the terminal found, and the reply reports one error only
    // (Qt warns at a second).
    void stoppingADownloadThatAlreadyEnded_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("contentLength"); // more than the body: the connection drops
        QTest::addColumn<bool>("partIsAFolder");
        QTest::addColumn<bool>("cancelOnProgress");
        QTest::addColumn<QString>("failure");
        const QByteArray cutShort = kPackage.left(50);
        // Two failures at once: 120 bytes are more than the package's 100, and the connection
        // drops short of the declared 200. The one found by the terminal is expected.
        QTest::newRow("oversized body") << 200 << (kPackage + pattern(100, 20)) << 200LL << false
                                        << false << "Update exceeds declared size";
        // A folder sits where the partial file should be, so opening it fails although the 50
        // bytes arrived.
        QTest::newRow("package file cannot be opened")
            << 200 << cutShort << 100LL << true << false << "Cannot open update file: p-1.apk.part";
        QTest::newRow("refused, long body") << 500 << QByteArray(100 * 1024, 'e') << -1LL << false
                                            << false << "Update server answered with status 500";
        QTest::newRow("cancelled") << 200 << cutShort << 100LL << false << true
                                   << "Update download cancelled";
    }

    void stoppingADownloadThatAlreadyEnded()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, contentLength);
        QFETCH(bool, partIsAFolder);
        QFETCH(bool, cancelOnProgress);
        QFETCH(QString, failure);
        // The warning alone would not fail a test. This has to stand before the request, and it
        // holds for the current test function.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("must only be called once")));

        UpdateServerReply reply = UpdateServerReply::bytes(body, status);
        reply.contentLength = contentLength;
        ThreadedUpdateServer threaded("/pos/p-1.apk", reply);
        QVERIFY(threaded.isListening());
        QTemporaryDir root;
        const QString path = root.path();
        DefaultPOSUpdateGateway gateway(threaded.servers(), std::make_shared<ScriptedChannel>(),
                                        [path] { return path; });
        // mkdir() does not create parents, so this relies on updatesFolder() naming a folder that
        // already exists.
        if (partIsAFolder)
            QVERIFY(QDir(gateway.downloader().updatesFolder()).mkdir("p-1.apk.part"));
        // The whole answer and its end are in before the terminal handles any of it.
        StallInReplies stall(&QNetworkReply::requestSent);
        QString what;
        try {
            await(gateway.downloadArtifact(packageAt(threaded.servers(), "/pos/p-1.apk"),
                                           [&](POSDownloadProgress) {
                                               if (cancelOnProgress)
                                                   gateway.downloader().cancel();
                                           }));
        } catch (const std::exception &e) {
            what = QString::fromStdString(e.what());
        }
        QCOMPARE(what, failure);
        // Replies are deleted from the event loop, so their end is waited for; a second error
        // would still be caught by failOnWarning until then.
        QTRY_VERIFY(stall.repliesGone());
    }

    // The time-out goes off just as the server ends the transfer (the last bytes of an error
    // page): the failure is the time-out, and the reply reports one error only.
    void timeOutAsTheTransferEnds()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("must only be called once")));
        RawHttpServer server;
        QVERIFY(server.listen());
        // Ten bytes are declared and five sent, so the reply stays open until BusyBeforeTimer
        // sends the other five.
        server.answer(RawHttpServer::response(500, 10, "12345"), RawHttpServer::After::stall);
        // Unlike the other time-outs, so that BusyBeforeTimer finds the receive time-out.
        const std::chrono::milliseconds receive(150);
        POSUpdateHttpClient http({}, {std::chrono::seconds(10), std::chrono::seconds(10), receive});
        QNetworkReply *reply = http.get(QUrl(server.baseUrl() + "/pos/latest.json"), {});
        POSUpdateReplyOwner owner{reply};
        // Installed before the await below runs the event loop, so the timer cannot go off unseen.
        BusyBeforeTimer busy(receive, [&server] { server.send("67890"); });
        await(posUpdateReplySettled(reply));
        // Without this the test could pass on an ordinary time-out, with the end of the transfer
        // never coming into play.
        QVERIFY(busy.wentOff());
        QCOMPARE(POSUpdateHttpClient::transportError(reply).kind(),
                 POSUpdateHttpError::Kind::timeout);
    }

    void testCertificateIsNotTrustedByDefault()
    {
        Fixture f;
        f.server.on("/pos/latest.json", UpdateServerReply::bytes("{}"));
        POSUpdateServers plain = f.server.servers();
        // The server stays the same and only the extra certificate authority is taken away, so its
        // certificate can no longer be verified.
        plain.caCertificates.clear();
        DefaultPOSUpdateGateway gateway(plain, f.channel, [&] { return f.root.path(); });
        QVERIFY_THROWS_EXCEPTION(POSUpdateHttpError, await(gateway.fetchManifestJson()));
        // The TLS handshake fails before any HTTP is sent, so the server records nothing.
        QVERIFY(f.server.requests().isEmpty());
    }

    void installerGetsOnlyAnIntactPackage()
    {
        Fixture f;
        servePackage(f.server, "/pos/p-1.apk", kPackage);
        const POSDownloadedArtifact done = f.download(f.artifact("/pos/p-1.apk", kPackage));

        f.channel->answer = QVariantMap{{"opened", true}};
        QCOMPARE(await(f.gateway->installAndroidArtifact(done)).opened, true);
        QCOMPARE(f.channel->calls.size(), 1);
        QCOMPARE(f.channel->calls[0].first, QString("installApk"));
        QCOMPARE(f.channel->calls[0].second.value("path").toString(), done.path);
        // The type is checked as well as the value: the host side must get a 64-bit integer and
        // not a text.
        QCOMPARE(f.channel->calls[0].second.value("expectedBuildNumber").typeId(), QMetaType::LongLong);
        QCOMPARE(f.channel->calls[0].second.value("expectedBuildNumber").toLongLong(), 240);

        // Changed after its check: deleted, never handed over.
        QFile file(done.path);
        // ReadWrite keeps the contents, where WriteOnly alone would empty the file. One byte
        // changes, from 54 to 'X', and the size stays 100, so only a new checksum can tell.
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(10);
        file.write("X");
        file.close();
        QVERIFY_THROWS_EXCEPTION(POSUpdateFileError, await(f.gateway->installAndroidArtifact(done)));
        QCOMPARE(f.channel->calls.size(), 1);
        QVERIFY(!QFileInfo::exists(done.path));

        // A path outside the update folder is not handed over either.
        POSDownloadedArtifact stray = done;
        // The contents will be those of the genuine package and the checksum fits, so the refusal
        // can come only from the path.
        stray.path = f.root.filePath("p-1.apk");
        QFile strayFile(stray.path);
        QVERIFY(strayFile.open(QIODevice::WriteOnly));
        strayFile.write(kPackage);
        strayFile.close();
        QVERIFY_THROWS_EXCEPTION(POSUpdateFileError, await(f.gateway->installAndroidArtifact(stray)));
        QCOMPARE(f.channel->calls.size(), 1);
    }

    void channelAnswers_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("errorCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("opened") << QVariant(QVariantMap{{"opened", true}}) << true << "" << "";
        // A text is not converted: only a real boolean counts as opened.
        QTest::newRow("opened as text") << QVariant(QVariantMap{{"opened", "true"}}) << false << "" << "";
        QTest::newRow("refused") << QVariant(QVariantMap{{"opened", false}, {"errorCode", "SIGNATURE_MISMATCH"},
                                                         {"message", "Signature differs"}})
                                 << false << "SIGNATURE_MISMATCH" << "Signature differs";
        QTest::newRow("no answer") << QVariant() << false << "" << "";
        // Not opened, as there is no map to read from, but for the permission question at the end
        // this same answer is a yes.
        QTest::newRow("not a map") << QVariant(true) << false << "" << "";
    }

    void channelAnswers()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, opened);
        QFETCH(QString, errorCode);
        QFETCH(QString, message);
        Fixture f;
        f.channel->answer = answer;
        POSUpdateArtifact artifact = f.artifact("/pos/mac-1.zip", kPackage);
        const POSInstallResult result = await(f.gateway->startMacOSUpdate(artifact));
        QCOMPARE(result, (POSInstallResult{opened, errorCode, message}));
        QCOMPARE(f.channel->calls[0].first, QString("startMacUpdate"));
        // Without a feed URL the key is left out altogether rather than sent empty.
        QVERIFY(!f.channel->calls[0].second.contains("appcastUrl"));

        artifact.appcastUrl = QUrl("https://dl.quorvale.example/pos/mac/feed.xml");
        (void)await(f.gateway->startMacOSUpdate(artifact));
        QCOMPARE(f.channel->calls[1].second.value("appcastUrl").toString(),
                 QString("https://dl.quorvale.example/pos/mac/feed.xml"));
        // Only the boolean true counts as permission.
        QCOMPARE(await(f.gateway->canRequestPackageInstalls()), answer.typeId() == QMetaType::Bool && answer.toBool());
    }

    void thisPlatformHasNoInstaller()
    {
        UnavailablePOSAppUpdateChannel channel;
        for (const char *method : {"canInstallPackages", "openInstallPermissionSettings", "installApk",
                                   "startMacUpdate"}) {
            try {
                (void)await(channel.invokeMethod(method, {}));
                // QFAIL records the failure and returns from the test; it does not throw, so the
                // handler below cannot swallow it.
                QFAIL("a method was answered");
            } catch (const POSPlatformChannelException &e) {
                QCOMPARE(e.code(), QString("NO_HANDLER"));
            }
        }
    }
};

// Makes a QCoreApplication, which gives the network code its event loop without needing a display.
QTEST_GUILESS_MAIN(TestUpdateGateway)
#include "tst_update_gateway.moc"
