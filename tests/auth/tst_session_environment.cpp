/*
 * Covers what the login screen learns about its surroundings: whether the server answers a health
 * request, which app version runs, and where credentials are held. The repository probes with up
 * to three attempts, and a cache read from a Scope keeps the result per base address. A later
 * sign-in request corrects the cached reachability, and a change of credential holder raises the
 * cache's revision signal. Replies come from a fake cloud and the waits between attempts are
 * recorded, so the back-off can be compared as plain numbers.
 */
#include "features/auth/application/pos_login_environment.h"
#include "session_test_fixture.h"
#include "support/fake_keychain.h"

#include <QSignalSpy>

// Lets a FakeReply travel through QVariant in the test tables. The macro has to stand outside the
// namespaces.
Q_DECLARE_METATYPE(quorvale::test::FakeReply)

using namespace quorvale;
using namespace quorvale::test;

namespace {

FakeReply status(int code)
{
    FakeReply reply;
    reply.status = code;
    reply.body = "{}";
    return reply;
}

// Stands for a lost connection: the client gets no status at all, unlike the replies of status().
FakeReply dropped()
{
    FakeReply reply;
    reply.drop = true;
    return reply;
}

// Version and build are passed as callables, which is what allows another test to hand in ones
// that throw.
PosPackageInfo package(const QString &version, const QString &build)
{
    return { [version] { return version; }, [build] { return build; } };
}

} // namespace

class TestSessionEnvironment : public QObject
{
    Q_OBJECT
private slots:
    // Points QStandardPaths at separate test locations, away from the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void healthProbe_data()
    {
        QTest::addColumn<QList<FakeReply>>("answers"); // per attempt; the last one repeats
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QList<int>>("waits");
        // The first two attempts fail and are followed by waits of 200 and 400, then the third
        // succeeds. Both an error status and a dropped connection count as failures.
        QTest::newRow("503, no connection, then 200") << QList<FakeReply> { status(503), dropped(),
            status(200) } << true << QList<int> { 200, 400 };
        // The single answer repeats for three attempts, yet there are two waits: none follows the
        // last attempt.
        QTest::newRow("three failures")
            << QList<FakeReply> { status(500) } << false << QList<int> { 200, 400 };
        // Success is not limited to status 200, and a first success leaves the list of waits
        // empty.
        QTest::newRow("204 at once") << QList<FakeReply> { status(204) } << true << QList<int> {};
        QTest::newRow("404 is a failed attempt")
            << QList<FakeReply> { status(404), status(200) } << true << QList<int> { 200 };
    }

    void healthProbe()
    {
        QFETCH(QList<FakeReply>, answers);
        QFETCH(bool, reachable);
        QFETCH(QList<int>, waits);
        FakeCloud cloud;
        QVERIFY(cloud.listen());
        auto delay = std::make_shared<RecordingDelay>();
        // The answer of each attempt, told apart by the waits so far (Qt may resend a request
        // on a dropped connection within one attempt).
        cloud.on("GET", "/v2/health", [answers, delay](const RecordedRequest &) {
            return answers.value(std::min<qsizetype>(delay->waits.size(), answers.size() - 1));
        });
        DefaultPOSLoginEnvironmentRepository repository(package(" 2.4.1 ", "57"), delay);

        // The extra path and query must not reach the probe, which is still expected at
        // /v2/health.
        const POSLoginEnvironment environment
            = await(repository.load(cloud.baseUrl() + QStringLiteral("/api/v1?x=1")));
        QCOMPARE(environment.serverReachable, reachable);
        QCOMPARE(environment.displayVersion(), QStringLiteral("2.4.1.57"));
        // Plain integers can be compared directly with the column of expected waits.
        QList<int> waited;
        for (auto wait : delay->waits)
            waited.append(int(wait.count()));
        QCOMPARE(waited, waits);
        const auto probes = cloud.requests("GET", "/v2/health");
        QVERIFY(!probes.isEmpty());
        QVERIFY(!probes.first().hasHeader("X-Terminal-Token"));
    }

    void platformFailuresLeaveTextsEmpty()
    {
        FakeCloud cloud;
        QVERIFY(cloud.listen());
        cloud.on("GET", "/v2/health", status(200));
        auto delay = std::make_shared<RecordingDelay>();
        // The version lookup throws, so the build "9" is dropped as well and both texts stay
        // empty. The server is still probed and found reachable.
        DefaultPOSLoginEnvironmentRepository failsEarly(
            { []() -> QString { throw std::runtime_error("no"); }, [] { return QString("9"); } },
            delay);
        const auto early = await(failsEarly.load(cloud.baseUrl()));
        QCOMPARE(early, (POSLoginEnvironment { QString(), QString(), true }));
        // Here the version was already read when the build lookup throws, so it is kept and shown
        // without a trailing dot.
        DefaultPOSLoginEnvironmentRepository failsLate(
            { [] { return QString("2.4.1"); },
                []() -> QString { throw std::runtime_error("no"); } },
            delay);
        QCOMPARE(await(failsLate.load(cloud.baseUrl())).displayVersion(), QStringLiteral("2.4.1"));
    }

