#include "shared/data/api/pos_capped_reply_body.h"

#include "shared/data/api/pos_stop_reply.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace quorvale {

PosCappedReplyBody::PosCappedReplyBody(QNetworkReply *reply, qint64 cap)
    : m_reply(reply), m_cap(cap)
{
    // Without a limit Qt's network thread reads the whole answer ahead of the reader, however
    // large, before an abort can reach it.
    reply->setReadBufferSize(readAheadBytes);
    m_connections = {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] { collect(); }),
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { collect(); }),
    };
}

PosCappedReplyBody::~PosCappedReplyBody()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
}

void PosCappedReplyBody::collect()
{
    // An aborted or finished reply may be closed already.
    if (m_tooLarge || !m_reply || !m_reply->isReadable())
        return;
    const QVariant declared = m_reply->header(QNetworkRequest::ContentLengthHeader);
    const qint64 declaredBytes = declared.isValid() ? declared.toLongLong() : -1;
    const QByteArray piece = declaredBytes > m_cap ? QByteArray() : m_reply->readAll();
    const qint64 total = m_body.size() + piece.size();
    if (declaredBytes > m_cap || total > m_cap) {
        m_tooLarge = true;
        m_body = QByteArray();
        posStopReply(m_reply);
        return;
    }
    // A large body gets its room at once: growing it piece by piece would copy it over and over,
    // holding two copies for a moment each time.
    if (total > m_body.capacity() && (declaredBytes > 0 || total > growInPlaceBytes))
        m_body.reserve(declaredBytes > 0 ? declaredBytes : m_cap);
    m_body += piece;
}

QByteArray PosCappedReplyBody::take()
{
    collect();
    if (m_tooLarge)
        return {};
    m_body.squeeze();
    return std::exchange(m_body, QByteArray());
}

} // namespace quorvale
