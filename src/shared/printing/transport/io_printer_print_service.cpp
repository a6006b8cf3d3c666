/*
 * Sends one stream of printer bytes either over a TCP socket or through the host channel, and
 * refuses Bluetooth. The print calls open a session and hand it to writeOnce(), which writes and
 * closes; callers of the open calls do those two steps themselves. Both session types keep a used
 * and a closed flag, so a session carries one write at most. Errors travel to the awaiting caller
 * as exceptions.
 */
#include "shared/printing/transport/io_printer_print_service.h"

#include "shared/printing/transport/printer_transport_errors.h"
#include "shared/printing/transport/system_printer_endpoint.h"
#include "shared/printing/transport/tcp_connection.h"

#include <QTcpSocket>

namespace quorvale {

namespace {

using std::chrono::milliseconds;

// Open, write, close; the close also runs after a failed write, and the write's error wins.
QCoro::Task<> writeOnce(std::unique_ptr<PrinterPrintSession> session, QByteArray bytes)
{
    // C++ forbids co_await inside a catch handler, so the error is kept here and the closing is
    // awaited after the handler has ended.
    std::exception_ptr failure;
    try {
        auto write = session->write(std::move(bytes));
        co_await std::move(write);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        auto close = session->close();
        co_await std::move(close);
        co_return;
    }
    try {
        auto close = session->close();
        co_await std::move(close);
    } catch (...) {
        // The write's failure is the one that matters.
    }
    std::rethrow_exception(failure);
}

} // namespace

// TCP -----------------------------------------------------------------------------------------

SocketPrinterPrintSession::SocketPrinterPrintSession(
    std::unique_ptr<QTcpSocket> socket, QString host, int port, int timeoutMs)
    : m_socket(std::move(socket))
    , m_host(std::move(host))
    , m_port(port)
    , m_timeoutMs(timeoutMs)
{
}

SocketPrinterPrintSession::~SocketPrinterPrintSession()
{
    // Covers a session dropped without close(): the connection ends at once and unsent bytes are
    // discarded.
    if (m_socket)
        m_socket->abort();
}

QCoro::Task<std::unique_ptr<SocketPrinterPrintSession>> SocketPrinterPrintSession::open(
    QString host, int port, int timeoutMs)
{
    // The session keeps this resolved value, so a time-out of 0 gives 3500 ms to the connect, and
    // again to the flush and to the close.
    const int timeout = timeoutMs > 0 ? timeoutMs : defaultConnectTimeoutMs;
    // Must come before the cast to quint16, which would turn 65537 into port 1.
    if (port < 1 || port > 65535)
        throw PrinterSocketException(QStringLiteral("Invalid port"), host, port);
    auto socket = std::make_unique<QTcpSocket>();
    auto connect = connectTcp(socket.get(), host, quint16(port), milliseconds(timeout));
    const auto error = co_await std::move(connect);
    if (error)
        throw PrinterSocketException(*error, host, port);
    // The constructor is private, so std::make_unique cannot call it.
    co_return std::unique_ptr<SocketPrinterPrintSession>(
        new SocketPrinterPrintSession(std::move(socket), std::move(host), port, timeout));
}

QCoro::Task<> SocketPrinterPrintSession::write(QByteArray bytes)
{
    if (m_closed || m_used)
        throw PrinterStateException(
            QStringLiteral("Printer connection is closed or was already used."));
    // Set before anything can fail: a failed or empty write uses up the session too, and a retry
    // needs a new one.
    m_used = true;
    QTcpSocket *socket = m_socket.get();
    // The connection may have dropped since open(). If the socket recorded no error, the loss is
    // reported as closed by the printer.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        const auto error = socket->error() == QAbstractSocket::UnknownSocketError
            ? QAbstractSocket::RemoteHostClosedError
            : socket->error();
        throw PrinterSocketException(error, m_host, m_port);
    }
    if (bytes.isEmpty())
        co_return;
    // The socket only buffers the data here, so a full count does not mean sent; the wait below
    // watches the buffer drain.
    if (socket->write(bytes) != bytes.size())
        throw PrinterSocketException(socket->error(), m_host, m_port);
    auto flushed = waitForSocket(
        socket, [socket] { return socket->bytesToWrite() == 0; }, milliseconds(m_timeoutMs));
    const SocketWaitOutcome outcome = co_await std::move(flushed);
    switch (outcome) {
    case SocketWaitOutcome::reached:
        co_return;
    case SocketWaitOutcome::timedOut:
        // Part of the data may already have gone out, so a caller that prints again can get a
        // partial duplicate.
        throw PrinterTimeoutException(
            QStringLiteral("The printer did not accept the data within %1 ms.").arg(m_timeoutMs));
    case SocketWaitOutcome::failed:
        break;
    }
    const auto error = socket->error() == QAbstractSocket::UnknownSocketError
        ? QAbstractSocket::RemoteHostClosedError
        : socket->error();
    throw PrinterSocketException(error, m_host, m_port);
}

