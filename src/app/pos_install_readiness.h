#pragma once

#include "features/update/application/pos_update_install_guard.h"

namespace quorvale {

class Scope;

// Whether an update may install now: nothing high-risk in flight and no queued work running.
QCoro::Task<POSUpdateInstallReadiness> posInstallReadinessCheck(Scope *scope);

// The program entry's one override of the scope.
void installPosUpdateInstallGuard(Scope &scope);

} // namespace quorvale
