#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <memory>

namespace quorvale {

// The host side that drives printers attached to this machine. Answers use plain values:
// lists, maps, texts, integers, flags and byte arrays. Failures of the host are thrown as
// PrinterHostChannelException with a code and a message.
class PrinterHostChannel
{
public:
    virtual ~PrinterHostChannel() = default;

    // "systemPrinters": one map per printer the host knows, with "id", "name",
    // "connectionType" ("usb" for a host-attached printer), "isDefault", "isAvailable" and
    // "status". A null value means the host gave no answer.
    virtual QCoro::Task<QVariant> systemPrinters() = 0;

    // "printUsbEscPos": sends one complete ESC/POS stream; the host applies the time-out.
    virtual QCoro::Task<> printUsbEscPos(QString deviceId, QByteArray bytes, int timeoutMs) = 0;
};

// The host channel of this machine (its printing system), shared by everyone.
std::shared_ptr<PrinterHostChannel> platformPrinterHostChannel();

} // namespace quorvale
