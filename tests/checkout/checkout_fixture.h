/*
 * Builds the pieces a checkout test needs: replies from JSON text, a client and repository wired
 * to a local fake cloud, and a scope that reads as signed in. Requests go from the repository
 * through the client to the cloud, which records them. Tests can then pick out the writes and
 * check their idempotency keys.
 */
#pragma once

// A terminal's checkout over the loopback cloud: a real REST client and repository, with the
// service's answers scripted per route.

#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/checkout/data/checkout_repository.h"
#include "shared/data/api/pos_api_client.h"
#include "support/fake_cloud.h"
#include "support/qcoro_test.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace quorvale::test {

inline QJsonObject jsonObject(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    // Valid JSON that is not an object, such as an array, ends the run here too.
    if (!document.isObject())
        qFatal("fixture is not a JSON object: %s", qPrintable(error.errorString()));
    return document.object();
}

inline FakeReply jsonReply(const char *text, int status = 200)
{
    return FakeReply::json(jsonObject(text), status);
}

inline QString keyOf(const RecordedRequest &request)
{
    return QString::fromLatin1(request.header("Idempotency-Key"));
}

// "pos-", the scope, "-" and 22 characters of base64url.
inline bool keyHasScope(const QString &key, const QString &scope)
{
    // The scope goes into the pattern unescaped, so it must hold no regex characters; "pay" needs
    // "pos-pay-" plus exactly 22 more characters.
    return QRegularExpression(QStringLiteral("^pos-%1-[A-Za-z0-9_-]{22}$").arg(scope))
        .match(key)
        .hasMatch();
}

inline FakeReply droppedReply()
{
    FakeReply reply;
    reply.drop = true;
    return reply;
}

// A scope whose signed-in session talks through `client`, in `currency`.
inline void signInScope(Scope &scope, std::shared_ptr<PosApiClient> client,
                        const QString &currency = QStringLiteral("EUR"))
{
    scope.override(posApiClientProvider, [client](Scope &) {
        return std::make_unique<std::shared_ptr<PosApiClient>>(client);
    });
    // Only the currency is set; other session fields keep their defaults.
    scope.override(posSessionStateProvider, [currency](Scope &) {
        auto state = std::make_unique<PosSessionState>();
        state->currency = currency;
        return state;
    });
}

// The cloud is declared first so that it is destroyed last, after this struct's hold on the client
// and repository.
struct CheckoutCloud {
    FakeCloud cloud;
    std::shared_ptr<PosApiClient> client;
    std::shared_ptr<ApiCheckoutRepository> repository;

    explicit CheckoutCloud(const QString &sessionCurrency = QStringLiteral("EUR"))
    {
        // Listening comes first because the client is built from the cloud's base URL.
        if (!cloud.listen())
            qFatal("the fake cloud cannot listen");
        client = PosApiClient::forBaseUrl(cloud.baseUrl(), QStringLiteral("7"),
                                          QStringLiteral("terminal-token"),
                                          QStringLiteral("staff-token"));
        repository = std::make_shared<ApiCheckoutRepository>(client, sessionCurrency);
    }

    QList<RecordedRequest> writes() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : cloud.requests()) {
            if (request.method != "GET")
                out.append(request);
        }
        return out;
    }
};

} // namespace quorvale::test

// Qt needs this outside the namespace; it lets a reply travel in a QVariant, as in a test's data
// column.
Q_DECLARE_METATYPE(quorvale::test::FakeReply)
