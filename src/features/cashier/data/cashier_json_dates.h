#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvale {

// An ISO 8601 date-time of the service (fractions of a second allowed) in local time; blank or
// unreadable text gives none.
std::optional<QDateTime> cashierParseDateTime(const std::optional<QString> &text);

} // namespace quorvale
