#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvale {

// The terminal's view of its cash shift. The service's shift record is held exactly as it came;
// a shift counts as open for the whole terminal exactly when `shift` is set.
struct ShiftState {
    std::optional<QJsonObject> shift;
    bool loading = false; // the current shift is being loaded
    bool busy = false; // an open or close request runs
    QString error; // readable message of the last failed shift request

    // No shift, nothing running, no error: signed out, locked, demo, or just closed.
    static const ShiftState idle;

    // The same shift with a new error (the empty text clears it) and, where given, new flags.
    ShiftState copyWith(QString newError, std::optional<bool> newBusy = std::nullopt,
        std::optional<bool> newLoading = std::nullopt) const;

    // The record's "id" (integer part of a JSON number); 0 without a record or a numeric id.
    qint64 shiftId() const;
    // The record's "shift_no"; empty without a record or a number.
    QString shiftNo() const;

    bool operator==(const ShiftState &) const = default;
};

// Whether a staff member with these permissions may put cash into the drawer or take it out
// during a shift. Every screen that offers the cash in/out dialog asks this one rule; the key is
// compared exactly, letter case included.
bool mayMoveCash(const QStringList &permissions);

} // namespace quorvale