QCoro::Task<> SocketPrinterPrintSession::close()
{
    if (m_closed)
        co_return;
    // Set before the first suspension, so a second close() returns at once even while the first
    // still waits.
    m_closed = true;
    QTcpSocket *socket = m_socket.get();
    if (socket->state() == QAbstractSocket::UnconnectedState)
        co_return;
    // Qt sends the remaining buffered bytes before it disconnects, hence the wait. After a write
    // that timed out at 3500 ms, this can take another 3500 ms, about 7 seconds in all.
    socket->disconnectFromHost();
    auto closed = waitForSocket(
        socket, [socket] { return socket->state() == QAbstractSocket::UnconnectedState; },
        milliseconds(m_timeoutMs));
    const SocketWaitOutcome outcome = co_await std::move(closed);
    // A slow or failed disconnect is not reported to the caller; the socket is just dropped with
    // whatever it still holds.
    if (outcome != SocketWaitOutcome::reached)
        socket->abort();
}

// Host-attached ---------------------------------------------------------------------------------

UsbPrinterPrintSession::UsbPrinterPrintSession(
    std::shared_ptr<PrinterHostChannel> host, QString deviceId, int timeoutMs)
    : m_host(std::move(host))
    , m_deviceId(deviceId.trimmed())
    , m_timeoutMs(timeoutMs)
{
}

QCoro::Task<> UsbPrinterPrintSession::write(QByteArray bytes)
{
    if (m_closed || m_used)
        throw PrinterStateException(
            QStringLiteral("USB printer session is closed or was already used."));
    m_used = true;
    // Keep the channel alive across the await even if the session goes away meanwhile.
    const std::shared_ptr<PrinterHostChannel> host = m_host;
    auto print = host->printUsbEscPos(m_deviceId, std::move(bytes), m_timeoutMs);
    co_await std::move(print);
}

QCoro::Task<> UsbPrinterPrintSession::close()
{
    // There is no connection to release, as the host takes the whole stream in one call; closing
    // only bars a later write.
    m_closed = true;
    co_return;
}

// Service -------------------------------------------------------------------------------------

IOPrinterPrintService::IOPrinterPrintService(std::shared_ptr<PrinterHostChannel> host)
    : m_host(std::move(host))
{
}

QString IOPrinterPrintService::bluetoothUnsupportedMessage()
{
    return QStringLiteral("Bluetooth ESC/POS printing is only enabled on Android POS.");
}

QCoro::Task<std::unique_ptr<PrinterPrintSession>> IOPrinterPrintService::openEscPosTcp(
    QString host, int port, int timeoutMs)
{
    auto open = SocketPrinterPrintSession::open(std::move(host), port, timeoutMs);
    co_return co_await std::move(open);
}

QCoro::Task<> IOPrinterPrintService::printEscPosTcp(
    QByteArray bytes, QString host, int port, int timeoutMs)
{
    auto open = SocketPrinterPrintSession::open(std::move(host), port, timeoutMs);
    auto session = co_await std::move(open);
    // A failed open has already thrown above, so writeOnce() gets a connected session and owns it
    // to the end.
    auto print = writeOnce(std::move(session), std::move(bytes));
    co_await std::move(print);
}

QCoro::Task<std::unique_ptr<PrinterPrintSession>> IOPrinterPrintService::openEscPosUsb(
    QString deviceId, int timeoutMs)
{
    // A local copy keeps the channel alive if the service is destroyed while the listing is
    // awaited.
    const std::shared_ptr<PrinterHostChannel> host = m_host;
    const QString wanted = deviceId.trimmed();
    auto listing = host->systemPrinters();
    const QVariant answer = co_await std::move(listing);
    // hostPrinterEntries() keeps entries without an id, so a blank id must be stopped here or it
    // could match one of them.
    if (!wanted.isEmpty()) {
        for (const SystemPrinterEndpoint &printer : hostPrinterEntries(answer)) {
            if (printer.id != wanted)
                continue;
            if (printer.isAvailable)
                co_return std::make_unique<UsbPrinterPrintSession>(host, wanted, timeoutMs);
            // The first entry with the id decides; if it is unavailable, a later duplicate is not
            // tried.
            break;
        }
    }
    throw PrinterHostChannelException(QStringLiteral("USB_PRINTER_UNAVAILABLE"),
        wanted.isEmpty()
            ? QStringLiteral("The configured USB printer is missing.")
            : QStringLiteral("USB printer %1 is not currently available.").arg(wanted));
}

QCoro::Task<> IOPrinterPrintService::printEscPosUsb(
    QByteArray bytes, QString deviceId, int timeoutMs)
{
    // Goes through the listing first, so an unknown or unavailable printer fails before any byte
    // is handed over.
    auto open = openEscPosUsb(std::move(deviceId), timeoutMs);
    auto session = co_await std::move(open);
    auto print = writeOnce(std::move(session), std::move(bytes));
    co_await std::move(print);
}

QCoro::Task<std::unique_ptr<PrinterPrintSession>> IOPrinterPrintService::openEscPosBluetooth(
    QString, int)
{
    throw PrinterUnsupportedException(bluetoothUnsupportedMessage());
    // Makes this function a coroutine, so the exception is stored in the task and surfaces where
    // the caller awaits it, as with the other transports.
    co_return std::unique_ptr<PrinterPrintSession>();
}

QCoro::Task<> IOPrinterPrintService::printEscPosBluetooth(QString, QByteArray, int)
{
    throw PrinterUnsupportedException(bluetoothUnsupportedMessage());
    co_return;
}

} // namespace quorvale
