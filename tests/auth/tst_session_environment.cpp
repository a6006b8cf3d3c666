#include "features/auth/application/pos_login_environment.h"
#include "session_test_fixture.h"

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

FakeReply dropped()
{
    FakeReply reply;
    reply.drop = true;
    return reply;
}

PosPackageInfo package(const QString &version, const QString &build)
{
    return { [version] { return version; }, [build] { return build; } };
}

} // namespace

class TestSessionEnvironment : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void healthProbe_data()
    {
        QTest::addColumn<QList<FakeReply>>("answers"); // per attempt; the last one repeats
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QList<int>>("waits");
        QTest::newRow("503, no connection, then 200") << QList<FakeReply> { status(503), dropped(),
            status(200) } << true << QList<int> { 200, 400 };
        QTest::newRow("three failures")
            << QList<FakeReply> { status(500) } << false << QList<int> { 200, 400 };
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

        const POSLoginEnvironment environment
            = await(repository.load(cloud.baseUrl() + QStringLiteral("/api/v1?x=1")));
        QCOMPARE(environment.serverReachable, reachable);
        QCOMPARE(environment.displayVersion(), QStringLiteral("2.4.1.57"));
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
        DefaultPOSLoginEnvironmentRepository failsEarly(
            { []() -> QString { throw std::runtime_error("no"); }, [] { return QString("9"); } },
            delay);
        const auto early = await(failsEarly.load(cloud.baseUrl()));
        QCOMPARE(early, (POSLoginEnvironment { QString(), QString(), true }));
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

        QVERIFY(!environments.environment(cloud.baseUrl()));
        QCOMPARE(environments.environmentFor(cloud.baseUrl()).value("loading").toBool(), true);
        const POSLoginEnvironment loaded = await(environments.load(cloud.baseUrl()));
        QVERIFY(loaded.serverReachable);
        QVERIFY(environments.environment(cloud.baseUrl()));
        QCOMPARE(
            environments.environmentFor(cloud.baseUrl()).value("serverReachable").toBool(), true);
        await(environments.load(cloud.baseUrl()));
        QCOMPARE(cloud.requests("GET", "/v2/health").size(), 1);
        QCOMPARE(environments.revision(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSessionEnvironment)
#include "tst_session_environment.moc"
