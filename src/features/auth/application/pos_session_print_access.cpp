#include "features/auth/application/pos_session_controller.h"
#include "shared/printing/queue/pos_print_session.h"

namespace quorvale {

namespace {

class PosSessionPrintAccess final : public POSPrintSession
{
public:
    explicit PosSessionPrintAccess(Scope &scope) : m_scope(scope) {}

    std::shared_ptr<PosApiClient> currentClient() const override
    {
        return m_scope.read(posApiClientProvider);
    }

private:
    Scope &m_scope;
};

} // namespace

const Provider<POSPrintSession> posPrintSessionProvider{
    {"posPrintSessionProvider"}, [](Scope &scope) -> std::unique_ptr<POSPrintSession> {
        // Read while being made, so that a new client makes the print session, and all print
        // work built on it, anew.
        (void)scope.read(posApiClientProvider);
        return std::make_unique<PosSessionPrintAccess>(scope);
    }};

} // namespace quorvale
