/*
 * Compares a client by identity with the session's present one; a null client never counts as
 * current.
 */
#include "shared/local_queue/application/pos_print_session_guard.h"

#include "features/auth/application/pos_session_controller.h"

namespace quorvale {

bool posIsCurrentSessionClient(Scope &scope, const std::shared_ptr<PosApiClient> &client)
{
    return client && scope.read(posApiClientProvider) == client;
}

} // namespace quorvale
