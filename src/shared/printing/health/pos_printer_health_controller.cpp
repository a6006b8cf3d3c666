/*
 * Keeps one health entry per printable printer and updates it from probes and from print outcomes.
 * A pass loads the settings, rebuilds the entry list and probes the printers in batches; each
 * outcome is written by copying m_state, changing the copy and handing it to setState, which
 * signals a change. Coroutines here can outlive the controller, so those that use its members
 * after a wait hold a QPointer and return once it is null.
 */
#include "shared/printing/health/pos_printer_health_controller.h"

#include "shared/printing/health/pos_printer_failure_text.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <stdexcept>

namespace quorvale {

namespace {

// Counts down the checks of one batch; the batch is over when the last one has finished.
struct BatchLatch {
    int remaining = 0;
    QPromise<void> done;
};

// Runs one check and counts it off whether it succeeds or throws; a check left uncounted would
// keep runBatch waiting for ever.
QCoro::Task<> countDown(QCoro::Task<> check, std::shared_ptr<BatchLatch> latch)
{
    try {
        co_await std::move(check);
    } catch (...) {
        // A check records its own outcome; nothing else can fail it.
    }
    if (--latch->remaining == 0)
        latch->done.finish();
}

} // namespace

POSPrinterHealthController::POSPrinterHealthController(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    if (!m_services.loadSettings)
        m_services.loadSettings = [] { return NetworkESCPOSPrinterSettings::load(); };
    if (!m_services.delay)
        m_services.delay = std::make_shared<PosDelay>();
    m_periodicTimer.setInterval(periodicInterval);
    // Only timer passes are marked periodic, so the Bluetooth pause in checkProfile does not hold
    // back the first pass or a refresh() called without arguments.
    connect(&m_periodicTimer, &QTimer::timeout, this, [this] { posSpawn(refresh(true)); });
    if (m_services.autoStart) {
        // The zero delay starts the first pass from the event loop, after the constructor has
        // returned.
        QTimer::singleShot(0, this, [this] { posSpawn(refresh()); });
        m_periodicTimer.start();
    }
}

POSPrinterHealthController::~POSPrinterHealthController()
{
    dispose();
}

void POSPrinterHealthController::dispose()
{
    m_periodicTimer.stop();
}

QString POSPrinterHealthController::missingProfileMessage()
{
    return QStringLiteral("Printer configuration is no longer available.");
}

void POSPrinterHealthController::setState(POSPrinterHealthState state)
{
    // An equal state is dropped without a signal. The check outcomes carry a new lastCheckedAt, so
    // even a repeated success normally signals.
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

QDateTime POSPrinterHealthController::now() const
{
    return (m_services.clock ? m_services.clock() : QDateTime::currentDateTimeUtc()).toUTC();
}

QCoro::Task<> POSPrinterHealthController::refresh(bool periodic)
{
    // Passes never overlap: the flag makes the running pass loop once more, and several calls
    // meanwhile still add just one round.
    if (m_running) {
        m_rerun = true;
        co_return;
    }
    m_running = true;
    QPointer<POSPrinterHealthController> self(this);
    std::exception_ptr failure;
    try {
        do {
            m_rerun = false;
            auto loading = m_services.loadSettings();
            const NetworkESCPOSPrinterSettings settings = co_await std::move(loading);
            if (!self)
                co_return;

            QList<NetworkESCPOSPrinterProfile> printable;
            for (const auto &profile : settings.profiles) {
                if (profile.canPrint())
                    printable.append(profile);
            }
            POSPrinterHealthState next = m_state;
            // The list is rebuilt from the loaded profiles, so deleted or no longer printable ones
            // drop out and new ones start as checking. A known id keeps its status and failure
            // count but takes the fresh profile, so an edited address is used without losing the
            // history.
            next.entries.clear();
            for (const auto &profile : printable) {
                POSPrinterHealthEntry entry;
                if (const auto *previous = m_state.entry(profile.id))
                    entry = *previous;
                entry.profile = profile;
                next.entries.append(entry);
            }
            next.loaded = true;
            next.checking = !printable.isEmpty();
            setState(std::move(next));

            // Batches run one after the other, the checks inside a batch side by side. Seven
            // printers give starts 0, 3 and 6 with 3, 3 and 1 checks, as mid() stops at the end of
            // the list.
            for (qsizetype start = 0; start < printable.size(); start += batchSize) {
                auto batch = runBatch(printable.mid(start, batchSize), periodic);
                co_await std::move(batch);
                if (!self)
                    co_return;
            }
            // Starts from m_state again because the checks have written their results there since
            // the pass began.
            POSPrinterHealthState finished = m_state;
            finished.checking = false;
            setState(std::move(finished));
        } while (m_rerun);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared on the failure path too, before rethrowing; left set, it would turn every later
    // refresh into a mere request for another round.
    m_running = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> POSPrinterHealthController::runBatch(QList<NetworkESCPOSPrinterProfile> batch,
                                                   bool periodic)
{
    auto latch = std::make_shared<BatchLatch>();
    // The full count is set before any check starts. QCoro tasks run eagerly, so a skipped check
    // finishes inside the loop, and counting up along the way would end the batch at the first
    // one.
    latch->remaining = int(batch.size());
    latch->done.start();
    QFuture<void> done = latch->done.future();
    for (const auto &profile : batch)
        posSpawn(countDown(checkProfile(profile, periodic), latch));
    co_await done;
}

QCoro::Task<> POSPrinterHealthController::checkProfile(NetworkESCPOSPrinterProfile profile,
                                                       bool periodic)
{
    QPointer<POSPrinterHealthController> self(this);
    // A copy, because setState replaces the list that a pointer from entry() points into. It also
    // keeps the failure count from before this check, which decides below whether to retry.
    std::optional<POSPrinterHealthEntry> entry;
    if (const auto *known = m_state.entry(profile.id))
        entry = *known;
    // A Bluetooth printer is left alone on a timer pass if any outcome was recorded for it within
    // the last 120 seconds: checked 45 seconds ago it is skipped, 130 seconds ago it is probed.
    if (periodic && profile.connectionType == POSPrinterConnectionType::bluetooth && entry
        && entry->lastCheckedAt
        && entry->lastCheckedAt->secsTo(now()) < bluetoothPeriodicPause.count()) {
        co_return;
    }
    // Local copies keep the probe and the delay alive while this coroutine is suspended, even if
    // the controller is destroyed.
    auto probe = m_services.probe;
    auto delay = m_services.delay;
    const auto retryDelay = m_services.retryDelay;

    std::exception_ptr failure;
    try {
        auto first = probe->check(profile);
        co_await std::move(first);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        recordSuccess(profile.id);
        co_return;
    }
    // Only a printer without earlier failures gets a second probe in the same pass. From count 0
    // the first failure gives count 1 and checking, and a second one after the delay gives count 2
    // and unreachable. A printer already at 2 is probed once per pass.
    const bool firstFailure = !entry || entry->failureCount == 0;
    recordFailure(profile.id, posPrinterFailureText(failure), false);
    if (!firstFailure)
        co_return;

    auto pause = delay->sleep(retryDelay);
    co_await std::move(pause);
    if (!self)
        co_return;
    // Still holds the first probe's error; without the reset a successful second probe would be
    // recorded as a failure.
    failure = nullptr;
    try {
        auto second = probe->check(profile);
        co_await std::move(second);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        recordFailure(profile.id, posPrinterFailureText(failure), false);
    else
        recordSuccess(profile.id);
}

void POSPrinterHealthController::recordSuccess(const QString &profileId)
{
    // An outcome for a profile without an entry is dropped, such as a test page printed before the
    // first pass has loaded the settings.
    if (!m_state.entry(profileId))
        return;
    POSPrinterHealthState next = m_state;
    const QDateTime at = now();
    for (auto &entry : next.entries) {
        if (entry.profile.id != profileId)
            continue;
        entry.status = POSPrinterHealthStatus::healthy;
        entry.failureCount = 0;
        entry.reason.clear();
        entry.lastCheckedAt = at;
        entry.lastSuccessAt = at;
        entry.actualPrintFailure = false;
    }
    setState(std::move(next));
}

void POSPrinterHealthController::recordPrintFailure(const QString &profileId,
                                                    const QString &errorText)
{
    recordFailure(profileId, errorText, true);
}

void POSPrinterHealthController::recordFailure(const QString &profileId, const QString &reason,
                                               bool actualPrintFailure)
{
    if (!m_state.entry(profileId))
        return;
    const bool alertBefore = m_state.hasAlert();
    POSPrinterHealthState next = m_state;
    for (auto &entry : next.entries) {
        if (entry.profile.id != profileId)
            continue;
        // A failed print counts as two failures and so makes the printer unreachable at once,
        // while a probe failure adds one. A probe failing after a print failure gives count 3, and
        // the printer stays unreachable.
        const int count = actualPrintFailure ? 2 : entry.failureCount + 1;
        const bool unreachable = actualPrintFailure || count >= 2
            || entry.status == POSPrinterHealthStatus::unreachable;
        entry.status =
            unreachable ? POSPrinterHealthStatus::unreachable : POSPrinterHealthStatus::checking;
        entry.failureCount = count;
        entry.reason = cleanPrinterHealthReason(reason);
        entry.lastCheckedAt = now();
        entry.actualPrintFailure = actualPrintFailure;
    }
    // Counts the change from no unreachable printer to at least one: if A is down and B follows,
    // the number stays; if both recover and A fails again, it rises.
    if (!alertBefore && next.hasAlert())
        ++next.failureEpisode;
    setState(std::move(next));
}

QCoro::Task<QSet<qint64>> POSPrinterHealthController::readyPrinterIds()
{
    QPointer<POSPrinterHealthController> self(this);
    if (!m_state.loaded) {
        auto pass = refresh();
        co_await std::move(pass);
        if (!self)
            co_return QSet<qint64>();
    }
    co_return m_state.readyPrinterIds();
}

QCoro::Task<> POSPrinterHealthController::printTestPage(QString profileId, QString terminalName)
{
    QPointer<POSPrinterHealthController> self(this);
    // Reads the stored settings instead of m_state, so the test uses the profile as it is saved
    // now. A missing or unprintable profile throws before printing and leaves the health state
    // untouched.
    auto loading = m_services.loadSettings();
    const NetworkESCPOSPrinterSettings settings = co_await std::move(loading);
    if (!self)
        co_return;
    const auto profile = settings.profileById(profileId);
    if (!profile || !profile->canPrint())
        throw std::runtime_error(missingProfileMessage().toStdString());
    auto printer = m_services.printTestPage;
    std::exception_ptr failure;
    try {
        auto printing = printer(*profile, terminalName);
        co_await std::move(printing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        if (failure)
            recordPrintFailure(profileId, posPrinterFailureText(failure));
        else
            recordSuccess(profileId);
    }
    // Rethrown even when the controller is gone, so the caller still learns that the page failed.
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace quorvale
