#pragma once

#include "support/fake_cloud.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace quorvale::test {

// The answers a demo area gave to its writes, by "Idempotency-Key": the same request under a
// used key gets the first answer again, another request under it a refusal. Only writes that
// went through count: a refused write may be sent again under its key (with a manager's approval
// token added, say).
class DemoIdempotency
{
public:
    explicit DemoIdempotency(int reusedStatus = 422)
        : m_reusedStatus(reusedStatus)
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
        if (!key.isEmpty() && reply.status >= 200 && reply.status < 300)
            m_answers.insert(key, { fingerprint(request), reply.status, reply.body });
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
    QHash<QByteArray, Answer> m_answers;
};

// A signed-in route's handler whose writes apply once per "Idempotency-Key", as the service's
// do: a repeat under a used key gets the first answer and changes nothing.
template <class Handler>
auto appliedOncePerKey(Handler handler)
{
    auto answers = std::make_shared<DemoIdempotency>();
    return [answers, handler](const RecordedRequest &request, qint64 restaurantId, QString &note) {
        if (std::optional<FakeReply> again = answers->replay(request, note))
            return *again;
        const FakeReply reply = handler(request, restaurantId, note);
        answers->remember(request, reply);
        return reply;
    };
}

} // namespace quorvale::test
