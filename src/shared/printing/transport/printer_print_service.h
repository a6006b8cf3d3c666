#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace quorvale {

// A one-shot, write-only connection to one printer: one write, then close. A second write, or
// a write after close, fails with PrinterStateException and sends nothing. Close is safe to
// call more than once.
class PrinterPrintSession
{
public:
    virtual ~PrinterPrintSession() = default;
    virtual QCoro::Task<> write(QByteArray bytes) = 0;
    virtual QCoro::Task<> close() = 0;
};

// Carries finished ESC/POS bytes to a printer, per connection type. Time-outs in milliseconds.
// The one-shot prints open, write and close; the close also runs after a failed write, whose
// error is the one passed on.
class PrinterPrintService
{
public:
    virtual ~PrinterPrintService() = default;

    virtual QCoro::Task<std::unique_ptr<PrinterPrintSession>> openEscPosTcp(
        QString host, int port, int timeoutMs)
        = 0;
    virtual QCoro::Task<> printEscPosTcp(QByteArray bytes, QString host, int port, int timeoutMs)
        = 0;
    virtual QCoro::Task<std::unique_ptr<PrinterPrintSession>> openEscPosUsb(
        QString deviceId, int timeoutMs)
        = 0;
    virtual QCoro::Task<> printEscPosUsb(QByteArray bytes, QString deviceId, int timeoutMs) = 0;
    virtual QCoro::Task<std::unique_ptr<PrinterPrintSession>> openEscPosBluetooth(
        QString address, int timeoutMs)
        = 0;
    virtual QCoro::Task<> printEscPosBluetooth(QString address, QByteArray bytes, int timeoutMs)
        = 0;
};

} // namespace quorvale
