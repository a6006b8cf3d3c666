/*
 * Resumes one suspended coroutine from the event loop, after notify() or when a single-shot timer
 * ends. Both paths meet in post(), which queues the resumption. The shared State holds the waiting
 * handle, any unread change and whether a delivery is already queued.
 */
#include "shared/printing/transport/event_waiter.h"

#include <QCoreApplication>

#include <utility>

namespace quorvale {

EventWaiter::EventWaiter()
    : m_state(std::make_shared<State>())
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { post(); });
}

EventWaiter::~EventWaiter() = default;

void EventWaiter::notify()
{
    m_state->pending = true;
    post();
}

void EventWaiter::post()
{
    State &state = *m_state;
    // With nobody suspended nothing is queued: the change stays in pending and lets the next wait
    // through.
    if (!state.waiter || state.posted)
        return;
    state.posted = true;
    // Delivered to the application object, so that the resumed coroutine may destroy this
    // waiter; the weak reference makes a late delivery harmless.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = std::weak_ptr<State>(m_state)] {
            const std::shared_ptr<State> alive = weak.lock();
            if (!alive)
                return;
            alive->posted = false;
            if (const std::coroutine_handle<> waiter = std::exchange(alive->waiter, {}))
                waiter.resume();
        },
        Qt::QueuedConnection);
}

void EventWaiter::Awaiter::await_suspend(std::coroutine_handle<> waiter)
{
    m_owner->m_state->waiter = waiter;
    m_owner->m_timer.start(std::max(m_timeout, std::chrono::milliseconds(0)));
}

bool EventWaiter::Awaiter::await_resume() noexcept
{
    m_owner->m_timer.stop();
    m_owner->m_state->waiter = {};
    // A change that lands after the timer fired but before the delivery still gives true.
    return std::exchange(m_owner->m_state->pending, false);
}

} // namespace quorvale
