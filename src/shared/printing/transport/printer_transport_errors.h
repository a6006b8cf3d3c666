#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QString>

#include <exception>

namespace quorvale {

// The failures of the printer transports. `text()` is the form that reaches staff, the print
// queue and the service; the queue and the settings dialog classify failures by its words, so
// the socket words are written here on purpose and never taken from the platform's messages.
class PrinterException : public std::exception
{
public:
    const QString &message() const { return m_message; }
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_what.constData(); }

protected:
    PrinterException(QString message, QString text);

private:
    QString m_message;
    QString m_text;
    QByteArray m_what;
};

// An operation that is not allowed in the object's current state; the text is the message.
class PrinterStateException : public PrinterException
{
public:
    explicit PrinterStateException(const QString &message)
        : PrinterException(message, message)
    {
    }
};

// Something that did not finish in time (a flush, a host operation).
class PrinterTimeoutException : public PrinterException
{
public:
    explicit PrinterTimeoutException(const QString &message)
        : PrinterException(message, QStringLiteral("TimeoutException: ") + message)
    {
    }
};

// A transport this platform does not offer.
class PrinterUnsupportedException : public PrinterException
{
public:
    explicit PrinterUnsupportedException(const QString &message)
        : PrinterException(message, message)
    {
    }
};

// A TCP connection that could not be made or broke while sending. The text begins with
// "SocketException" and names the reason in the words the classifiers look for.
class PrinterSocketException : public PrinterException
{
public:
    PrinterSocketException(QAbstractSocket::SocketError error, const QString &host, int port);
    // A failure that has no socket error (an invalid port).
    PrinterSocketException(const QString &reason, const QString &host, int port);

    QAbstractSocket::SocketError socketError() const { return m_error; }

    // "Connection refused", "Connection timed out", ... for a socket error.
    static QString reasonFor(QAbstractSocket::SocketError error);

private:
    QAbstractSocket::SocketError m_error = QAbstractSocket::UnknownSocketError;
};

// A failure reported by the host side that drives host-attached printers, with its code.
class PrinterHostChannelException : public PrinterException
{
public:
    PrinterHostChannelException(QString code, const QString &message);

    const QString &code() const { return m_code; }

private:
    QString m_code;
};

// The text form of any error that a print operation can raise.
QString printerErrorText(std::exception_ptr error);

} // namespace quorvale
