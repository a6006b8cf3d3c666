#pragma once

// Shared by the endpoint tests: one table row per operation, run against FakeCloud, checking the
// request exactly as the service sees it.

#include "shared/data/api/pos_api_client.h"
#include "support/fake_cloud.h"
#include "support/qcoro_test.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace quorvale::test {

// How a request picks its "Idempotency-Key".
enum class KeyRule {
    None,   // no key at all
    New,    // a new key of the scope on every call
    Caller, // the caller's key unchanged; a new key of the scope only when none is given
};

// Whose headers a request carries besides "Accept".
enum class HeaderRule {
    Terminal,   // terminal id and token, and the staff session token of the "staffToken" column
    NoTerminal, // none of them, no staff session token either
};

// One operation, called on the client under test (or with the base address for the requests
// that make their own client). `key` is the caller's key for operations that take one.
struct ApiCall {
    std::function<QCoro::Task<>(PosApiClient &client, const QString &baseUrl,
                                std::optional<QString> key)>
        run;
};

} // namespace quorvale::test

Q_DECLARE_METATYPE(quorvale::test::ApiCall)
Q_DECLARE_METATYPE(quorvale::test::KeyRule)
Q_DECLARE_METATYPE(quorvale::test::HeaderRule)

namespace quorvale::test {

template <class T> QCoro::Task<> discardResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}

inline QCoro::Task<> discardResult(QCoro::Task<> task)
{
    co_await std::move(task);
}

// An operation that takes no caller key.
template <class F> ApiCall apiCall(F operation)
{
    return ApiCall{[operation](PosApiClient &client, const QString &, std::optional<QString>) {
        return discardResult(operation(client));
    }};
}

// An operation that takes the caller's key.
template <class F> ApiCall apiCallWithKey(F operation)
{
    return ApiCall{[operation](PosApiClient &client, const QString &, std::optional<QString> key) {
        return discardResult(operation(client, std::move(key)));
    }};
}

// A JSON object written in a table row.
inline QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> members)
{
    return QJsonObject(members);
}

// The "body" of a request that has none.
inline const QJsonValue noBody{QJsonValue::Undefined};

// A request made without the client, on the base address alone (pairing, activation).
template <class F> ApiCall apiCallOnBase(F operation)
{
    return ApiCall{[operation](PosApiClient &, const QString &baseUrl, std::optional<QString> key) {
        return discardResult(operation(baseUrl, std::move(key)));
    }};
}

inline const QString &testTerminalId()
{
    static const QString id = QStringLiteral("42");
    return id;
}

inline const QString &testTerminalToken()
{
    static const QString token = QStringLiteral("terminal-secret");
    return token;
}

inline const QString &testStaffToken()
{
    static const QString token = QStringLiteral("staff-session-1");
    return token;
}

inline QJsonObject queryObject(const QUrlQuery &query)
{
    QJsonObject out;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        out.insert(key, value);
    return out;
}

inline QString formatJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Declares the columns of an endpoint table.
inline void addApiColumns()
{
    QTest::addColumn<ApiCall>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("query");
    QTest::addColumn<QJsonValue>("body"); // undefined: no body at all
    QTest::addColumn<KeyRule>("keyRule");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<HeaderRule>("headerRule");
    QTest::addColumn<QByteArray>("staffToken");
}

// The usual row: terminal headers with the client's staff token.
inline void addApiRow(const char *name, ApiCall call, const QByteArray &method, const QString &path,
                      const QJsonObject &query, const QJsonValue &body, KeyRule keyRule,
                      const QString &scope = {})
{
    QTest::newRow(name) << call << method << path << query << body << keyRule << scope
                        << HeaderRule::Terminal << testStaffToken().toUtf8();
}

// Runs the current row: each call must send exactly the request the row describes, and the key
// rule is checked across repeated calls.
class ApiCaseRunner
{
public:
    void init()
    {
        m_cloud = std::make_unique<FakeCloud>();
        QVERIFY(m_cloud->listen());
        m_client = PosApiClient::forBaseUrl(m_cloud->baseUrl(), testTerminalId(),
                                            testTerminalToken(), testStaffToken());
    }

