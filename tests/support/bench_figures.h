#pragma once

// Figures of a benchmark's samples.

#include <QList>

#include <algorithm>

namespace quorvale::test {

// The sample at `share` of the way up (0.5: the median); 0 without samples.
inline double percentile(QList<double> values, double share)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(qMin(values.size() - 1, qsizetype(values.size() * share)));
}

inline double median(QList<double> values)
{
    return percentile(std::move(values), 0.5);
}

} // namespace quorvale::test
