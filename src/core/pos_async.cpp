#include "core/pos_async.h"

#include <QCoro/QCoroTimer>

#include <cmath>

namespace quorvale {

namespace {
QCoro::Task<> guarded(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError)
{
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

void posSpawn(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError)
{
    guarded(std::move(task), std::move(onError));
}

std::chrono::milliseconds PosDelay::scaled(std::chrono::milliseconds duration) const
{
    if (m_scale == 1.0)
        return duration;
    return std::chrono::milliseconds(
        static_cast<qint64>(std::llround(static_cast<double>(duration.count()) * m_scale)));
}

QCoro::Task<> PosDelay::sleep(std::chrono::milliseconds duration) const
{
    co_await QCoro::sleepFor(scaled(duration));
}

} // namespace quorvale