    FakeCloud &cloud() { return *m_cloud; }
    PosApiClient &client() { return *m_client; }

    void runCurrentRow()
    {
        QFETCH(ApiCall, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(KeyRule, keyRule);
        QFETCH(QString, scope);

        m_cloud->on(method, path, FakeReply::json({{QStringLiteral("ok"), true}}));

        // Caller rows: the same key twice, then no key; other rows: two plain calls.
        const QString callerKey = QStringLiteral("caller-key-%1").arg(QTest::currentDataTag());
        QList<std::optional<QString>> keys;
        if (keyRule == KeyRule::Caller)
            keys = {callerKey, callerKey, std::nullopt};
        else
            keys = {std::nullopt, std::nullopt};

        QList<QByteArray> sentKeys;
        for (const std::optional<QString> &key : keys) {
            m_cloud->clearRequests();
            try {
                await(call.run(*m_client, m_cloud->baseUrl(), key));
            } catch (const PosApiException &error) {
                QFAIL(qPrintable(QStringLiteral("PosApiException %1 %2")
                                     .arg(error.statusCode())
                                     .arg(error.code())));
            }
            QCOMPARE(m_cloud->requests().size(), 1);
            const RecordedRequest request = m_cloud->requests().constFirst();
            checkRequest(request);
            if (QTest::currentTestFailed())
                return;
            sentKeys.append(request.header("Idempotency-Key"));
        }

        const QRegularExpression fresh(
            QStringLiteral("^pos-%1-[A-Za-z0-9_-]{22}$").arg(QRegularExpression::escape(scope)));
        switch (keyRule) {
        case KeyRule::None:
            break;
        case KeyRule::New:
            for (const QByteArray &key : sentKeys)
                QVERIFY2(fresh.match(QString::fromLatin1(key)).hasMatch(), key.constData());
            QVERIFY(sentKeys[0] != sentKeys[1]);
            break;
        case KeyRule::Caller:
            QCOMPARE(sentKeys[0], callerKey.toUtf8());
            QCOMPARE(sentKeys[1], callerKey.toUtf8());
            QVERIFY2(fresh.match(QString::fromLatin1(sentKeys[2])).hasMatch(),
                     sentKeys[2].constData());
            break;
        }
    }

private:
    void checkRequest(const RecordedRequest &request)
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, query);
        QFETCH(QJsonValue, body);
        QFETCH(KeyRule, keyRule);
        QFETCH(HeaderRule, headerRule);
        QFETCH(QByteArray, staffToken);

        QCOMPARE(request.method, method);
        QCOMPARE(request.path, path);
        QCOMPARE(formatJson(queryObject(request.query)), formatJson(query));

        if (body.isUndefined()) {
            QCOMPARE(request.body, QByteArray());
        } else {
            const QJsonDocument sent = QJsonDocument::fromJson(request.body);
            QVERIFY2(sent.isObject(), request.body.constData());
            QCOMPARE(formatJson(sent.object()), formatJson(body.toObject()));
            QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        }

        QCOMPARE(request.hasHeader("Idempotency-Key"), keyRule != KeyRule::None);
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        if (headerRule == HeaderRule::Terminal) {
            QCOMPARE(request.header("X-Terminal-Id"), testTerminalId().toUtf8());
            QCOMPARE(request.header("X-Terminal-Token"), testTerminalToken().toUtf8());
            QCOMPARE(request.header("X-POS-Staff-Session-Token"), staffToken);
        } else {
            QVERIFY(!request.hasHeader("X-Terminal-Id"));
            QVERIFY(!request.hasHeader("X-Terminal-Token"));
            QVERIFY(!request.hasHeader("X-POS-Staff-Session-Token"));
        }
    }

    std::unique_ptr<FakeCloud> m_cloud;
    std::shared_ptr<PosApiClient> m_client;
};

} // namespace quorvale::test
