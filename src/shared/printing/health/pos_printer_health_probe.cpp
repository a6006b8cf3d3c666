/*
 * Checks one printer by looking it up in the host's list (USB) or by opening and closing a session
 * (the other types). Each step runs as a detached coroutine racing a timer; whichever comes first
 * settles a shared BoundedStep and wakes the waiting check. A step that loses the race runs on and
 * keeps its RunningMark, and the marks, counted per profile id, make later checks of that printer
 * fail early until it ends.
 */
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

// Counts a step of a printer's probe as running until it has ended, whether or not anybody
// still waits for it.
class RunningMark
{
public:
    RunningMark(std::shared_ptr<QHash<QString, int>> running, QString printer)
        : m_running(std::move(running)), m_printer(std::move(printer))
    {
        ++(*m_running)[m_printer];
    }
    ~RunningMark()
    {
        // The key is removed at zero because check() asks only whether it exists. A count rather
        // than a flag lets two steps of one printer overlap: when the first ends, 2 becomes 1 and
        // the printer stays marked.
        if (--(*m_running)[m_printer] <= 0)
            m_running->remove(m_printer);
    }
    // A copy would count down twice for a single count up.
    RunningMark(const RunningMark &) = delete;
    RunningMark &operator=(const RunningMark &) = delete;

private:
    std::shared_ptr<QHash<QString, int>> m_running;
    QString m_printer;
};

// The outcome of a step that may still finish after its caller stopped waiting: what it
// leaves behind (an open session) is released with this state.
template <class T>
struct BoundedStep {
    std::optional<T> value;
    std::exception_ptr error;
    bool settled = false;
    bool timedOut = false;
    QPromise<void> finished;

    // The first caller decides the outcome and the later one is ignored, so the promise finishes
    // once. With a limit of 2500 ms and an answer after 3000 ms, the timer settles the step as
    // timed out and the late answer changes nothing for the waiter.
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
QCoro::Task<> runStep(std::shared_ptr<BoundedStep<T>> step, QCoro::Task<T> task,
                      std::shared_ptr<RunningMark> mark)
{
    try {
        step->value.emplace(co_await std::move(task));
    } catch (...) {
        // The error is stored instead of thrown, so the lines below run on failure too: the waiter
        // is woken and the mark released.
        step->error = std::current_exception();
    }
    step->settle(false);
    // The mark goes when the host call has really ended, not when the waiter gave up.
    mark.reset();
}

// The variant for tasks without a result: std::optional cannot hold void, so a bool stands in for
// the value.
QCoro::Task<> runVoidStep(std::shared_ptr<BoundedStep<bool>> step, QCoro::Task<> task,
                          std::shared_ptr<RunningMark> mark)
{
    try {
        co_await std::move(task);
        step->value = true;
    } catch (...) {
        step->error = std::current_exception();
    }
    step->settle(false);
    mark.reset();
}

template <class T>
QCoro::Task<> awaitStep(std::shared_ptr<BoundedStep<T>> step, std::chrono::milliseconds limit)
{
    // The timer is not cancelled when the task wins; its lambda shares ownership of the step, and
    // the late settle does nothing.
    QTimer::singleShot(limit, [step] { step->settle(true); });
    QFuture<void> done = step->finished.future();
    co_await done;
    // Tested before the error, because a task that fails just after the time-out may already have
    // stored one; the waiter then still reports the time-out.
    if (step->timedOut)
        throw std::runtime_error(DefaultPOSPrinterHealthProbe::timeoutMessage().toStdString());
    if (step->error)
        std::rethrow_exception(step->error);
}

template <class T>
QCoro::Task<T> within(QCoro::Task<T> task, std::chrono::milliseconds limit,
                      std::shared_ptr<RunningMark> mark)
{
    auto step = std::make_shared<BoundedStep<T>>();
    // The promise must be started before the step is spawned: QCoro tasks run eagerly, so a task
    // that is already done settles the step, and finishes the promise, inside posSpawn.
    step->finished.start();
    posSpawn(runStep<T>(step, std::move(task), std::move(mark)));
    auto wait = awaitStep<T>(step, limit);
    co_await std::move(wait);
    // The value is present here, since awaitStep throws after a time-out or an error.
    co_return std::move(*step->value);
}

QCoro::Task<> within(QCoro::Task<> task, std::chrono::milliseconds limit,
                     std::shared_ptr<RunningMark> mark)
{
    auto step = std::make_shared<BoundedStep<bool>>();
    step->finished.start();
    posSpawn(runVoidStep(step, std::move(task), std::move(mark)));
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

QString DefaultPOSPrinterHealthProbe::timeoutMessage()
{
    return QStringLiteral("Printer did not answer in time.");
}

QCoro::Task<> DefaultPOSPrinterHealthProbe::check(NetworkESCPOSPrinterProfile profile)
{
    // The services outlive this call even when the probe does not.
    auto printService = m_printService;
    auto discovery = m_discoveryService;
    auto running = m_running;
    const auto stepTimeout = m_stepTimeout;
    if (!discovery->isConnectionTypeSupported(profile.connectionType))
        throw std::runtime_error(unsupportedMessage().toStdString());
    const bool usb = profile.connectionType == POSPrinterConnectionType::usb;
    // Has to come before this check's first markStep(), or its own mark would make it fail.
    if (running->contains(profile.id)) {
        // The last probe of this printer still waits for the host: it has not answered in time.
        throw std::runtime_error((usb ? usbUnavailableMessage() : timeoutMessage()).toStdString());
    }
    // Only the steps hold a mark: this call may end, or be dropped, while they still run.
    auto markStep = [running, id = profile.id] {
        return std::make_shared<RunningMark>(running, id);
    };

    if (usb) {
        auto listing = within(discovery->systemPrinters(), stepTimeout, markStep());
        QList<SystemPrinterEndpoint> printers;
        try {
            printers = co_await std::move(listing);
        } catch (...) {
            // A listing that fails or times out counts as an empty list, so staff read that the
            // USB printer is unavailable, not that it did not answer.
            printers.clear();
        }
        const QString deviceId = profile.usbDeviceId.trimmed();
        for (const auto &printer : printers) {
            if (printer.id == deviceId && printer.isAvailable)
                co_return;
        }
        throw std::runtime_error(usbUnavailableMessage().toStdString());
    }

    // The transport gets the same limit, but within() also bounds the wait from outside, so the
    // check ends on time even if the transport does not. Opening and closing are bounded
    // separately: 2500 ms each makes up to about 5 seconds.
    const int timeoutMs = int(stepTimeout.count());
    auto opening = profile.connectionType == POSPrinterConnectionType::bluetooth
        ? printService->openEscPosBluetooth(profile.bluetoothAddress, timeoutMs)
        : printService->openEscPosTcp(profile.host, profile.port, timeoutMs);
    auto bounded = within(std::move(opening), stepTimeout, markStep());
    std::unique_ptr<PrinterPrintSession> session = co_await std::move(bounded);
    // The session stays alive until its close has finished, also when the wait gives up.
    auto closing = within(closeSession(std::shared_ptr<PrinterPrintSession>(std::move(session))),
                          stepTimeout, markStep());
    // Closing is part of the check: a printer that accepts the connection but whose close fails or
    // times out is reported as failed.
    co_await std::move(closing);
}

} // namespace quorvale
