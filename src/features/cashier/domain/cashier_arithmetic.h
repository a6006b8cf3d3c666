#pragma once

#include <QtGlobal>

#include <cmath>
#include <limits>

// Money on the ticket is whole minor units. The service's numbers are checked on the way in, but
// products and sums of them must still never overflow: they saturate instead.
namespace quorvale::cashier {

// The nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3); saturates at the
// 64-bit range, NaN gives 0.
inline qint64 roundHalfAwayFromZero(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value);
    if (rounded >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (rounded <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(rounded);
}

inline qint64 addSaturating(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (!__builtin_add_overflow(a, b, &out))
        return out;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

inline qint64 subSaturating(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (!__builtin_sub_overflow(a, b, &out))
        return out;
    return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

inline qint64 mulSaturating(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (!__builtin_mul_overflow(a, b, &out))
        return out;
    return (a < 0) != (b < 0) ? std::numeric_limits<qint64>::min()
                              : std::numeric_limits<qint64>::max();
}

} // namespace quorvale::cashier
