#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace quorvale::test {

// Keeps this thread busy inside one signal of every network reply made while it lives, once per
// reply and after the handlers that the code under test connected, as a busy UI thread sometimes
// is: what Qt's network thread takes in meanwhile (the rest of the answer, the transfer's end) is
// queued behind whatever those handlers left. `meanwhile` runs first, so that a server on this
// thread can send its part then. Reaches replies that the code under test keeps to itself.
//     StallInReplies stall(&QNetworkReply::requestSent);  // the whole answer is in before any
//                                                          // of it is handled (a server on a
//                                                          // thread of its own)
//     StallInReplies stall(&QNetworkReply::metaDataChanged, [&] { server.sendTheRest(); });
class StallInReplies : public QObject
{
public:
    template <class Signal>
    explicit StallInReplies(Signal signal, std::function<void()> meanwhile = {},
                            std::chrono::milliseconds busy = std::chrono::milliseconds(300))
    {
        m_attach = [signal, meanwhile = std::move(meanwhile), busy](QNetworkReply *reply) {
            auto once = std::make_shared<bool>(false);
            QObject::connect(reply, signal, reply, [once, meanwhile, busy] {
                if (std::exchange(*once, true))
                    return;
                if (meanwhile)
                    meanwhile();
                QThread::msleep(static_cast<unsigned long>(busy.count()));
            });
        };
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~StallInReplies() override { QCoreApplication::instance()->removeEventFilter(this); }
    StallInReplies(const StallInReplies &) = delete;
    StallInReplies &operator=(const StallInReplies &) = delete;

    // Some reply was seen, and every one seen has been deleted: what Qt had queued for them has
    // been delivered.
    bool repliesGone() const
    {
        return !m_replies.isEmpty()
            && std::all_of(m_replies.begin(), m_replies.end(),
                           [](const QPointer<QNetworkReply> &reply) { return reply.isNull(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A reply's first report comes from the event loop, so the code that made it has
        // connected its own handlers by then.
        if (event->type() == QEvent::MetaCall) {
            auto *reply = qobject_cast<QNetworkReply *>(watched);
            if (reply && !m_replies.contains(reply)) {
                m_replies.append(reply);
                m_attach(reply);
            }
        }
        return false;
    }

private:
    std::function<void(QNetworkReply *)> m_attach;
    QList<QPointer<QNetworkReply>> m_replies;
};

} // namespace quorvale::test
