#pragma once

#include "features/update/domain/pos_update_models.h"

#include <QString>

namespace quorvale {

// The texts every update surface shows, in English, Spanish or Chinese by the language code.
QString posUpdatePhaseText(const QString &langCode, const PosUpdateState &state);
// Empty for `none`.
QString posUpdateFailureText(const QString &langCode, POSUpdateFailureCode code);

} // namespace quorvale
