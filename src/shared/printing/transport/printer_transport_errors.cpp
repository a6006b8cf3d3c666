/*
 * Builds the texts carried by the transport exceptions and turns a caught error back into one
 * text. Socket errors are mapped to fixed English reasons and wrapped with host and port, while
 * host errors fall back to their code when they have no message.
 */
#include "shared/printing/transport/printer_transport_errors.h"

namespace quorvale {

// m_what is made from m_text and so must stay declared after it. It is stored because what()
// returns a pointer into it.
PrinterException::PrinterException(QString message, QString text)
    : m_message(std::move(message))
    , m_text(std::move(text))
    , m_what(m_text.toUtf8())
{
}

namespace {

// For example, "Connection refused", "printer-1" and 9100 give "SocketException: Connection
// refused (printer-1:9100)".
QString socketText(const QString &reason, const QString &host, int port)
{
    return QStringLiteral("SocketException: %1 (%2:%3)").arg(reason, host).arg(port);
}

} // namespace

PrinterSocketException::PrinterSocketException(
    QAbstractSocket::SocketError error, const QString &host, int port)
    : PrinterException(reasonFor(error), socketText(reasonFor(error), host, port))
    , m_error(error)
{
}

// socketError() stays UnknownSocketError for these.
PrinterSocketException::PrinterSocketException(const QString &reason, const QString &host, int port)
    : PrinterException(reason, socketText(reason, host, port))
{
}

QString PrinterSocketException::reasonFor(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("Connection refused");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("Connection timed out");
    case QAbstractSocket::NetworkError:
        // Qt gives one error for both system reasons; the text carries both words.
        return QStringLiteral("No route to host or network is unreachable");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Host not found");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("Connection closed by the printer");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("Permission denied");
    case QAbstractSocket::SocketResourceError:
        return QStringLiteral("Out of socket resources");
    case QAbstractSocket::UnsupportedSocketOperationError:
        return QStringLiteral("Unsupported socket operation");
    default:
        return QStringLiteral("Socket error");
    }
}

// With a blank message, text() is the code while message() stays blank. The base reads the code
// before it is moved into m_code.
PrinterHostChannelException::PrinterHostChannelException(QString code, const QString &message)
    : PrinterException(message, message.trimmed().isEmpty() ? code : message)
    , m_code(std::move(code))
{
}

QString printerErrorText(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const PrinterException &e) {
        // Must be caught ahead of std::exception, its base class.
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // An error of a foreign type reads as empty, just like a null pointer.
        return {};
    }
}

} // namespace quorvale
