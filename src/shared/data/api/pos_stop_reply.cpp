/*
 * Queues the stop on the reply itself, so a reply destroyed before its turn drops the call, and
 * the captured pointer is not used after that.
 */
#include "shared/data/api/pos_stop_reply.h"

#include <QCoreApplication>
#include <QNetworkReply>

namespace quorvale {

void posStopReply(QNetworkReply *reply, std::function<bool()> stillDue)
{
    QMetaObject::invokeMethod(
        reply,
        [reply, stillDue = std::move(stillDue)] {
            // Whatever Qt reported meanwhile comes first.
            QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
            if (reply->isRunning() && (!stillDue || stillDue()))
                reply->abort();
        },
        Qt::QueuedConnection);
}

} // namespace quorvale