    void eachBaseAddressIsProbedOnce()
    {
        FakeCloud cloud;
        QVERIFY(cloud.listen());
        cloud.on("GET", "/v2/health", status(200));
        Scope scope;
        scope.override(
            posDelayProvider, [](Scope &) { return std::make_unique<RecordingDelay>(); });
        auto &environments = scope.read(posLoginEnvironmentProvider);

        // Before the first load there is no environment to return, while environmentFor() already
        // gives a map that says it is loading.
        QVERIFY(!environments.environment(cloud.baseUrl()));
        QCOMPARE(environments.environmentFor(cloud.baseUrl()).value("loading").toBool(), true);
        const POSLoginEnvironment loaded = await(environments.load(cloud.baseUrl()));
        QVERIFY(loaded.serverReachable);
        QVERIFY(environments.environment(cloud.baseUrl()));
        QCOMPARE(
            environments.environmentFor(cloud.baseUrl()).value("serverReachable").toBool(), true);
        // The second load is answered from the cache: the cloud has still seen one request, and
        // the revision stays at 1.
        await(environments.load(cloud.baseUrl()));
        QCOMPARE(cloud.requests("GET", "/v2/health").size(), 1);
        QCOMPARE(environments.revision(), 1);
    }

    // After the check, the sign-in's own request decides what the service status shows.
    void statusFollowsTheSignInRequest_data()
    {
        QTest::addColumn<int>("health");
        QTest::addColumn<FakeReply>("signIn");
        QTest::addColumn<bool>("reachable");
        const FakeReply staff = FakeReply::json({ { "staff_session_token", "s" },
            { "staff", QJsonObject { { "display_name", "Ana" }, { "staff_no", "A01" } } } });
        FakeReply stalled;
        stalled.stall = true;
        QTest::newRow("check passed, cloud stopped since") << 200 << dropped() << false;
        QTest::newRow("check passed, cloud hung since") << 200 << stalled << false;
        // A refused sign-in counts as reachable, because a 401 proves that the server answered.
        QTest::newRow("check failed, cloud back: refused sign-in")
            << 503 << FakeReply::error(401, "INVALID_CREDENTIALS", "wrong") << true;
        QTest::newRow("check failed, cloud back: signed in") << 503 << staff << true;
    }

    void statusFollowsTheSignInRequest()
    {
        QFETCH(int, health);
        QFETCH(FakeReply, signIn);
        QFETCH(bool, reachable);
        SessionDevice device;
        // Short limits let the stalled reply time out after a fraction of a second.
        device.httpTimeouts = { std::chrono::milliseconds(300), std::chrono::milliseconds(300) };
        // The binding has to be in place before start(), so that the device comes up already
        // paired and can sign in.
        device.seedBinding(7, 3, QStringLiteral("tok-7"));
        device.acceptEveryTerminal();
        device.cloud.on("GET", "/v2/health", status(health));
        device.cloud.on("POST", "/v2/pos/login", signIn);
        device.cloud.on("GET", "/v2/pos/restaurants/*/printers",
            FakeReply::json({ { "items", QJsonArray {} } }));
        device.start();
        auto &environments = device.scope->read(posLoginEnvironmentProvider);
        const QString base = device.cloud.baseUrl();
        // The check leaves the opposite of what the row finally expects: 200 is paired with false
        // and 503 with true. An unchanged status would therefore fail the last comparison.
        QCOMPARE(await(environments.load(base)).serverReachable, health == 200);

        await(device.session().login("en", "A01", PosLoginMethod::pin, "123456"));
        QCOMPARE(environments.environmentFor(base).value("serverReachable").toBool(), reachable);
    }

    void credentialHolderReachesTheScreens()
    {
        QTemporaryDir dir;
        auto keychain = std::make_shared<FakeKeychain::Contents>();
        keychain->available = false;
        Scope scope;
        // The provider captures dir and keychain by reference, so both are declared before the
        // scope that uses them.
        scope.override(posSecretStoreProvider, [&](Scope &) {
            return std::make_unique<SecurePOSSecretStore>(std::make_unique<FakeKeychain>(keychain),
                PosCredentialsFile(dir.filePath(QStringLiteral("credentials.json"))));
        });
        auto &environments = scope.read(posLoginEnvironmentProvider);
        QCOMPARE(environments.credentialHolder(), POSCredentialHolder::unknown);
        // Attached before the first write, so that neither change of holder is missed.
        QSignalSpy changed(&environments, &POSLoginEnvironmentCache::revisionChanged);

        await(scope.read(posSecretStoreProvider).write("k", "v"));
        QCOMPARE(environments.credentialHolder(), POSCredentialHolder::credentialsFile);
        // The same store object is kept: the next write finds the keychain back and moves there
        // without a restart.
        keychain->available = true;
        await(scope.read(posSecretStoreProvider).write("k", "v"));
        QCOMPARE(environments.credentialHolder(), POSCredentialHolder::keychain);
        // Two changes were made, from unknown to the file and from the file to the keychain.
        QCOMPARE(changed.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestSessionEnvironment)
#include "tst_session_environment.moc"
