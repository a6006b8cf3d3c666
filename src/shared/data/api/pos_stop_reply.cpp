#include "shared/data/api/pos_stop_reply.h"

#include <QCoreApplication>
#include <QNetworkReply>

namespace quorvale {

void posStopReply(QNetworkReply *reply)
{
    QMetaObject::invokeMethod(
        reply,
        [reply] {
            // Whatever Qt reported meanwhile comes first.
            QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
            if (reply->isRunning())
                reply->abort();
        },
        Qt::QueuedConnection);
}

} // namespace quorvale
