/*
 * Turns a failed request into one exception that carries a status, a code, a message for staff and
 * optional details. An error answer is parsed for its JSON members, and its message is composed,
 * shortened and, for some codes, replaced by a fixed text. Failures without a usable answer get
 * status 0 and a transport failure value that tells whether the request may have been processed.
 * The query methods work on the stored status, code and details, so callers need not interpret the
 * message.
 */
#include "shared/data/api/pos_api_exception.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quorvale {

namespace {

// The table is built on the first call and then shared, which C++ makes thread-safe for local
// statics. It is returned by reference so that iterators from separate calls belong to the same
// hash and can be compared.
const QHash<QString, QString> &fixedMessages()
{
    static const QString permission = QStringLiteral(
        "This staff role is missing the required permission. Ask the manager to adjust the role.");
    static const QHash<QString, QString> messages = {
        {QStringLiteral("ORDER_NOT_ACCEPTED"),
         QStringLiteral("The order has not been accepted yet. Accept it before settlement.")},
        {QStringLiteral("ORDER_STATUS_INVALID"),
         QStringLiteral("This order status cannot continue. Refresh the order and try again.")},
        {QStringLiteral("BILL_NOT_PAYABLE"),
         QStringLiteral("This bill cannot be paid in its current state. Refresh the ticket or "
                        "check it in Orders if it is already paid or closed.")},
        {QStringLiteral("ORDER_CANCELLATION_NOT_ALLOWED"),
         QStringLiteral("This order can no longer be cancelled as unpaid. Refresh it and check "
                        "its payment status.")},
        {QStringLiteral("ORDER_CANCELLATION_PAYMENT_IN_PROGRESS"),
         QStringLiteral("A payment is still in progress. Cancel or finish the payment before "
                        "cancelling the order.")},
        {QStringLiteral("BILL_PARTY_REQUIRED"),
         QStringLiteral("This table has multiple dining groups. Select one group before "
                        "creating the bill.")},
        {QStringLiteral("PERMISSION_DENIED"), permission},
        {QStringLiteral("FORBIDDEN"), permission},
    };
    return messages;
}

// A member that is present but not a text reads as absent.
std::optional<QString> textMember(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing member reads as undefined and ends here as well. An empty text is still a text and
    // is returned, so a value_or at the caller does not replace it.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

QString posTransportFailureName(PosTransportFailure failure)
{
    // There is no default branch, so a compiler can warn when an enumerator is added without a
    // name. A value outside the enumeration falls through to the null string below.
    switch (failure) {
    case PosTransportFailure::none:
        return QStringLiteral("PosTransportFailure.none");
    case PosTransportFailure::connectionNotEstablished:
        return QStringLiteral("PosTransportFailure.connectionNotEstablished");
    case PosTransportFailure::requestOutcomeUnknown:
        return QStringLiteral("PosTransportFailure.requestOutcomeUnknown");
    }
    return {};
}

// what() yields the code in UTF-8, not the message. It is built from m_code because the parameter
// has already been moved from, so m_code must stay declared before m_what.
PosApiException::PosApiException(int statusCode, QString code, QString message,
                                 std::optional<QJsonValue> details,
                                 PosTransportFailure transportFailure)
    : m_statusCode(statusCode), m_code(std::move(code)), m_message(std::move(message)),
      m_details(std::move(details)), m_transportFailure(transportFailure),
      m_what(m_code.toUtf8())
{
}

QString PosApiException::networkErrorMessage()
{
    return QStringLiteral("Cannot connect to the server. Check the network and server address.");
}

QString PosApiException::unreadableAnswerMessage()
{
    return QStringLiteral(
        "The server's answer could not be read. Check the result before trying again.");
}

PosApiException PosApiException::fromResponse(int statusCode, const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Covers an empty body, an HTML page from a proxy and JSON that is not an object. A 502 with
    // such a body reads "Request failed (HTTP 502)", and no details are kept.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        const QString message = statusCode == 0
            ? networkErrorMessage()
            : QStringLiteral("Request failed (HTTP %1)").arg(statusCode);
        return PosApiException(statusCode, QStringLiteral("UNKNOWN_ERROR"), message);
    }

    const QJsonObject object = document.object();
    // The fallback applies when "message" is missing or not a text; an empty message stays empty.
    QString message = textMember(object, "message").value_or(QStringLiteral("Request failed"));

    const QJsonValue details = object.value(QLatin1String("details"));
    if (details.isArray()) {
        const QJsonArray list = details.toArray();
        // Only the first entry adds to the message. The others are still kept in the details,
        // where hasDetailReason searches them all.
        if (!list.isEmpty() && list.first().isObject()) {
            const QJsonObject first = list.first().toObject();
            const QString reason = textMember(first, "reason").value_or(QString());
            const QString suggestion = textMember(first, "suggestion").value_or(QString());
            // The marks are a full-width colon and full-width brackets. Message "Bad table",
            // reason "closed" and suggestion "reopen" give "Bad table：closed（reopen）".
            if (!reason.isEmpty())
                message += QChar(0xFF1A) + reason;
            if (!suggestion.isEmpty())
                message += QChar(0xFF08) + suggestion + QChar(0xFF09);
        }
    }

    // The length counts UTF-16 units. Of 600 units the first 500 are kept, or 499 if the unit at
    // index 499 opens a surrogate pair.
    if (message.size() > maxMessageLength) {
        // Never half of a character written as two UTF-16 units.
        message.truncate(message.at(maxMessageLength - 1).isHighSurrogate() ? maxMessageLength - 1
                                                                            : maxMessageLength);
    }

    const QString code = textMember(object, "code").value_or(QStringLiteral("UNKNOWN_ERROR"));
    // The fixed text replaces everything composed above, reason and suggestion included. The match
    // is exact and case-sensitive, and as it comes after the cut, fixed texts are not shortened.
    const auto fixed = fixedMessages().constFind(code);
    if (fixed != fixedMessages().constEnd())
        message = *fixed;

    // Tells a missing "details" from one that is null: the first leaves the optional empty, the
    // second stores a JSON null.
    std::optional<QJsonValue> keptDetails;
    if (object.contains(QLatin1String("details")))
        keptDetails = details;
    return PosApiException(statusCode, code, message, keptDetails);
}

PosApiException PosApiException::fromTransportFailure(bool connectTimedOut)
{
    // Only a connection that timed out while being made proves that the request was not delivered.
    // Every other failure counts as unknown, so a write may already have taken effect.
    return PosApiException(0, QStringLiteral("NETWORK_ERROR"), networkErrorMessage(),
                           std::nullopt,
                           connectTimedOut ? PosTransportFailure::connectionNotEstablished
                                           : PosTransportFailure::requestOutcomeUnknown);
}

PosApiException PosApiException::fromUnreadableAnswer()
{
    // Shares status and code with fromTransportFailure, so only the message and the transport
    // failure value can tell them apart.
    return PosApiException(0, QStringLiteral("NETWORK_ERROR"), unreadableAnswerMessage(),
                           std::nullopt, PosTransportFailure::requestOutcomeUnknown);
}

// Looks through all entries of the details array for a given reason; details that are absent or
// not an array give false.
bool PosApiException::hasDetailReason(const QString &reason) const
{
    if (!m_details || !m_details->isArray())
        return false;
    for (const QJsonValue &element : m_details->toArray()) {
        if (!element.isObject())
            continue;
        const QJsonValue value = element.toObject().value(QLatin1String("reason"));
        QString text;
        // Numbers and booleans are compared by their text form, so the number 12 matches "12" and
        // true matches "true". Numbers are written with six significant digits: 1234567 compares
        // as "1.23457e+06".
        if (value.isString())
            text = value.toString();
        else if (value.isDouble())
            text = QString::number(value.toDouble());
        else if (value.isBool())
            text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        // A missing or null reason leaves `text` empty, so without the first two tests it would
        // match an empty `reason`.
        if (!value.isUndefined() && !value.isNull() && text == reason)
            return true;
    }
    return false;
}

bool PosApiException::isTerminalUnavailable() const
{
    // Decided by the code alone, whatever the HTTP status.
    return m_code == QLatin1String("POS_TERMINAL_UNAVAILABLE");
}

bool PosApiException::turnedAwayUnread() const
{
    switch (m_statusCode) {
    case 401: // the staff session ended
    case 408: // the service gave up waiting for the request
    case 425: // too early
    case 429: // rate limited
        return true;
    // A 409 can also report a real conflict, so here the code has to decide as well.
    case 409:
        return m_code == QLatin1String("IDEMPOTENCY_KEY_IN_PROGRESS");
    // Transport failures end here too, as their status is 0: without an answer, nothing shows that
    // the request was turned away.
    default:
        return false;
    }
}

} // namespace quorvale
