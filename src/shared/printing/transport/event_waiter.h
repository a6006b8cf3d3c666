#pragma once

#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>

namespace quorvale {

// Lets a coroutine wait until something it watches changes, or a time-out passes. Wake-ups come
// from the event loop, never from inside the signal that caused them, and a wake-up that
// arrives after the waiter went away does nothing; so a signal may fire any number of times
// between two waits. (QCoro's signal awaiter resumes stale waits in that case.)
class EventWaiter
{
public:
    EventWaiter();
    ~EventWaiter();
    EventWaiter(const EventWaiter &) = delete;
    EventWaiter &operator=(const EventWaiter &) = delete;

    // The context object for connections that call notify(); they end with the waiter.
    QObject *context() { return &m_timer; }
    // Something changed: wakes the current wait, or makes the next one return at once.
    void notify();

    class Awaiter
    {
    public:
        Awaiter(EventWaiter *owner, std::chrono::milliseconds timeout)
            : m_owner(owner)
            , m_timeout(timeout)
        {
        }
        bool await_ready() const noexcept { return m_owner->m_state->pending; }
        void await_suspend(std::coroutine_handle<> waiter);
        // True when woken by a change, false when the time ran out.
        bool await_resume() noexcept;

    private:
        EventWaiter *m_owner;
        std::chrono::milliseconds m_timeout;
    };
    Awaiter wait(std::chrono::milliseconds timeout) { return Awaiter(this, timeout); }

private:
    struct State {
        std::coroutine_handle<> waiter;
        bool pending = false;
        bool posted = false;
    };
    void post();

    std::shared_ptr<State> m_state;
    QTimer m_timer;
};

} // namespace quorvale
