#pragma once

// A terminal's checkout over the loopback cloud: a real REST client and repository, with the
// service's answers scripted per route.

#include "features/checkout/data/checkout_repository.h"
#include "shared/data/api/pos_api_client.h"
#include "support/fake_cloud.h"
#include "support/qcoro_test.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace quorvale::test {

inline QJsonObject jsonObject(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    if (!document.isObject())
        qFatal("fixture is not a JSON object: %s", qPrintable(error.errorString()));
    return document.object();
}

inline FakeReply jsonReply(const char *text, int status = 200)
{
    return FakeReply::json(jsonObject(text), status);
}

inline FakeReply droppedReply()
{
    FakeReply reply;
    reply.drop = true;
    return reply;
}

struct CheckoutCloud {
    FakeCloud cloud;
    std::shared_ptr<PosApiClient> client;
    std::shared_ptr<ApiCheckoutRepository> repository;

    explicit CheckoutCloud(const QString &sessionCurrency = QStringLiteral("EUR"))
    {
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
