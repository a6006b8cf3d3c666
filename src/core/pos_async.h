#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <memory>

template <typename T>
class QPromise;

namespace quorvale {

// Starts a task that nobody awaits. Nothing escapes into the event loop: an exception goes to
// `onError` when one is given and is dropped otherwise.
void posSpawn(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError = {});

// Suspends for at least `duration`. A wait the terminal promises (a retry delay, a time the
// service names) must never end early, which a default coarse Qt timer may do by up to 5 %.
QCoro::Task<> posSleep(std::chrono::milliseconds duration);

// The one way controllers wait. Tests hand controllers a PosDelay with a small scale so that
// retry schedules run in milliseconds without changing what is scheduled.
class PosDelay
{
public:
    explicit PosDelay(double scale = 1.0) : m_scale(scale) {}
    virtual ~PosDelay() = default;

    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) const;
    std::chrono::milliseconds scaled(std::chrono::milliseconds duration) const;
    double scale() const { return m_scale; }

private:
    double m_scale;
};

// Lets coroutines take turns at something that must not interleave (a group of writes that
// belong together): one holds it at a time, the others wait in the order they asked.
class PosAsyncMutex
{
    struct State;

public:
    // Held until destroyed (or moved from).
    class Lock
    {
    public:
        Lock() = default;
        Lock(Lock &&other) noexcept = default;
        Lock &operator=(Lock &&other) noexcept;
        ~Lock();

    private:
        friend class PosAsyncMutex;
        explicit Lock(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        void release();
        std::shared_ptr<State> m_state;
    };

    PosAsyncMutex();
    ~PosAsyncMutex();

    // At once when free; otherwise when every earlier holder has let go.
    QCoro::Task<Lock> lock();

private:
    struct State {
        bool held = false;
        std::deque<std::shared_ptr<QPromise<void>>> waiting;
    };
    // Shared with the locks, which may outlive the mutex.
    std::shared_ptr<State> m_state;
};

} // namespace quorvale
