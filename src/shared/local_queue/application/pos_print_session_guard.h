#pragma once

#include "core/scope.h"

#include <memory>

namespace quorvale {

class PosApiClient;

// Whether `client` is still the REST client of the signed-in session. Print work started with a
// client checks this before it claims or starts a job, so that nothing is claimed or printed
// with the client of a session that has since ended or changed.
bool posIsCurrentSessionClient(Scope &scope, const std::shared_ptr<PosApiClient> &client);

} // namespace quorvale
