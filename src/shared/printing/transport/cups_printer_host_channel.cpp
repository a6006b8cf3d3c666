/*
 * Lists this machine's CUPS queues and sends raw ESC/POS bytes to one of them. The CUPS calls
 * block, so they run in a pool worker that opens its own connection, closes it and reports through
 * a CupsOutcome. The calling coroutine waits with a deadline beyond the CUPS time-out, then
 * returns the answer or throws, mostly with an exception that failure chooses from the IPP status.
 * Workers capture copies instead of the channel, since one that misses the deadline keeps running.
 */
#include "shared/printing/transport/cups_printer_host_channel.h"

#include "shared/printing/transport/cups_client_library.h"
#include "shared/printing/transport/event_waiter.h"

#include <QFutureWatcher>
#include <QUrl>
#include <QVariantList>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

namespace quorvale {

namespace {

// What a worker hands back; exceptions do not cross the thread.
struct CupsOutcome {
    QVariant answer;
    bool failed = false;
    bool unreachable = false; // no connection to the scheduler at all
    int ippStatus = 0;
    QString detail;
};

// How long the UI side waits beyond the scheduler's own time-out before giving up on a worker.
constexpr int workerGraceMs = 5000;

http_t *connectScheduler(const CupsClientLibrary &cups, const QByteArray &server, int connectMs)
{
    // An empty server name means the one CUPS is configured to use; port and encryption come from
    // CUPS in either case. The caller must close the connection, which is null on failure.
    const QByteArray host = server.isEmpty() ? QByteArray(cups.server()) : server;
    return cups.connect(host.constData(), cups.ippPort(), nullptr, AF_UNSPEC, cups.encryption(),
        1, connectMs, nullptr);
}

CupsOutcome unreachable(const QString &detail = {})
{
    CupsOutcome outcome;
    outcome.failed = true;
    outcome.unreachable = true;
    // This status makes failure report CUPS_UNAVAILABLE for listing and printing alike.
    outcome.ippStatus = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    outcome.detail = detail;
    return outcome;
}

CupsOutcome lastError(const CupsClientLibrary &cups)
{
    CupsOutcome outcome;
    outcome.failed = true;
    // CUPS keeps the last error per thread and later calls can overwrite it, so this must run on
    // the worker, before any cancel or close.
    outcome.ippStatus = cups.lastError();
    outcome.detail = QString::fromUtf8(cups.lastErrorString()).trimmed();
    return outcome;
}

// Runs `step` with the CUPS client library; a machine without it has no scheduler to reach.
template <class Step> CupsOutcome withCups(Step step)
{
    // Runs in the worker, so loading the library on first use does not hold up the UI thread.
    const CupsClientLibrary *cups = CupsClientLibrary::get();
    if (!cups)
        return unreachable(QStringLiteral("the CUPS client library is not installed"));
    return step(*cups);
}

CupsOutcome listDestinations(const CupsClientLibrary &cups, const QByteArray &server)
{
    http_t *http = connectScheduler(cups, server, 3000);
    if (!http)
        return unreachable();
    cups.setTimeout(http, CupsPrinterHostChannel::listTimeoutMs / 1000.0, nullptr, nullptr);
    cups_dest_t *dests = nullptr;
    const int count = cups.getDests(http, &dests);
    CupsOutcome outcome;
    // A scheduler without queues answers "not found"; that is an empty list.
    if (count == 0 && cups.lastError() > IPP_STATUS_OK_EVENTS_COMPLETE
        && cups.lastError() != IPP_STATUS_ERROR_NOT_FOUND) {
        outcome = lastError(cups);
    } else {
        QVariantList printers;
        for (int i = 0; i < count; ++i) {
            const cups_dest_t &dest = dests[i];
            if (dest.instance)
                continue; // an instance is a set of options on a queue listed anyway
            CupsPrinterHostChannel::Destination destination;
            destination.name = QString::fromUtf8(dest.name);
            destination.isDefault = dest.is_default != 0;
            for (int o = 0; o < dest.num_options; ++o)
                destination.options.insert(dest.options[o].name, dest.options[o].value);
            printers.append(CupsPrinterHostChannel::printerMap(destination));
        }
        outcome.answer = printers;
    }
    // The names and options read above belong to this array, so it is freed only after they were
    // converted.
    cups.freeDests(count, dests);
    cups.close(http);
    return outcome;
}

CupsOutcome printRaw(const CupsClientLibrary &cups, const QByteArray &server,
    const QByteArray &name, const QByteArray &bytes, int timeoutMs)
{
    // Connecting gets at most 5 seconds: a time-out of 8000 ms gives 5000, one of 3000 ms stays
    // 3000.
    http_t *http = connectScheduler(cups, server, std::min(timeoutMs, 5000));
    if (!http)
        return unreachable();
    cups.setTimeout(http, timeoutMs / 1000.0, nullptr, nullptr);
    CupsOutcome outcome;
    // Job, document, data and finish follow in this order on one connection. A job id of 0 means
    // none was created, so there is nothing to cancel. The raw format keeps CUPS filters off the
    // ESC/POS bytes, and the final 1 of startDocument marks the job's last document.
    const int job = cups.createJob(http, name.constData(), "Quorvale POS", 0, nullptr);
    if (job == 0) {
        outcome = lastError(cups);
    } else if (cups.startDocument(http, name.constData(), job, "escpos", CUPS_FORMAT_RAW, 1)
        != HTTP_STATUS_CONTINUE) {
        // Taken before the cancel, whose own result would replace the error.
        outcome = lastError(cups);
        cups.cancelJob(http, name.constData(), job, 0);
    } else {
        const bool written
            = cups.writeRequestData(http, bytes.constData(), size_t(bytes.size()))
            == HTTP_STATUS_CONTINUE;
        // Called even after a failed write, because it ends the request and collects the
        // scheduler's answer.
        const ipp_status_t finished = cups.finishDocument(http, name.constData());
        if (!written || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
            outcome = lastError(cups);
            // Cancelled so that a cut-off receipt does not stay in the queue and print.
            cups.cancelJob(http, name.constData(), job, 0);
        }
    }
    cups.close(http);
    return outcome;
}

// Waits for a worker without blocking; none when it did not finish in time. A worker that
// hangs is left to finish on its own; it touches nothing but its own copies.
QCoro::Task<std::optional<CupsOutcome>> awaitWorker(QFuture<CupsOutcome> future, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Declared before the watcher and so destroyed after it, which keeps the reference in the
    // lambda valid.
    EventWaiter waiter;
    QFutureWatcher<CupsOutcome> watcher;
    QObject::connect(
        &watcher, &QFutureWatcherBase::finished, waiter.context(), [&waiter] { waiter.notify(); });
    // Set only after the connection is made, so that a worker that has already finished is still
    // signalled.
    watcher.setFuture(future);
    while (!future.isFinished()) {
        // Rounded up: with 0.4 ms left it waits 1 ms, where rounding down would give 0 and end
        // early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            co_return std::nullopt;
        co_await waiter.wait(left);
    }
    co_return future.result();
}

// Accepts 1 to 127 UTF-16 units without spaces, ASCII control characters, slashes, backslashes, #
// or ?. "Bar_1" passes, "Front Desk" does not.
bool isQueueName(const QString &name)
{
    if (name.isEmpty() || name.size() > 127)
        return false;
    for (const QChar c : name) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == QLatin1Char('/')
            || c == QLatin1Char('\\') || c == QLatin1Char('#') || c == QLatin1Char('?'))
            return false;
    }
    return true;
}

} // namespace

