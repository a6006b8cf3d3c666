#pragma once

#include "shared/printing/transport/printer_host_channel.h"
#include "shared/printing/transport/printer_print_service.h"

#include <memory>

class QTcpSocket;

namespace quorvale {

// A raw TCP connection to a network printer (port 9100 as a rule).
class SocketPrinterPrintSession final : public PrinterPrintSession
{
public:
    static constexpr int defaultConnectTimeoutMs = 3500;

    // Connects within the time-out (the default when it is 0 or less); a failure, time-out
    // included, is a PrinterSocketException.
    static QCoro::Task<std::unique_ptr<SocketPrinterPrintSession>> open(
        QString host, int port, int timeoutMs);
    ~SocketPrinterPrintSession() override;

    // Hands every byte to the system within the time-out used to connect; a slower flush is
    // a PrinterTimeoutException and the session must still be closed.
    QCoro::Task<> write(QByteArray bytes) override;
    QCoro::Task<> close() override;

    int timeoutMs() const { return m_timeoutMs; }

private:
    SocketPrinterPrintSession(
        std::unique_ptr<QTcpSocket> socket, QString host, int port, int timeoutMs);

    std::unique_ptr<QTcpSocket> m_socket;
    QString m_host;
    int m_port = 0;
    int m_timeoutMs = 0;
    bool m_closed = false;
    bool m_used = false;
};

// A printer attached to this machine, printed to through the host channel.
class UsbPrinterPrintSession final : public PrinterPrintSession
{
public:
    UsbPrinterPrintSession(
        std::shared_ptr<PrinterHostChannel> host, QString deviceId, int timeoutMs);

    QCoro::Task<> write(QByteArray bytes) override;
    QCoro::Task<> close() override;

    const QString &deviceId() const { return m_deviceId; }

private:
    std::shared_ptr<PrinterHostChannel> m_host;
    QString m_deviceId;
    int m_timeoutMs = 0;
    bool m_closed = false;
    bool m_used = false;
};

// The transports of this platform: TCP, host-attached printers through the host channel, and
// no Bluetooth.
class IOPrinterPrintService final : public PrinterPrintService
{
public:
    explicit IOPrinterPrintService(
        std::shared_ptr<PrinterHostChannel> host = platformPrinterHostChannel());

    QCoro::Task<std::unique_ptr<PrinterPrintSession>> openEscPosTcp(
        QString host, int port, int timeoutMs) override;
    QCoro::Task<> printEscPosTcp(QByteArray bytes, QString host, int port, int timeoutMs) override;
    QCoro::Task<std::unique_ptr<PrinterPrintSession>> openEscPosUsb(
        QString deviceId, int timeoutMs) override;
    QCoro::Task<> printEscPosUsb(QByteArray bytes, QString deviceId, int timeoutMs) override;
    QCoro::Task<std::unique_ptr<PrinterPrintSession>> openEscPosBluetooth(
        QString address, int timeoutMs) override;
    QCoro::Task<> printEscPosBluetooth(QString address, QByteArray bytes, int timeoutMs) override;

    static QString bluetoothUnsupportedMessage();

private:
    std::shared_ptr<PrinterHostChannel> m_host;
};

} // namespace quorvale
