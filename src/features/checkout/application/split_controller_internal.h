#pragma once

// Small steps the split controller's source files share; not for use outside them.

#include "features/checkout/application/split_controller.h"

#include <QList>

namespace quorvale::splitsteps {

// The position of the first share still to collect, -1 when all are paid.
inline int firstUnpaidShare(const QList<SplitPayerShare> &shares)
{
    for (qsizetype i = 0; i < shares.size(); ++i) {
        if (!shares[i].paid)
            return static_cast<int>(i);
    }
    return -1;
}

inline void appendDistinct(QList<qint64> &ids, qint64 id)
{
    if (id >= 1 && !ids.contains(id))
        ids.append(id);
}

} // namespace quorvale::splitsteps
