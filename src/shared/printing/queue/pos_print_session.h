#pragma once

#include "core/scope.h"

#include <memory>

namespace quorvale {

class PosApiClient;

// The signed-in session as print work needs it: the REST client that is current now. The
// feature that owns the session implements it; print code never names that feature.
class POSPrintSession
{
public:
    virtual ~POSPrintSession() = default;
    // The client of the signed-in session, or none while nobody is signed in.
    virtual std::shared_ptr<PosApiClient> currentClient() const = 0;
};

// Made again whenever the session's client is replaced, so that whatever reads it while being
// made is reset with it. Defined by the feature that owns the session.
extern const Provider<POSPrintSession> posPrintSessionProvider;

// Whether `client` is still the REST client of the signed-in session. Print work started with a
// client checks this before it claims or starts a job, so that nothing is claimed or printed
// with the client of a session that has since ended or changed.
bool posIsCurrentSessionClient(Scope &scope, const std::shared_ptr<PosApiClient> &client);

} // namespace quorvale
