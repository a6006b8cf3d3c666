#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace quorvale {

struct PosHttpTimeouts {
    std::chrono::milliseconds connect{8000};
    std::chrono::milliseconds receive{15000};
};

using PosHttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct PosHttpResponse {
    int statusCode = 0;
    QByteArray body;
    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
};

// What the HTTP layer throws when no answer arrived, or none that could be read.
struct PosHttpTransportError {
    bool connectTimedOut = false; // no connection within the connect time-out
    bool answerTooLarge = false;  // an answer came, beyond the size cap
};

// A small HTTP client over one QNetworkAccessManager: a base address, time-outs and the default
// "Accept: application/json". Statuses outside 200..299 come back as answers. A reply is an
// answer only when its transfer completed and it fits the size cap; anything else throws
// (PosHttpTransportError), also when a status line had already arrived.
class PosHttpClient
{
public:
    // Far above any real answer (the largest are payment screenshots), low enough that a
    // runaway answer cannot take the terminal's memory.
    static constexpr qint64 maxAnswerBytes = 8 * 1024 * 1024;

    PosHttpClient(QString baseUrl, PosHttpTimeouts timeouts);
    ~PosHttpClient();
    PosHttpClient(const PosHttpClient &) = delete;
    PosHttpClient &operator=(const PosHttpClient &) = delete;

    const QString &baseUrl() const { return m_baseUrl; }
    const PosHttpTimeouts &timeouts() const { return m_timeouts; }

    // `headers` replace a default of the same name ("Accept" included).
    QCoro::Task<PosHttpResponse> send(QByteArray method, QString path, QUrlQuery query,
                                      PosHttpHeaders headers,
                                      std::optional<QByteArray> jsonBody);

private:
    QUrl urlFor(const QString &path, const QUrlQuery &query) const;

    QString m_baseUrl;
    PosHttpTimeouts m_timeouts;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

std::unique_ptr<PosHttpClient> createPosHttpClient(const QString &baseUrl,
                                                   PosHttpTimeouts timeouts = {});

// True when a header value holds a control character (a header built from outside text is
// refused rather than sent).
bool posHeaderValueIsUnsafe(const QByteArray &value);

// Outside text placed into a URL path.
QString posPathSegment(const QString &text);

} // namespace quorvale
