#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <exception>
#include <optional>

namespace quorvale {

enum class PosTransportFailure {
    none,
    connectionNotEstablished, // the request cannot have reached the service
    requestOutcomeUnknown,    // the request may or may not have been processed
};

QString posTransportFailureName(PosTransportFailure failure);

// The one error of the REST layer. Its texts never carry credentials.
class PosApiException : public std::exception
{
public:
    // A message composed from an error body is cut to this many characters: it reaches staff
    // as one line of a dialog.
    static constexpr qsizetype maxMessageLength = 500;

    PosApiException(int statusCode, QString code, QString message,
                    std::optional<QJsonValue> details = std::nullopt,
                    PosTransportFailure transportFailure = PosTransportFailure::none);

    // From an answer that arrived with a status outside 200..299.
    static PosApiException fromResponse(int statusCode, const QByteArray &body);
    // From a request that got no answer; `connectTimedOut` when no connection was made in time.
    static PosApiException fromTransportFailure(bool connectTimedOut);
    // From an answer too large to read: a transport failure whose outcome is unknown, whose
    // message says that the service answered.
    static PosApiException fromUnreadableAnswer();

    int statusCode() const { return m_statusCode; }
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const std::optional<QJsonValue> &details() const { return m_details; }
    PosTransportFailure transportFailure() const { return m_transportFailure; }

    bool hasDetailReason(const QString &reason) const;
    bool isTerminalUnavailable() const;
    // The service turned this request away unread, for the moment or for want of a signed-in
    // staff member (401, 408, 425, 429, or 409 with its idempotency key still in progress): it
    // did nothing, and it says nothing of an earlier send of the same write under the same key.
    bool turnedAwayUnread() const;

    const char *what() const noexcept override { return m_what.constData(); }

    static QString networkErrorMessage();
    static QString unreadableAnswerMessage();

private:
    int m_statusCode;
    QString m_code;
    QString m_message;
    std::optional<QJsonValue> m_details;
    PosTransportFailure m_transportFailure;
    QByteArray m_what;
};

} // namespace quorvale
