#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>

namespace quorvale {

// Starts a task that nobody awaits. Nothing escapes into the event loop: an exception goes to
// `onError` when one is given and is dropped otherwise.
void posSpawn(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError = {});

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

} // namespace quorvale
