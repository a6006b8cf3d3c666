#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QPointer>

class QNetworkReply;

namespace quorvale {

// Collects the body of one reply as it arrives and stops the transfer the moment the body is
// known to pass `cap`: by its declared length, or by the bytes received. Qt is kept from reading
// more than a small window ahead of this reader, so nothing piles up behind the cap either.
class PosCappedReplyBody
{
public:
    // How far Qt may read ahead of what has been collected.
    static constexpr qint64 readAheadBytes = 256 * 1024;
    // A body without a declared length grows step by step up to this size, then gets room for
    // the whole cap.
    static constexpr qint64 growInPlaceBytes = 1024 * 1024;

    PosCappedReplyBody(QNetworkReply *reply, qint64 cap);
    ~PosCappedReplyBody();
    PosCappedReplyBody(const PosCappedReplyBody &) = delete;
    PosCappedReplyBody &operator=(const PosCappedReplyBody &) = delete;

    // The body passed the cap; the reply is stopped and nothing of it is kept.
    bool tooLarge() const { return m_tooLarge; }
    // Everything that arrived, once the reply has finished (empty when it was too large).
    QByteArray take();

private:
    void collect();

    QPointer<QNetworkReply> m_reply;
    qint64 m_cap;
    QByteArray m_body;
    bool m_tooLarge = false;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace quorvale
