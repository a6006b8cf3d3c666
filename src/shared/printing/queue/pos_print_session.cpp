/*
 * Compares clients by pointer, so a null or replaced one is not current.
 */
#include "shared/printing/queue/pos_print_session.h"

namespace quorvale {

bool posIsCurrentSessionClient(Scope &scope, const std::shared_ptr<PosApiClient> &client)
{
    return client && scope.read(posPrintSessionProvider).currentClient() == client;
}

} // namespace quorvale
