#pragma once

#include "support/patience.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

namespace quorvale::test {

namespace awaitImpl {
// Runs the event loop until `done` is set by the task or the time runs out.
template <class Runner>
void runUntilDone(Runner &&runner, bool &done, QEventLoop &loop, int timeoutMs)
{
    runner();
    if (done)
        return;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Only a task that hangs meets this limit: a shorter one asked for would give up on a busy
    // machine.
    timeout.start(std::max(timeoutMs, patientTimeoutMs));
    loop.exec();
    if (!done)
        throw std::runtime_error("task did not finish in time");
}
} // namespace awaitImpl

// Runs a task to completion on the event loop of a test and gives its result; exceptions pass
// through to the test.
template <class T>
T await(QCoro::Task<T> task, int timeoutMs = 2 * patientTimeoutMs)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    awaitImpl::runUntilDone(runner, done, loop, timeoutMs);
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<> task, int timeoutMs = 2 * patientTimeoutMs)
{
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    awaitImpl::runUntilDone(runner, done, loop, timeoutMs);
    if (error)
        std::rethrow_exception(error);
}

} // namespace quorvale::test