CupsPrinterHostChannel::CupsPrinterHostChannel(QString server)
    : m_server(server.toUtf8())
{
}

// The id is the queue name, which printUsbEscPos takes back as its device id; the printer-info
// text is only for display.
QVariantMap CupsPrinterHostChannel::printerMap(const Destination &destination)
{
    const auto option = [&](const char *key) {
        return QString::fromUtf8(destination.options.value(key)).trimmed();
    };
    const QString scheme = QUrl(option("device-uri")).scheme().toLower();
    QString connectionType = QStringLiteral("unknown");
    // Serial and parallel ports count as "usb" too. Other schemes, such as ipp or socket, are
    // "network", and a missing URI stays "unknown".
    if (scheme == QLatin1String("usb") || scheme == QLatin1String("parallel")
        || scheme == QLatin1String("serial"))
        connectionType = QStringLiteral("usb");
    else if (!scheme.isEmpty())
        connectionType = QStringLiteral("network");

    const QString state = option("printer-state");
    // Only an explicit "false" counts against the queue, so a missing option, like an unknown
    // state, does not make it unavailable.
    const bool accepting = option("printer-is-accepting-jobs") != QLatin1String("false");
    const bool offline = option("printer-state-reasons").contains(QLatin1String("offline"));
    QString status = QStringLiteral("unknown");
    if (state == QLatin1String("3"))
        status = QStringLiteral("idle");
    else if (state == QLatin1String("4"))
        status = QStringLiteral("processing");
    else if (state == QLatin1String("5"))
        status = QStringLiteral("stopped");

    const QString info = option("printer-info");
    return {
        { QStringLiteral("id"), destination.name },
        { QStringLiteral("name"), info.isEmpty() ? destination.name : info },
        { QStringLiteral("connectionType"), connectionType },
        { QStringLiteral("isDefault"), destination.isDefault },
        { QStringLiteral("isAvailable"), state != QLatin1String("5") && accepting && !offline },
        { QStringLiteral("status"), status },
    };
}

