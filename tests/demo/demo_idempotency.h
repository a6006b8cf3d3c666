#pragma once

#include "support/fake_cloud.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quorvale::test {

// The answers a demo area gave to its writes, by "Idempotency-Key": the same request under a
// used key gets the first answer again, another request under it a refusal. Only writes that
// went through count, unless the area keeps its refusals too: a refused write may then be sent
// again under its key (with a manager's approval token added, say).
class DemoIdempotency
{
public:
    explicit DemoIdempotency(int reusedStatus = 422, bool keepsRefusals = false)
        : m_reusedStatus(reusedStatus), m_keepsRefusals(keepsRefusals)
    {
    }

    // The answer to give without doing the write again, or none for a new key.
    std::optional<FakeReply> replay(const RecordedRequest &request, QString &note) const
    {
        const QByteArray key = request.header("Idempotency-Key");
        const auto it = m_answers.constFind(key);
        if (key.isEmpty() || it == m_answers.constEnd())
            return std::nullopt;
        if (it->request != fingerprint(request)) {
            note = QStringLiteral("key reused for another request");
            return FakeReply::error(m_reusedStatus, QStringLiteral("IDEMPOTENCY_KEY_REUSED"),
                QStringLiteral("This idempotency key was used for another request."));
        }
        note = QStringLiteral("repeated key: the first answer again");
        FakeReply reply;
        reply.status = it->status;
        reply.body = it->body;
        return reply;
    }

    void remember(const RecordedRequest &request, const FakeReply &reply)
    {
        const QByteArray key = request.header("Idempotency-Key");
        const bool kept = m_keepsRefusals || (reply.status >= 200 && reply.status < 300);
        if (!key.isEmpty() && kept)
            m_answers.insert(key, { fingerprint(request), reply.status, reply.body });
    }

    // The answers as the demo's file keeps them, and back.
    QJsonArray toJson() const
    {
        QJsonArray out;
        for (auto it = m_answers.constBegin(); it != m_answers.constEnd(); ++it) {
            out.append(QJsonObject { { "key", QString::fromLatin1(it.key()) },
                { "request", QString::fromLatin1(it->request.toBase64()) },
                { "status", it->status }, { "body", QString::fromLatin1(it->body.toBase64()) } });
        }
        return out;
    }
    void restore(const QJsonArray &answers)
    {
        m_answers.clear();
        for (const QJsonValue &value : answers) {
            const QJsonObject answer = value.toObject();
            m_answers.insert(answer.value("key").toString().toLatin1(),
                { QByteArray::fromBase64(answer.value("request").toString().toLatin1()),
                    answer.value("status").toInt(),
                    QByteArray::fromBase64(answer.value("body").toString().toLatin1()) });
        }
    }

private:
    struct Answer {
        QByteArray request;
        int status = 0;
        QByteArray body;
    };

    static QByteArray fingerprint(const RecordedRequest &request)
    {
        return request.method + ' ' + request.path.toUtf8() + ' ' + request.body;
    }

    int m_reusedStatus;
    bool m_keepsRefusals;
    QHash<QByteArray, Answer> m_answers;
};

// A signed-in route's handler whose writes apply once per "Idempotency-Key", as the service's
// do: a repeat under a used key gets the first answer and changes nothing. The answers go to the
// area's record of them, which lives as long as the area.
template <class Handler>
auto appliedOncePerKey(DemoIdempotency &answers, Handler handler)
{
    return [&answers, handler](const RecordedRequest &request, qint64 restaurantId, QString &note) {
        if (std::optional<FakeReply> again = answers.replay(request, note))
            return *again;
        const FakeReply reply = handler(request, restaurantId, note);
        answers.remember(request, reply);
        return reply;
    };
}

} // namespace quorvale::test
