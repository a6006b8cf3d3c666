#pragma once

#include <QString>

namespace quorvale {

// "pos-" + scope + "-" + 16 secure random bytes in unpadded base64url (22 characters).
QString createPosIdempotencyKey(const QString &scope);

} // namespace quorvale
