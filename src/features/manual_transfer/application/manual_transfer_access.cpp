/*
 * Answers from its two arguments alone: without a shift value, even a list holding payment.create
 * gives false.
 */
#include "features/manual_transfer/application/manual_transfer_access.h"

#include "features/shifts/domain/shift_state.h"

namespace quorvale {

bool manualTransferMayResolve(const QStringList &permissions, const ShiftState &shift)
{
    return permissions.contains(QStringLiteral("payment.create")) && shift.shift.has_value();
}

} // namespace quorvale
