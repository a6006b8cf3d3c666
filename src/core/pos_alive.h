#pragma once

#include <QPointer>

#include <functional>
#include <utility>

namespace quorvale {

// How a coroutine of a QObject asks, after a wait, whether it may go on: through a QPointer to
// its owner taken before the wait, never through `this`. The owner may have been destroyed
// meanwhile, and any member call on it then, even one that reads nothing, is undefined.
// `still` (a member function or field of the owner, or a callable taking it) is asked only of a
// live owner:
//     QPointer<Page> self(this);
//     co_await ...;
//     if (!posStillAlive(self, &Page::m_shown))
//         co_return;
template <class T, class Still>
bool posStillAlive(const QPointer<T> &owner, Still &&still)
{
    const T *const alive = owner.data();
    return alive && static_cast<bool>(std::invoke(std::forward<Still>(still), *alive));
}

} // namespace quorvale
