#pragma once

#include "shared/printing/transport/printer_host_channel.h"
#include "shared/printing/transport/printer_transport_errors.h"

#include <QHash>
#include <QVariantMap>

namespace quorvale {

// The host channel on Linux: the printers are the print queues of the CUPS scheduler, and a
// host-attached printer gets its bytes as a raw job (no filters). CUPS calls block, so they run
// on a worker thread; the UI side only waits, each wait bounded.
class CupsPrinterHostChannel final : public PrinterHostChannel
{
public:
    // The scheduler as CUPS names it (a host name or a socket path); empty means the one the
    // machine is configured for.
    explicit CupsPrinterHostChannel(QString server = {});

    QCoro::Task<QVariant> systemPrinters() override;
    QCoro::Task<> printUsbEscPos(QString deviceId, QByteArray bytes, int timeoutMs) override;

    // One print queue as the scheduler describes it.
    struct Destination {
        QString name;
        bool isDefault = false;
        QHash<QByteArray, QByteArray> options;
    };
    // The channel's map for a queue: "usb" for queues whose device is attached to the machine
    // (usb, parallel or serial), "network" for network devices.
    static QVariantMap printerMap(const Destination &destination);

    enum class Step { listPrinters, print };
    // The channel's error for a failed CUPS call (an IPP status and CUPS's own words).
    static PrinterHostChannelException failure(Step step, int ippStatus, const QString &detail);

    static constexpr int listTimeoutMs = 5000;

private:
    QByteArray m_server;
};

} // namespace quorvale
