/*
 * Reads the id and number out of the raw shift record and builds changed copies of the state,
 * leaving the original untouched.
 */
#include "features/shifts/domain/shift_state.h"

#include "core/json_readers.h"

namespace quorvale {

const ShiftState ShiftState::idle {};

bool mayMoveCash(const QStringList &permissions)
{
    return permissions.contains(QStringLiteral("cash_drawer.update"), Qt::CaseSensitive);
}

ShiftState ShiftState::copyWith(
    QString newError, std::optional<bool> newBusy, std::optional<bool> newLoading) const
{
    ShiftState next = *this;
    // The error is replaced on each call, so a caller that only flips a flag must pass the current
    // message to keep it.
    next.error = std::move(newError);
    if (newBusy)
        next.busy = *newBusy;
    if (newLoading)
        next.loading = *newLoading;
    return next;
}

qint64 ShiftState::shiftId() const
{
    if (!shift)
        return 0;
    return json::numberIntValue(shift->value(QLatin1String("id"))).value_or(0);
}

QString ShiftState::shiftNo() const
{
    if (!shift)
        return {};
    return json::text(shift->value(QLatin1String("shift_no")));
}

} // namespace quorvale
