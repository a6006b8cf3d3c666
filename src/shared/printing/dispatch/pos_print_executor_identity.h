#pragma once

#include "core/scope.h"

#include <QString>

namespace quorvale {

// "pos-" and 32 characters of unpadded base64url over 24 random bytes: names this running
// terminal process to the service in every print-job lease call. Never stored, so after a
// restart the terminal is a new executor.
QString posNewPrintExecutorInstanceId();

extern const Provider<QString> posPrintExecutorInstanceIdProvider;

} // namespace quorvale
