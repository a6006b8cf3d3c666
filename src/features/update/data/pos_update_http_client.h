#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

namespace quorvale {

struct POSUpdateHttpTimeouts {
    std::chrono::milliseconds connect{8000};
    std::chrono::milliseconds send{8000};
    // Longest silence while the answer arrives.
    std::chrono::milliseconds receive{300000};
};

// A failure of the update servers' HTTP client: no answer, a time-out, a cancelled request, or
// an answer with a status the caller does not take (`statusCode` then holds it).
class POSUpdateHttpError : public std::runtime_error
{
public:
    enum class Kind { network, timeout, cancelled, status, tooLarge };
    POSUpdateHttpError(Kind kind, const QString &message, int statusCode = 0)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_statusCode(statusCode) {}
    Kind kind() const { return m_kind; }
    int statusCode() const { return m_statusCode; }

private:
    Kind m_kind;
    int m_statusCode;
};

// Watches one reply: aborts it when the connection, the request or a silence of the answer takes
// too long, and announces its end from the event loop (never from inside another of the reply's
// signals), so whoever waits for it resumes with nothing of the reply's on the stack.
class POSUpdateReplyWatch : public QObject
{
    Q_OBJECT
public:
    POSUpdateReplyWatch(QNetworkReply *reply, const POSUpdateHttpTimeouts &timeouts);

    bool timedOut() const { return m_timedOut; }
    bool isSettled() const { return m_settled; }

signals:
    void settled();

private:
    void expire();

    QTimer m_timer;
    POSUpdateHttpTimeouts m_timeouts;
    bool m_timedOut = false;
    bool m_settled = false;
};

// The update servers' own HTTP client: no base address, no cookies, no cache and none of the
// terminal's headers; redirects are never followed (a 3xx is an answer the callers refuse).
class POSUpdateHttpClient
{
public:
    // `caCertificates` empty: the system's store vouches for the servers.
    explicit POSUpdateHttpClient(QList<QSslCertificate> caCertificates = {},
                                 POSUpdateHttpTimeouts timeouts = {});
    ~POSUpdateHttpClient();
    POSUpdateHttpClient(const POSUpdateHttpClient &) = delete;
    POSUpdateHttpClient &operator=(const POSUpdateHttpClient &) = delete;

    // Starts a GET; the reply carries a POSUpdateReplyWatch child and belongs to the caller.
    QNetworkReply *get(const QUrl &url, const QList<std::pair<QByteArray, QByteArray>> &headers);

    // The failure a finished reply stands for when it is not a complete answer: a time-out, no
    // answer at all, or a transfer that broke off.
    static POSUpdateHttpError transportError(QNetworkReply *reply);

private:
    // Made at the first request: the TLS library and the system's certificates are loaded then,
    // not while the terminal starts.
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::optional<QSslConfiguration> m_ssl;
    QList<QSslCertificate> m_caCertificates;
    POSUpdateHttpTimeouts m_timeouts;
};

// The status of an answer, 0 without one.
int posUpdateHttpStatus(QNetworkReply *reply);

// Resumes once a reply of POSUpdateHttpClient has ended, from the event loop.
QCoro::Task<> posUpdateReplySettled(QNetworkReply *reply);

// The waiter's hold on its reply: when the waiter is done (or destroyed while waiting) the reply
// is cut off from its handlers, stopped and deleted.
struct POSUpdateReplyOwner {
    QPointer<QNetworkReply> reply;
    ~POSUpdateReplyOwner();
};

} // namespace quorvale
