/*
 * Runs and paces coroutines on the event loop: detached tasks, timed waits and a first-come,
 * first-served mutex. posSpawn wraps a task in guarded, which counts it from start to end and
 * stops its exceptions. The mutex keeps its state in a shared block with plain, unsynchronised
 * fields, so the coroutines sharing one must run on the same thread.
 */
#include "core/pos_async.h"
#include "core/pos_spawned_tasks.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QPromise>
#include <QTimer>

#include <atomic>
#include <cmath>

namespace quorvale {

namespace {
std::atomic<int> spawnedInFlight { 0 };
std::atomic<int> spawnedLowWater { 0 };

QCoro::Task<> guarded(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError)
{
    // Counts through a constructor and destructor, so the task is counted off on each way out, and
    // only after onError has returned.
    struct InFlight {
        InFlight() { ++spawnedInFlight; }
        ~InFlight()
        {
            const int now = --spawnedInFlight;
            int low = spawnedLowWater.load();
            // Lowers the mark only if this count is smaller. When another thread changes the mark
            // first, the failed exchange reloads `low` and the comparison runs again.
            while (now < low && !spawnedLowWater.compare_exchange_weak(low, now)) { }
        }
    } inFlight;
    try {
        co_await std::move(task);
    } catch (...) {
        if (onError) {
            try {
                onError(std::current_exception());
            } catch (...) {
                // A failing error handler must not take the process down either.
            }
        }
    }
}
} // namespace

int posSpawnedTasksInFlight()
{
    return spawnedInFlight.load();
}

int posSpawnedTasksLowWater()
{
    return spawnedLowWater.load();
}

void posRestartSpawnedTasksLowWater()
{
    spawnedLowWater.store(spawnedInFlight.load());
}

void posSpawn(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError)
{
    // The returned task is dropped on purpose: a QCoro coroutine starts at once and keeps running
    // without its Task object.
    guarded(std::move(task), std::move(onError));
}

std::chrono::milliseconds PosDelay::scaled(std::chrono::milliseconds duration) const
{
    if (m_scale == 1.0)
        return duration;
    // Rounds to the nearest millisecond, halves away from zero: 5 ms at scale 0.5 is 2.5 and
    // becomes 3.
    return std::chrono::milliseconds(
        static_cast<qint64>(std::llround(static_cast<double>(duration.count()) * m_scale)));
}

QCoro::Task<> posSleep(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

QCoro::Task<> PosDelay::sleep(std::chrono::milliseconds duration) const
{
    co_await posSleep(scaled(duration));
}

PosAsyncMutex::PosAsyncMutex() : m_state(std::make_shared<State>()) {}

PosAsyncMutex::~PosAsyncMutex() = default;

QCoro::Task<PosAsyncMutex::Lock> PosAsyncMutex::lock()
{
    // A copy of its own keeps the state alive if the mutex is destroyed while this coroutine
    // waits.
    std::shared_ptr<State> state = m_state;
    if (!state->held) {
        state->held = true;
        co_return Lock(std::move(state));
    }
    auto turn = std::make_shared<QPromise<void>>();
    turn->start();
    state->waiting.push_back(turn);
    // The one who lets go hands the mutex over, still held, to the first in line.
    co_await turn->future();
    co_return Lock(std::move(state));
}

PosAsyncMutex::Lock &PosAsyncMutex::Lock::operator=(Lock &&other) noexcept
{
    if (this != &other) {
        // Lets go of the lock held so far before taking the other; the self-check keeps an
        // assignment to itself from releasing it.
        release();
        m_state = std::move(other.m_state);
    }
    return *this;
}

PosAsyncMutex::Lock::~Lock()
{
    release();
}

void PosAsyncMutex::Lock::release()
{
    // Emptying m_state first makes a second release, or the destructor of a moved-from lock, do
    // nothing.
    std::shared_ptr<State> state = std::move(m_state);
    if (!state)
        return;
    if (state->waiting.empty()) {
        state->held = false;
        return;
    }
    // `held` stays true during the handover, so a newcomer that calls lock before the next waiter
    // resumes joins the queue instead of overtaking it.
    std::shared_ptr<QPromise<void>> next = std::move(state->waiting.front());
    state->waiting.pop_front();
    next->finish();
}

} // namespace quorvale
