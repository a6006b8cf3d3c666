#pragma once

#include <QCoro/QCoroTask>
#include <QTest>

#include <exception>
#include <optional>

namespace quorvale::test {

// Runs a task to completion on the event loop of a test and gives its result; exceptions pass
// through to the test.
template <class T>
T await(QCoro::Task<T> task, int timeoutMs = 20000)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    runner();
    (void)QTest::qWaitFor([&] { return done; }, timeoutMs);
    if (!done)
        throw std::runtime_error("task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<> task, int timeoutMs = 20000)
{
    std::exception_ptr error;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    runner();
    (void)QTest::qWaitFor([&] { return done; }, timeoutMs);
    if (!done)
        throw std::runtime_error("task did not finish in time");
    if (error)
        std::rethrow_exception(error);
}

} // namespace quorvale::test
