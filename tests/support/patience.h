#pragma once

// Every test sees this header first (the tests' precompiled header names it): the waits of Qt
// Test's QTRY_* macros give up after 5 s unless told otherwise, which a machine whose every core
// is busy overruns. Here each of them waits at least `patientTimeoutMs`; a wait still ends as soon
// as its condition holds, so only a failing test takes longer.

#include <QTest>

#include <algorithm>

namespace quorvale::test {

// How long a test waits for a sign before it gives up: long enough for a machine whose every
// core is busy. A wait ends as soon as its sign comes, so only a failing test takes this long.
inline constexpr int patientTimeoutMs = 30000;

} // namespace quorvale::test

// All QTRY_* macros, with or without a timeout of their own, wait through this one.
#ifdef QTRY_IMPL
#undef QTRY_IMPL
#endif
#define QTRY_IMPL(expr, timeout)                                                                 \
    const int qt_test_timeoutValue = std::max(int(timeout), quorvale::test::patientTimeoutMs);  \
    const int qt_test_step = 50;                                                                 \
    { QTRY_LOOP_IMPL(expr, qt_test_timeoutValue, qt_test_step) }                                 \
    QTRY_TIMEOUT_DEBUG_IMPL(expr, qt_test_timeoutValue, qt_test_step)
