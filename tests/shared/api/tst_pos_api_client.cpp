#include "shared/data/api/pos_api_client.h"
#include "shared/data/api/pos_capped_reply_body.h"
#include "shared/data/api/pos_http_client.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/idempotency/pos_idempotency_key.h"
#include "support/bulk_http_server.h"
#include "support/busy_thread.h"
#include "support/fake_cloud.h"
#include "support/loopback_listener.h"
#include "support/peak_memory.h"
#include "support/qcoro_test.h"
#include "support/quick_window_driver.h"
#include "support/raw_http_server.h"
#include "support/settled.h"
#include "support/stalled_listener.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

using namespace quorvale;
using namespace quorvale::test;
using namespace std::chrono_literals;

namespace {
const QString kMessage = QStringLiteral("Coupon cannot be used");
const QString kSuggestion = QStringLiteral("Pick another coupon");

QJsonObject errorBody(const QJsonValue &code, const QJsonValue &message, const QJsonValue &details)
{
    QJsonObject body;
    if (!code.isUndefined())
        body.insert(QStringLiteral("code"), code);
    if (!message.isUndefined())
        body.insert(QStringLiteral("message"), message);
    if (!details.isUndefined())
        body.insert(QStringLiteral("details"), details);
    return body;
}

QJsonObject detail(const QString &reason, const QString &suggestion)
{
    return {{QStringLiteral("reason"), reason}, {QStringLiteral("suggestion"), suggestion}};
}

const QRegularExpression kKeyPattern(QStringLiteral("^pos-order-create-[A-Za-z0-9_-]{22}$"));
} // namespace

class TestPosApiClient : public QObject
{
    Q_OBJECT

    FakeCloud m_cloud;

    std::shared_ptr<PosApiClient> client(const QString &staffToken = {},
                                         PosHttpTimeouts timeouts = {})
    {
        return PosApiClient::forBaseUrl(m_cloud.baseUrl(), QStringLiteral("17"),
                                        QStringLiteral("terminal-secret"), staffToken, timeouts);
    }

    PosApiException failureOf(QCoro::Task<QJsonObject> task, int timeoutMs = 20000)
    {
        try {
            await(std::move(task), timeoutMs);
        } catch (const PosApiException &error) {
            return error;
        }
        qFatal("the request did not fail");
    }

private slots:
    void initTestCase() { QVERIFY(m_cloud.listen()); }
    void init() { m_cloud.clearRequests(); }

    void errorComposition_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");

        const QString fullWidth = kMessage + QChar(0xFF1A)
            + QStringLiteral("promotion_redemption_limit_reached") + QChar(0xFF08) + kSuggestion
            + QChar(0xFF09);
        auto json = [](const QJsonObject &o) { return QJsonDocument(o).toJson(); };

