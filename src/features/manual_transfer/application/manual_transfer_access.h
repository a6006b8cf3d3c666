#pragma once

#include <QStringList>

namespace quorvale {

struct ShiftState;

// Whether the signed-in staff member may confirm or reject transfers: the right to take payments
// and an open shift. It also decides whether opening a waiting proof marks it as under review.
bool manualTransferMayResolve(const QStringList &permissions, const ShiftState &shift);

} // namespace quorvale
