#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <QUrl>

#include <functional>

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace quorvale::test {

struct RecordedRequest {
    QByteArray method;
    QString path;
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

struct FakeReply {
    int status = 200;
    QByteArray body = "{}";
    QByteArray contentType = "application/json";
    int delayMs = 0;
    bool drop = false;  // close the connection without an answer
    bool stall = false; // never answer
    // The answer breaks off: its head and part of its body, then the connection closes. A client
    // that got part of an answer does not send the request again by itself.
    bool cutShort = false;

    static FakeReply json(const QJsonObject &object, int status = 200);
    static FakeReply error(int status, const QString &code, const QString &message,
                           const QJsonValue &details = QJsonValue::Undefined);
};

// The cloud service on 127.0.0.1: a real HTTP/1.1 server whose answers a test scripts per route
// and which records every request it gets.
class FakeCloud : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const RecordedRequest &)>;
    struct Route {
        QByteArray method;
        QString pattern;
        Handler handler;
    };

    explicit FakeCloud(QObject *parent = nullptr);
    ~FakeCloud() override;

    bool listen(quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const;

    // Routes match the method and the path; "*" in the pattern matches one path segment.
    void on(const QByteArray &method, const QString &pattern, FakeReply reply);
    void on(const QByteArray &method, const QString &pattern, Handler handler);
    // Successive answers; the last one repeats.
    void onSequence(const QByteArray &method, const QString &pattern, QList<FakeReply> replies);
    // Every route as it answers now, to put back once a test that replaced some is over.
    QList<Route> routes() const { return m_routes; }
    void restoreRoutes(QList<Route> routes) { m_routes = std::move(routes); }

    // WebSocket upgrades of GET requests to `path` (any query) are handed to a WebSocket
    // server on the same port; the upgrade request is recorded like any other.
    void acceptWebSockets(const QString &path);
    // Text frames to every open WebSocket; `dropWebSockets` cuts them all without a goodbye.
    void sendToWebSockets(const QString &text);
    void dropWebSockets();
    int openWebSockets() const { return int(m_webSockets.size()); }
    // From now on the answers to matching requests wait until the test releases them, so that
    // it can order overlapping answers.
    void hold(const QByteArray &method, const QString &pattern);
    // Sends one held answer of the pattern (by arrival, 0 the oldest); false when none waits.
    bool releaseOne(const QByteArray &method, const QString &pattern, qsizetype position = 0);
    // Stops holding the pattern and sends what it held, oldest first; gives how many.
    qsizetype releaseAll(const QByteArray &method, const QString &pattern);
    qsizetype heldCount(const QByteArray &method, const QString &pattern) const;
    // The next `count` matching requests are handled as usual (the route does its work), but
    // their answers are lost: the connection closes without one.
    void dropAnswers(const QByteArray &method, const QString &pattern, int count = 1);
    // Answers matching requests again from now on, whatever drops were still due.
    void stopDroppingAnswers(const QByteArray &method, const QString &pattern);
    // The next `count` matching requests are refused with `reply` before any route sees them, as
    // a service that turns a request away unread (429 rate limited, 409 for a key still in
    // progress, 503): the request is recorded, nothing is done.
    void refuseNext(const QByteArray &method, const QString &pattern, FakeReply reply,
                    int count = 1);
    // Lets matching requests through again, whatever refusals were still due.
    void stopRefusing(const QByteArray &method, const QString &pattern);

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requests(const QByteArray &method, const QString &pattern) const;
    void clearRequests() { m_requests.clear(); }

    static bool matches(const QString &pattern, const QString &path);

signals:
    void requestReceived(const quorvale::test::RecordedRequest &request);
    // The answer a request gets, as it leaves the route: `reply.drop` or `reply.stall` when the
    // caller will never see it.
    void replied(const quorvale::test::RecordedRequest &request,
                 const quorvale::test::FakeReply &reply);
    void webSocketOpened(QWebSocket *socket);

private:
    struct Connection {
        QByteArray buffer;
    };
    struct Held {
        QByteArray method;
        QString pattern;
        QList<std::pair<QPointer<QTcpSocket>, FakeReply>> replies;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    // True when the socket's first request is a WebSocket upgrade it handed over, or when the
    // head of a first GET is not complete yet (nothing is read until it is).
    bool handOverUpgrade(QTcpSocket *socket);
    void onWebSocketConnected();
    void dispatch(QTcpSocket *socket, RecordedRequest request);
    void answer(QPointer<QTcpSocket> socket, const FakeReply &reply);
    Held *held(const QByteArray &method, const QString &pattern);
    static void writeReply(QTcpSocket *socket, const FakeReply &reply);

    QTcpServer m_server;
    QList<Route> m_routes;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket *, Connection> m_connections;
    QStringList m_webSocketPaths;
    QWebSocketServer *m_webSocketServer = nullptr;
    QList<QWebSocket *> m_webSockets;
    QList<Held> m_held;
    struct Dropping {
        QByteArray method;
        QString pattern;
        int count = 0;
    };
    QList<Dropping> m_dropping;
    struct Refusing {
        QByteArray method;
        QString pattern;
        FakeReply reply;
        int count = 0;
    };
    QList<Refusing> m_refusing;
};

} // namespace quorvale::test