        QTest::newRow("reason and suggestion")
            << 409
            << json(errorBody(QStringLiteral("PROMOTION_NOT_APPLICABLE"), kMessage,
                              QJsonArray{detail(QStringLiteral("promotion_redemption_limit_reached"),
                                                kSuggestion)}))
            << "PROMOTION_NOT_APPLICABLE" << fullWidth;
        QTest::newRow("suggestion without reason")
            << 409
            << json(errorBody(QStringLiteral("X"), kMessage,
                              QJsonArray{detail(QString(), kSuggestion)}))
            << "X" << kMessage + QChar(0xFF08) + kSuggestion + QChar(0xFF09);
        QTest::newRow("first detail not an object")
            << 400
            << json(errorBody(QStringLiteral("X"), kMessage,
                              QJsonArray{5, detail(QStringLiteral("r"), kSuggestion)}))
            << "X" << kMessage;
        QTest::newRow("fixed permission text wins")
            << 403
            << json(errorBody(QStringLiteral("FORBIDDEN"), kMessage,
                              QJsonArray{detail(QStringLiteral("r"), kSuggestion)}))
            << "FORBIDDEN"
            << "This staff role is missing the required permission. Ask the manager to adjust the "
               "role.";
        QTest::newRow("fixed bill text")
            << 409 << json(errorBody(QStringLiteral("BILL_NOT_PAYABLE"), kMessage, {}))
            << "BILL_NOT_PAYABLE"
            << "This bill cannot be paid in its current state. Refresh the ticket or check it in "
               "Orders if it is already paid or closed.";
        QTest::newRow("no code, no message")
            << 400 << json(errorBody({}, {}, QJsonArray{detail(QStringLiteral("r"), QString())}))
            << "UNKNOWN_ERROR" << QStringLiteral("Request failed") + QChar(0xFF1A) + "r";
        QTest::newRow("empty message stays empty")
            << 400 << json(errorBody(QStringLiteral("X"), QString(), {})) << "X" << "";
        QTest::newRow("code and message of the wrong type")
            << 400 << json(errorBody(42, true, {})) << "UNKNOWN_ERROR" << "Request failed";
        QTest::newRow("html page") << 502 << QByteArray("<html>bad gateway</html>")
                                   << "UNKNOWN_ERROR" << "Request failed (HTTP 502)";
        QTest::newRow("json list") << 500 << QByteArray("[1,2]") << "UNKNOWN_ERROR"
                                   << "Request failed (HTTP 500)";
    }

    void errorComposition()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(QString, message);

        FakeReply reply;
        reply.status = status;
        reply.body = body;
        m_cloud.on("GET", "/v2/pos/anything", reply);
        const PosApiException error = failureOf(client()->get(QStringLiteral("/v2/pos/anything")));
        QCOMPARE(error.statusCode(), status);
        QCOMPARE(error.code(), code);
        QCOMPARE(error.message(), message);
        QCOMPARE(error.transportFailure(), PosTransportFailure::none);
    }

    void detailsKeptAndQueried()
    {
        const QJsonArray details{
            detail(QStringLiteral("other"), QString()),
            detail(QStringLiteral("promotion_redemption_limit_reached"), kSuggestion)};
        m_cloud.on("GET", "/v2/pos/x",
                   FakeReply::error(409, QStringLiteral("PROMOTION_NOT_APPLICABLE"), kMessage,
                                    details));
        const PosApiException error = failureOf(client()->get(QStringLiteral("/v2/pos/x")));
        QVERIFY(error.details().has_value());
        QCOMPARE(error.details()->toArray(), details);
        QVERIFY(error.hasDetailReason(QStringLiteral("promotion_redemption_limit_reached")));
        QVERIFY(!error.hasDetailReason(QStringLiteral("missing")));
        QVERIFY(!error.isTerminalUnavailable());

        const PosApiException unavailable(403, QStringLiteral("POS_TERMINAL_UNAVAILABLE"), {});
        QVERIFY(unavailable.isTerminalUnavailable());
        QVERIFY(!PosApiException(403, QStringLiteral("pos_terminal_unavailable"), {})
                     .isTerminalUnavailable());
    }

    void successBodiesDecodeToRecords_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QJsonObject>("record");
        QTest::newRow("object") << QByteArray(R"({"id":5})") << QJsonObject{{"id", 5}};
        QTest::newRow("list") << QByteArray("[1]") << QJsonObject{};
        QTest::newRow("empty") << QByteArray() << QJsonObject{};
        QTest::newRow("text") << QByteArray("\"ok\"") << QJsonObject{};
    }

    void successBodiesDecodeToRecords()
    {
        QFETCH(QByteArray, body);
        QFETCH(QJsonObject, record);
        FakeReply reply;
        reply.body = body;
        m_cloud.on("GET", "/v2/pos/record", reply);
        QCOMPARE(await(client()->get(QStringLiteral("/v2/pos/record"))), record);
    }

    void headerSets()
    {
        m_cloud.on("GET", "/v2/pos/read", FakeReply{});
        m_cloud.on("POST", "/v2/pos/write", FakeReply{});
        m_cloud.on("PUT", "/v2/pos/write", FakeReply{});

        await(client()->get(QStringLiteral("/v2/pos/read")));
        await(client(QStringLiteral("staff-secret"))
                  ->post(QStringLiteral("/v2/pos/write"), {{"a", 1}},
                         QStringLiteral("order-create")));
        await(client()->put(QStringLiteral("/v2/pos/write"), {}, QStringLiteral("order-create"),
                            QStringLiteral("caller-key")));

        const auto requests = m_cloud.requests();
        QCOMPARE(requests.size(), 3);
        const RecordedRequest &get = requests[0];
        QCOMPARE(get.header("X-Terminal-Id"), QByteArray("17"));
        QCOMPARE(get.header("X-Terminal-Token"), QByteArray("terminal-secret"));
        QCOMPARE(get.header("Accept"), QByteArray("application/json"));
        // An empty staff token is not sent at all, not even empty.
        QVERIFY(!get.hasHeader("X-POS-Staff-Session-Token"));
        QVERIFY(!get.hasHeader("Idempotency-Key"));

        const RecordedRequest &post = requests[1];
        QCOMPARE(post.header("X-POS-Staff-Session-Token"), QByteArray("staff-secret"));
        QVERIFY(kKeyPattern.match(QString::fromLatin1(post.header("Idempotency-Key"))).hasMatch());
        QVERIFY(post.header("Content-Type").startsWith("application/json"));
        QCOMPARE(post.json(), (QJsonObject{{"a", 1}}));

        QCOMPARE(requests[2].method, QByteArray("PUT"));
        QCOMPARE(requests[2].header("Idempotency-Key"), QByteArray("caller-key"));
    }

    void idempotencyKeys()
    {
        const QString first = createPosIdempotencyKey(QStringLiteral("order-create"));
        const QString second = createPosIdempotencyKey(QStringLiteral("order-create"));
        QVERIFY(kKeyPattern.match(first).hasMatch());
        QVERIFY(first != second);

        // One key kept for a user action is sent unchanged on every attempt; no key means a new
        // one per call.
        m_cloud.on("POST", "/v2/pos/orders", FakeReply{});
        auto api = client();
        await(api->post(QStringLiteral("/v2/pos/orders"), {}, QStringLiteral("order-create"), first));
        await(api->post(QStringLiteral("/v2/pos/orders"), {}, QStringLiteral("order-create"), first));
        await(api->post(QStringLiteral("/v2/pos/orders"), {}, QStringLiteral("order-create")));
        await(api->post(QStringLiteral("/v2/pos/orders"), {}, QStringLiteral("order-create")));
        const auto sent = m_cloud.requests("POST", "/v2/pos/orders");
        QCOMPARE(sent[0].header("Idempotency-Key"), first.toLatin1());
        QCOMPARE(sent[1].header("Idempotency-Key"), first.toLatin1());
        QVERIFY(sent[2].header("Idempotency-Key") != sent[3].header("Idempotency-Key"));
    }

    void unsafeHeaderValuesAreRefused()
    {
        auto api = PosApiClient::forBaseUrl(m_cloud.baseUrl(), QStringLiteral("17"),
                                            QStringLiteral("token\r\nX-Evil: 1"));
        const PosApiException error = failureOf(api->get(QStringLiteral("/v2/pos/read")));
        QCOMPARE(error.statusCode(), 0);
        QCOMPARE(error.code(), QStringLiteral("INVALID_HEADER_VALUE"));
        QVERIFY(!error.message().contains(QStringLiteral("token")));
        QVERIFY(m_cloud.requests().isEmpty());
    }

    void connectTimeoutMeansNotEstablished()
    {
        StalledListener stalled;
        QVERIFY(stalled.isValid());
        auto api = PosApiClient::forBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(stalled.port()),
                                            QStringLiteral("17"), QStringLiteral("t"), {},
                                            PosHttpTimeouts{200ms, 5000ms});
        const PosApiException error =
            failureOf(api->post(QStringLiteral("/v2/pos/orders"), {}, QStringLiteral("order-create")));
        QCOMPARE(error.statusCode(), 0);
        QCOMPARE(error.code(), QStringLiteral("NETWORK_ERROR"));
        QCOMPARE(error.message(), PosApiException::networkErrorMessage());
        QCOMPARE(error.transportFailure(), PosTransportFailure::connectionNotEstablished);
        QVERIFY(!error.details().has_value());
    }

    // A UI thread busy past the connect time-out while Qt's network thread writes the request:
    // the time-out is handled before the thread hears that the request went out. The request
    // reached the service, so it is not stopped, and the answer that follows counts.
    void aRequestWrittenWhileTheThreadWasBusyIsNotStopped()
    {
        sockaddr_in address;
        const int listener = listenOnLoopback(4, address);
        QVERIFY(listener >= 0);
        auto http = createPosHttpClient(
            QStringLiteral("http://127.0.0.1:%1").arg(ntohs(address.sin_port)),
            PosHttpTimeouts{1ms, 600000ms});
        // The thread is busy in a timer due just before the connect time-out, until the request
        // has arrived whole: Qt's report that it went out waits behind the time-out.
        int connection = -1;
        QTimer busy;
        busy.setSingleShot(true);
        connect(&busy, &QTimer::timeout, [&] {
            connection = ::accept(listener, nullptr, nullptr);
            QByteArray request;
            char chunk[1024];
            while (connection >= 0 && !request.contains("\r\n\r\n")) {
                const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
                if (got <= 0)
                    break;
                request.append(chunk, got);
            }
        });
        busy.start(0);
        std::optional<PosHttpResponse> response;
        std::optional<PosHttpTransportError> failure;
        auto run = [&]() -> QCoro::Task<> {
            try {
                response = co_await http->send("GET", QStringLiteral("/v2/pos/read"), {}, {},
                                               std::nullopt);
            } catch (const PosHttpTransportError &error) {
                failure = error;
            }
        };
        QCoro::Task<> task = run();
        // Both timers are due before the event loop runs again.
        QElapsedTimer clock;
        clock.start();
        while (!clock.hasExpired(2)) {
        }
        QVERIFY(QTest::qWaitFor([&] { return connection >= 0; }, patientTimeoutMs));
        // Whatever the time-out set going has run once this has.
        bool passed = false;
        QMetaObject::invokeMethod(qApp, [&passed] { passed = true; }, Qt::QueuedConnection);
        QVERIFY(QTest::qWaitFor([&] { return passed; }, patientTimeoutMs));
        const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";
        QCOMPARE(::send(connection, answer.constData(), answer.size(), MSG_NOSIGNAL),
                 ssize_t(answer.size()));
        QVERIFY(QTest::qWaitFor([&] { return response || failure; }, patientTimeoutMs));
        ::close(connection);
        ::close(listener);
        // Qt may report the request sent only after the stop has looked (then it counts as never
        // sent); a request known to have gone out is never stopped and called interrupted.
        if (failure) {
            QVERIFY(failure->connectTimedOut);
            return;
        }
        QCOMPARE(response->statusCode, 200);
        QCOMPARE(response->body, QByteArray("{}"));
    }

    void aWriteStartedAfterABusySpellIsNotStopped_data()
    {
        QTest::addColumn<bool>("afterStart");
        QTest::newRow("busy before Qt starts it") << false;
        QTest::newRow("busy right after Qt started it") << true;
    }

    // A write (a sign-in is one) handed to Qt, and the UI thread busy for longer than the connect
    // time-out, while the service, on a thread of its own, is there to answer. Qt starts a request
    // with a body from the event loop: busy at once, the connection starts only when the thread
    // wakes, when the time-out would be due. Busy right after Qt started it, the network thread
    // connects meanwhile and asks this thread for the body, and the time-out falls due during the
    // spell: when the thread wakes, the request for the body waits beside the time-out, and the
    // body goes out in that moment. Either way the request reaches the service once and its
    // answer counts.
    void aWriteStartedAfterABusySpellIsNotStopped()
    {
        QFETCH(bool, afterStart);
        BulkHttpServer service(200, 2, BulkHttpServer::Framing::chunked);
        QVERIFY(service.isValid());
        constexpr auto connectTimeout = 500ms;
        auto http
            = createPosHttpClient(service.baseUrl(), PosHttpTimeouts { connectTimeout, 600000ms });
        std::optional<PosHttpResponse> response;
        std::optional<PosHttpTransportError> failure;
        auto run = [&]() -> QCoro::Task<> {
            try {
                response = co_await http->send(
                    "POST", QStringLiteral("/v2/pos/write"), {}, {}, QByteArray("{}"));
            } catch (const PosHttpTransportError &error) {
                failure = error;
            }
        };
        QCoro::Task<> task = run();
        bool spellOver = false;
        const auto spell = [&] {
            // After Qt's start, the spell lasts until the service has taken the connection.
            QElapsedTimer cap;
            cap.start();
            while (afterStart && service.connectionsAccepted() < 1
                && !cap.hasExpired(patientTimeoutMs))
                QThread::msleep(5);
            QThread::msleep(4 * connectTimeout.count());
            spellOver = true;
        };
        if (afterStart) // queued behind Qt's start of the request and of the connect timer
            QMetaObject::invokeMethod(qApp, spell, Qt::QueuedConnection);
        else
            spell();
        // A plain event loop, as the terminal runs: no pause between its turns.
        await(std::move(task));
        QVERIFY(spellOver);
        QVERIFY2(!failure,
            failure && failure->connectTimedOut ? "stopped as never connected" : "no answer");
        QCOMPARE(response->statusCode, 200);
        QCOMPARE(service.requestsRead(), 1);
        QCOMPARE(service.connectionsAccepted(), 1);
    }

    void missingAnswerAfterSendingMeansOutcomeUnknown_data()
    {
        QTest::addColumn<bool>("stall");
        QTest::newRow("receive time-out") << true;
        QTest::newRow("connection dropped") << false;
    }

    void missingAnswerAfterSendingMeansOutcomeUnknown()
    {
        QFETCH(bool, stall);
        FakeReply reply;
        reply.stall = stall;
        reply.drop = !stall;
        m_cloud.on("POST", "/v2/pos/payments", reply);
        auto api = client({}, PosHttpTimeouts{2000ms, 200ms});
        const PosApiException error = failureOf(
            api->post(QStringLiteral("/v2/pos/payments"), {}, QStringLiteral("payment-create")));
        QCOMPARE(error.statusCode(), 0);
        QCOMPARE(error.code(), QStringLiteral("NETWORK_ERROR"));
        QCOMPARE(error.transportFailure(), PosTransportFailure::requestOutcomeUnknown);
        // Qt's HTTP layer may resend once over a fresh connection when the first one closes
        // without an answer; every attempt carries the one key, so the service counts it once.
        const auto sent = m_cloud.requests("POST", "/v2/pos/payments");
        QVERIFY(!sent.isEmpty());
        for (const RecordedRequest &request : sent)
            QCOMPARE(request.header("Idempotency-Key"), sent.first().header("Idempotency-Key"));
    }

    // A status line is not an answer: the body has to arrive whole. A claim or payment whose
    // answer was cut off may have happened, so it must not read as an empty success.
    void cutOffAnswersAreTransportFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qsizetype>("declared");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<RawHttpServer::After>("after");
        QTest::addColumn<bool>("whole");
        const QByteArray part = R"({"item":{"id":1)";
        QTest::newRow("whole answer") << 200 << qsizetype(2) << QByteArray("{}")
                                      << RawHttpServer::After::close << true;
        QTest::newRow("2xx body cut by a close")
            << 200 << qsizetype(100) << part << RawHttpServer::After::close << false;
        QTest::newRow("2xx body stalled past the receive time-out")
            << 200 << qsizetype(100) << part << RawHttpServer::After::stall << false;
        QTest::newRow("headers then a stall")
            << 200 << qsizetype(100) << QByteArray() << RawHttpServer::After::stall << false;
        QTest::newRow("error body cut by a close")
            << 500 << qsizetype(100) << part << RawHttpServer::After::close << false;
    }

    void cutOffAnswersAreTransportFailures()
    {
        QFETCH(int, status);
        QFETCH(qsizetype, declared);
        QFETCH(QByteArray, body);
        QFETCH(RawHttpServer::After, after);
        QFETCH(bool, whole);
        RawHttpServer server;
        QVERIFY(server.listen());
        server.answer(RawHttpServer::response(status, declared, body), after);
        auto api = PosApiClient::forBaseUrl(server.baseUrl(), QStringLiteral("17"),
                                            QStringLiteral("t"), {}, PosHttpTimeouts{2000ms, 300ms});
        auto claim = api->post(QStringLiteral("/v2/pos/print-jobs/claim"), {},
                               QStringLiteral("print-job-claim"));
        if (whole) {
            QCOMPARE(await(std::move(claim)), QJsonObject());
            return;
        }
        const PosApiException error = failureOf(std::move(claim));
        QCOMPARE(error.statusCode(), 0);
        QCOMPARE(error.code(), QStringLiteral("NETWORK_ERROR"));
        QCOMPARE(error.transportFailure(), PosTransportFailure::requestOutcomeUnknown);
        QVERIFY(server.requestCount() >= 1);
    }

    void oversizedAnswersAreTransportFailures_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("body");
        const qsizetype size = PosHttpClient::maxAnswerBytes + 1;
        const QByteArray padded =
            "{\"pad\":\"" + QByteArray(size - 10, 'x') + "\"}";
        QTest::newRow("declared length over the cap")
            << RawHttpServer::response(200, padded.size(), {}) << padded;
        QTest::newRow("no length, more than the cap until the close")
            << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") << padded;
        QTest::newRow("error answer over the cap")
            << RawHttpServer::response(500, padded.size(), {}) << padded;
    }

    void oversizedAnswersAreTransportFailures()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, body);
        RawHttpServer server;
        QVERIFY(server.listen());
        server.answer(head + body, RawHttpServer::After::close);
        auto api = PosApiClient::forBaseUrl(server.baseUrl(), QStringLiteral("17"),
                                            QStringLiteral("t"));
        const PosApiException error = failureOf(api->get(QStringLiteral("/v2/pos/catalog")));
        QCOMPARE(error.statusCode(), 0);
        QCOMPARE(error.code(), QStringLiteral("NETWORK_ERROR"));
        QCOMPARE(error.transportFailure(), PosTransportFailure::requestOutcomeUnknown);
        // The service answered: staff read that its answer could not be read, not that it
        // could not be reached.
        const QString unreadable = QStringLiteral("error.unreadable_answer");
        QVERIFY(error.message() != PosApiException::networkErrorMessage());
        QCOMPARE(error.message(), posT(QStringLiteral("en"), unreadable));
        for (const QString lang : {"de", "zh-CN", "ja"}) {
            QVERIFY(posT(lang, unreadable) != unreadable);
            QCOMPARE(posApiErrorText(lang, error.code(), error.message()), posT(lang, unreadable));
        }
    }

    // The service may already have ended the transfer (closed the connection, named an error
    // status) by the time the UI thread gets to the part that passes the cap. Qt reports that end
    // after the stop; the reply must report one error only (Qt warns at a second one).
    void cappedBodyStopsATransferThatAlreadyEnded_data()
    {
        QTest::addColumn<QByteArray>("answer");
        const qint64 cap = 1024;
        QTest::newRow("declared over the cap, cut short")
            << RawHttpServer::response(200, cap + 1, "{}");
        QTest::newRow("error status, more than the cap until the close")
            << QByteArray("HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\n\r\n")
                   + QByteArray(cap + 1, 'x');
    }

    void cappedBodyStopsATransferThatAlreadyEnded()
    {
        QFETCH(QByteArray, answer);
        RawHttpServer server;
        QVERIFY(server.listen());
        server.answer(answer, RawHttpServer::After::close);
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(
            network.get(QNetworkRequest(QUrl(server.baseUrl() + QStringLiteral("/x")))));
        // A busy UI thread: the whole answer and its end are in before the body reads a byte.
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(),
                         [] { QThread::msleep(200); });
        PosCappedReplyBody body(reply.get(), 1024);
        WarningRecorder warnings;
        QTRY_VERIFY(reply->isFinished());
        QVERIFY(settled());
        QVERIFY(body.tooLarge());
        QVERIFY(body.take().isEmpty());
        QVERIFY2(warnings.warnings().isEmpty(), qPrintable(warnings.warnings().join('\n')));
    }

    // An answer without a declared length is cut off as soon as it passes the cap: what comes
    // after is never read, so the terminal holds little more than the cap of it at any time,
    // also when its UI thread is busy while the answer pours in.
    void runawayAnswersStopAtTheCap_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<BulkHttpServer::Framing>("framing");
        QTest::newRow("200, chunked") << 200 << BulkHttpServer::Framing::chunked;
        QTest::newRow("500, chunked") << 500 << BulkHttpServer::Framing::chunked;
        QTest::newRow("200 until the close") << 200 << BulkHttpServer::Framing::untilClose;
    }

    void runawayAnswersStopAtTheCap()
    {
        QFETCH(int, status);
        QFETCH(BulkHttpServer::Framing, framing);
        constexpr qint64 served = 200 * 1024 * 1024;
        // What Qt reads ahead and keeps around a request besides the body: a small window of the
        // reply, but for a body that ends with the connection whatever its socket had received,
        // taken and cut up in one piece: 1 to 3 MB on a quiet machine, up to 9 MB seen on a busy
        // one. A reader that does not stop grows by hundreds.
        constexpr qint64 marginBytes = 2 * PosHttpClient::maxAnswerBytes;
        BulkHttpServer server(status, served, framing);
        QVERIFY(server.isValid());
        auto api = PosApiClient::forBaseUrl(server.baseUrl(), QStringLiteral("17"),
                                            QStringLiteral("t"));
        QVERIFY2(resetPeakResident(), "the peak of resident memory cannot be reset");
        const qint64 startKb = residentKb("VmRSS");
        BusyWhileServerSends busy([&server] { return server.bodyBytesSent(); }, served);
        // Qt starts a request inside the call that makes it, and learns of the reply's read limit
        // only when its network thread next looks: the answer goes once the request is made.
        // (Until then nothing limits what Qt reads; a real network brings little in that moment,
        // loopback hundreds of megabytes.)
        server.hold();
        QCoro::Task<QJsonObject> request = api->get(QStringLiteral("/v2/pos/catalog"));
        server.release();
        // Time enough to read all of it, so that a reader that does not stop shows in its memory.
        const PosApiException error = failureOf(std::move(request), 120000);
        const qint64 grownBytes = (residentKb("VmHWM") - startKb) * 1024;

        QCOMPARE(error.statusCode(), 0);
        QCOMPARE(error.code(), QStringLiteral("NETWORK_ERROR"));
        QCOMPARE(error.transportFailure(), PosTransportFailure::requestOutcomeUnknown);
        QVERIFY2(grownBytes < PosHttpClient::maxAnswerBytes + marginBytes,
                 qPrintable(QStringLiteral("memory grew by %1 MB").arg(grownBytes >> 20)));
        QVERIFY2(server.bodyBytesSent() < served / 4,
                 qPrintable(QStringLiteral("%1 MB were read").arg(server.bodyBytesSent() >> 20)));
    }

    void longErrorMessagesAreCut()
    {
        // A message ending in a character of two UTF-16 units that the cut would halve.
        const QString longMessage = QString(PosApiException::maxMessageLength - 1, QLatin1Char('m'))
            + QString::fromUtf8("\xF0\x9F\x8D\x94") + QString(5000, QLatin1Char('m'));
        m_cloud.on("GET", "/v2/pos/long",
                   FakeReply::error(500, QStringLiteral("SERVER_BROKE"), longMessage));
        const PosApiException error = failureOf(client()->get(QStringLiteral("/v2/pos/long")));
        QCOMPARE(error.statusCode(), 500);
        QCOMPARE(error.code(), QStringLiteral("SERVER_BROKE"));
        QCOMPARE(error.message(), longMessage.left(PosApiException::maxMessageLength - 1));
    }

    void slowAnswerWithinTheReceiveTimeoutArrives()
    {
        FakeReply reply = FakeReply::json({{"ok", true}});
        reply.delayMs = 100;
        m_cloud.on("GET", "/v2/pos/slow", reply);
        auto api = client({}, PosHttpTimeouts{150ms, 2000ms});
        QCOMPARE(await(api->get(QStringLiteral("/v2/pos/slow"))), (QJsonObject{{"ok", true}}));
    }

    void clientOutlivesItsOwnerWhileInFlight()
    {
        FakeReply reply = FakeReply::json({{"ok", true}});
        reply.delayMs = 50;
        m_cloud.on("GET", "/v2/pos/slow", reply);
        auto api = client();
        auto task = api->get(QStringLiteral("/v2/pos/slow"));
        api.reset();
        QCOMPARE(await(std::move(task)), (QJsonObject{{"ok", true}}));
    }

    void transportFailureNames()
    {
        QCOMPARE(posTransportFailureName(PosTransportFailure::requestOutcomeUnknown),
                 QStringLiteral("PosTransportFailure.requestOutcomeUnknown"));
    }
};

QTEST_GUILESS_MAIN(TestPosApiClient)
#include "tst_pos_api_client.moc"