PrinterHostChannelException CupsPrinterHostChannel::failure(
    Step step, int ippStatus, const QString &detail)
{
    const QString suffix = detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail);
    // Statuses that mean the same for both steps come first. The rest depend on the step: not
    // found is SYSTEM_PRINTERS_FAILED when listing but USB_PRINTER_UNAVAILABLE when printing.
    switch (ippStatus) {
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return PrinterHostChannelException(QStringLiteral("CUPS_UNAVAILABLE"),
            QStringLiteral("The printing system (CUPS) is not answering.") + suffix);
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return PrinterHostChannelException(QStringLiteral("CUPS_NOT_ALLOWED"),
            QStringLiteral("The printing system (CUPS) refused this terminal.") + suffix);
    default:
        break;
    }
    if (step == Step::listPrinters) {
        return PrinterHostChannelException(QStringLiteral("SYSTEM_PRINTERS_FAILED"),
            QStringLiteral("The printers of this machine could not be listed.") + suffix);
    }
    switch (ippStatus) {
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED:
        return PrinterHostChannelException(QStringLiteral("USB_PRINTER_UNAVAILABLE"),
            QStringLiteral("The USB printer is not accepting print jobs.") + suffix);
    default:
        return PrinterHostChannelException(
            QStringLiteral("USB_PRINT_FAILED"), QStringLiteral("The USB print failed.") + suffix);
    }
}

QCoro::Task<QVariant> CupsPrinterHostChannel::systemPrinters()
{
    const QByteArray server = m_server;
    auto worker = awaitWorker(QtConcurrent::run([server] {
        return withCups([&](const CupsClientLibrary &cups) { return listDestinations(cups, server); });
    }),
        listTimeoutMs + workerGraceMs);
    const auto outcome = co_await std::move(worker);
    // No outcome means the deadline passed, which is reported like a scheduler that cannot be
    // reached.
    if (!outcome)
        throw failure(Step::listPrinters, IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, {});
    if (outcome->failed)
        throw failure(Step::listPrinters, outcome->ippStatus, outcome->detail);
    co_return outcome->answer;
}

QCoro::Task<> CupsPrinterHostChannel::printUsbEscPos(
    QString deviceId, QByteArray bytes, int timeoutMs)
{
    const QString name = deviceId.trimmed();
    if (!isQueueName(name)) {
        throw PrinterHostChannelException(QStringLiteral("USB_PRINTER_UNAVAILABLE"),
            QStringLiteral("USB printer %1 is not currently available.").arg(name));
    }
    // Zero or a negative value means 8000 ms; the wait for the worker is then 13000 ms.
    const int timeout = timeoutMs > 0 ? timeoutMs : 8000;
    const QByteArray server = m_server;
    const QByteArray queue = name.toUtf8();
    auto worker = awaitWorker(QtConcurrent::run([server, queue, bytes, timeout] {
        return withCups([&](const CupsClientLibrary &cups) {
            return printRaw(cups, server, queue, bytes, timeout);
        });
    }),
        timeout + workerGraceMs);
    const auto outcome = co_await std::move(worker);
    // The worker is not stopped, so the job may still be printed after this exception.
    if (!outcome) {
        throw PrinterHostChannelException(QStringLiteral("USB_PRINT_TIMEOUT"),
            QStringLiteral("The USB printer did not take the job within %1 ms.").arg(timeout));
    }
    // A normal return means that the scheduler accepted the job, not that paper came out.
    if (outcome->failed)
        throw failure(Step::print, outcome->ippStatus, outcome->detail);
}

// One channel for the whole process, made on the first call and shared by its callers.
std::shared_ptr<PrinterHostChannel> platformPrinterHostChannel()
{
    static const std::shared_ptr<PrinterHostChannel> channel
        = std::make_shared<CupsPrinterHostChannel>();
    return channel;
}

} // namespace quorvale
