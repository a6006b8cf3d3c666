#include "shared/printing/health/pos_printer_health_probe.h"

#include "core/pos_async.h"
#include "shared/printing/discovery/printer_discovery_service.h"
#include "shared/printing/transport/printer_print_service.h"

#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <QCoro/QCoroFuture>

#include <stdexcept>

namespace quorvale {

namespace {

// The outcome of a step that may still finish after its caller stopped waiting: what it
// leaves behind (an open session) is released with this state.
template <class T>
struct BoundedStep {
    std::optional<T> value;
    std::exception_ptr error;
    bool settled = false;
    bool timedOut = false;
    QPromise<void> finished;

    void settle(bool byTimeout)
    {
        if (settled)
            return;
        settled = true;
        timedOut = byTimeout;
        finished.finish();
    }
};

template <class T>
QCoro::Task<> runStep(std::shared_ptr<BoundedStep<T>> step, QCoro::Task<T> task)
{
    try {
        step->value.emplace(co_await std::move(task));
    } catch (...) {
        step->error = std::current_exception();
    }
    step->settle(false);
}

QCoro::Task<> runVoidStep(std::shared_ptr<BoundedStep<bool>> step, QCoro::Task<> task)
{
    try {
        co_await std::move(task);
        step->value = true;
    } catch (...) {
        step->error = std::current_exception();
    }
    step->settle(false);
}

template <class T>
QCoro::Task<> awaitStep(std::shared_ptr<BoundedStep<T>> step, std::chrono::milliseconds limit)
{
    QTimer::singleShot(limit, [step] { step->settle(true); });
    QFuture<void> done = step->finished.future();
    co_await done;
    if (step->timedOut)
        throw std::runtime_error("Printer did not answer in time.");
    if (step->error)
        std::rethrow_exception(step->error);
}

template <class T>
QCoro::Task<T> within(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    auto step = std::make_shared<BoundedStep<T>>();
    step->finished.start();
    posSpawn(runStep<T>(step, std::move(task)));
    auto wait = awaitStep<T>(step, limit);
    co_await std::move(wait);
    co_return std::move(*step->value);
}

QCoro::Task<> within(QCoro::Task<> task, std::chrono::milliseconds limit)
{
    auto step = std::make_shared<BoundedStep<bool>>();
    step->finished.start();
    posSpawn(runVoidStep(step, std::move(task)));
    auto wait = awaitStep<bool>(step, limit);
    co_await std::move(wait);
}

QCoro::Task<> closeSession(std::shared_ptr<PrinterPrintSession> session)
{
    auto closing = session->close();
    co_await std::move(closing);
}

} // namespace

DefaultPOSPrinterHealthProbe::DefaultPOSPrinterHealthProbe(
    std::shared_ptr<PrinterPrintService> printService,
    std::shared_ptr<PrinterDiscoveryService> discoveryService, std::chrono::milliseconds stepTimeout)
    : m_printService(std::move(printService)), m_discoveryService(std::move(discoveryService)),
      m_stepTimeout(stepTimeout)
{
}

QString DefaultPOSPrinterHealthProbe::unsupportedMessage()
{
    return QStringLiteral("Printer connection is not supported.");
}

QString DefaultPOSPrinterHealthProbe::usbUnavailableMessage()
{
    return QStringLiteral("USB printer is disconnected or unavailable.");
}

QCoro::Task<> DefaultPOSPrinterHealthProbe::check(NetworkESCPOSPrinterProfile profile)
{
    // The services outlive this call even when the probe does not.
    auto printService = m_printService;
    auto discovery = m_discoveryService;
    const auto stepTimeout = m_stepTimeout;
    if (!discovery->isConnectionTypeSupported(profile.connectionType))
        throw std::runtime_error(unsupportedMessage().toStdString());

    if (profile.connectionType == POSPrinterConnectionType::usb) {
        auto listing = within(discovery->systemPrinters(), stepTimeout);
        QList<SystemPrinterEndpoint> printers;
        try {
            printers = co_await std::move(listing);
        } catch (...) {
            printers.clear();
        }
        const QString deviceId = profile.usbDeviceId.trimmed();
        for (const auto &printer : printers) {
            if (printer.id == deviceId && printer.isAvailable)
                co_return;
        }
        throw std::runtime_error(usbUnavailableMessage().toStdString());
    }

    const int timeoutMs = int(stepTimeout.count());
    auto opening = profile.connectionType == POSPrinterConnectionType::bluetooth
        ? printService->openEscPosBluetooth(profile.bluetoothAddress, timeoutMs)
        : printService->openEscPosTcp(profile.host, profile.port, timeoutMs);
    auto bounded = within(std::move(opening), stepTimeout);
    std::unique_ptr<PrinterPrintSession> session = co_await std::move(bounded);
    // The session stays alive until its close has finished, also when the wait gives up.
    auto closing = within(closeSession(std::shared_ptr<PrinterPrintSession>(std::move(session))),
                          stepTimeout);
    co_await std::move(closing);
}

} // namespace quorvale
