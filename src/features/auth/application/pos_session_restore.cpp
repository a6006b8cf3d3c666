// The start-up restore: the saved binding, its validation, the staff session and the printer
// configuration.
#include "features/auth/application/pos_session_controller.h"

#include "features/auth/data/pos_session_storage.h"
#include "shared/data/api/pos_api_exception.h"

#include <QPointer>

namespace quorvale {

namespace {

// Picks the terminal to restore: the list entry whose id equals the stored one, otherwise the
// first entry; only an empty list gives nothing. With saved terminals 7 and 9, a stored id of 9
// gives 9, while a stored id of 12, or none at all, gives 7.
std::optional<PosRestaurantAccess> preferredSavedRestaurant(
    const QList<PosRestaurantAccess> &list, std::optional<qint64> storedTerminalId)
{
    if (list.isEmpty())
        return std::nullopt;
    if (storedTerminalId) {
        for (const PosRestaurantAccess &access : list) {
            if (access.terminalId == *storedTerminalId)
                return access;
        }
    }
    return list.first();
}

// The service no longer knows this terminal or its token: every binding goes.
bool isTerminalCredentialInvalid(const PosApiException &error)
{
    const int status = error.statusCode();
    return error.isTerminalUnavailable() || status == 401 || status == 403 || status == 404;
}

} // namespace

QCoro::Task<> PosSessionController::restore()
{
    QPointer<PosSessionController> self(this);
    // A local copy, so that the store calls between two checkpoints do not go through `this`,
    // which may be destroyed during any await.
    auto storage = m_storage;
    const Ticket ticket { m_generation };
    // A checkpoint: the restore gives way once the controller is gone or the phase has moved.
    auto gaveWay
        = [&] { return !self || !isCurrent(ticket) || m_state.phase != PosSessionPhase::loading; };

    QString baseUrl = m_services.defaultBaseUrl;
    // These stand outside the try block because the catch handler at the end builds its state from
    // whatever they had received before the failure.
    PosSessionStorage::LoginPreference login;
    std::optional<PosRestaurantAccess> preferred;
    // Every outcome carries the base address and the sign-in form's preferences.
    auto withPreferences = [&](PosSessionState state) {
        state.baseUrl = baseUrl;
        state.savedLoginId = login.loginId;
        state.savedPassword = login.password;
        state.rememberPassword = login.remember;
        return state;
    };
    try {
        baseUrl = co_await storage->restoreBaseUrl(m_services.defaultBaseUrl);
        login = co_await storage->loadLoginPreference();
        QList<PosRestaurantAccess> saved = co_await storage->loadSavedRestaurants();
        const PosSessionStorage::StoredBinding stored = co_await storage->loadBinding();
        // The choice below picks from the list alone, so a complete binding is put into it first.
        // A binding without a token is not merged, but its terminal id still steers the choice.
        if (stored.terminalId && !stored.access.terminalToken.isEmpty()) {
            saved = PosSessionStorage::upsertSavedRestaurant(saved, stored.access);
            co_await storage->saveSavedRestaurants(saved);
        }
        if (gaveWay())
            co_return;

        PosSessionState next = withPreferences(m_state);
        preferred = preferredSavedRestaurant(saved, stored.terminalId);
        if (!preferred) {
            next.phase = PosSessionPhase::unpaired;
            next.savedRestaurants = saved;
            setState(std::move(next));
            co_return;
        }

        PosRestaurantAccess access = *preferred;
        QString message;
        bool rejected = false;
        // This inner try handles service errors only; a store failure of another type goes on to
        // the outer handler. When validation fails, `access` still holds the saved copy, and
        // unless the credentials were rejected the restore continues with it.
        try {
            // Copied out of the member so that the function object lives through the await even if
            // the controller does not.
            const TerminalBootstrapValidator validate = m_services.validateTerminal;
            access = co_await validate(*preferred, baseUrl);
            if (gaveWay())
                co_return;
            noteServiceOutcome(baseUrl);
            saved = PosSessionStorage::upsertSavedRestaurant(saved, access);
            co_await storage->persistSelectedRestaurant(baseUrl, access);
            co_await storage->saveSavedRestaurants(saved);
        } catch (const PosApiException &error) {
            if (gaveWay())
                co_return;
            noteServiceOutcome(baseUrl, &error);
            // Only recorded here, because C++ does not allow co_await inside a catch handler; the
            // clearing follows after it.
            rejected = isTerminalCredentialInvalid(error);
            message = text(PosLoginText::terminalVerificationUnavailable);
        }
        if (rejected) {
            co_await clearTerminalActivation(saved);
            if (gaveWay())
                co_return;
            // Starts from a blank state rather than m_state, so that no binding or staff data
            // survives; only the address and the form preferences are put back.
            PosSessionState cleared = withPreferences(PosSessionState {});
            cleared.phase = PosSessionPhase::unpaired;
            cleared.error = text(PosLoginText::savedCredentialsInvalid);
            setState(std::move(cleared));
            co_return;
        }

        if (gaveWay())
            co_return;
        m_terminalToken = access.terminalToken;
        const auto staff = co_await storage->loadStaffSession();
        if (gaveWay())
            co_return;
        // The printer sync comes before the final state is published. Its own failures are
        // swallowed in syncPrinterConfigurationForAccess, so they do not cost the staff their
        // session.
        if (staff) {
            m_staffSessionToken = staff->staffSessionToken;
            co_await syncPrinterConfigurationForAccess(
                access, baseUrl, m_terminalToken, m_staffSessionToken);
            if (gaveWay())
                co_return;
        }

        // Built from m_state as it is after the awaits, not from the earlier `next`. A stored
        // staff session gives `authenticated` even when the service could not be reached;
        // `message` then carries the notice, and is empty after a successful validation.
        next = withPreferences(withBinding(m_state, access));
        next.phase = staff ? PosSessionPhase::authenticated : PosSessionPhase::locked;
        next.staffName = staff ? staff->staffName : QString();
        next.staffNo = staff ? staff->staffNo : QString();
        next.permissions = staff ? staff->permissions : QStringList();
        next.savedRestaurants = saved;
        next.error = message;
        setState(std::move(next));
    } catch (...) {
        // The stores failed. The restore never stays in `loading`: a binding found so far is
        // kept for this run, otherwise the terminal comes up unpaired.
        if (gaveWay())
            co_return;
        PosSessionState next = withPreferences(m_state);
        next.phase = PosSessionPhase::unpaired;
        // The staff token is dropped even if it had already been loaded, since the phase here is
        // `locked` and staff have to sign in again.
        if (preferred) {
            m_terminalToken = preferred->terminalToken;
            m_staffSessionToken.clear();
            next = withBinding(next, *preferred);
            next.phase = PosSessionPhase::locked;
            next.error = text(PosLoginText::terminalVerificationUnavailable);
        }
        setState(std::move(next));
    }
}

QCoro::Task<> PosSessionController::clearTerminalActivation(QList<PosRestaurantAccess> loaded)
{
    auto storage = m_storage;
    // Both members are cleared before the first await; from there on only locals are used, so the
    // clearing can finish without the controller.
    m_terminalToken.clear();
    m_staffSessionToken.clear();
    co_await storage->clearStaffSession();
    // Credentials are filed by terminal id, so they are deleted from the list handed in, before
    // the stored list that names those ids is emptied.
    for (const PosRestaurantAccess &access : loaded)
        co_await storage->deleteCredential(
            PosSessionStorage::secureRestaurantTokenKey(access.terminalId));
    co_await storage->saveSavedRestaurants({});
    co_await storage->removeBinding();
}

QCoro::Task<> PosSessionController::syncPrinterConfigurationForAccess(
    PosRestaurantAccess access, QString baseUrl, QString terminalToken, QString staffSessionToken)
{
    // Without positive ids and both tokens no request is made, and the caller is not told.
    if (access.restaurantId <= 0 || access.terminalId <= 0 || terminalToken.isEmpty()
        || staffSessionToken.isEmpty())
        co_return;
    const PosPrinterConfigurationSync sync = m_services.syncPrinterConfiguration;
    PosPrinterConfigurationSyncRequest request { baseUrl, access.terminalId,
        std::move(terminalToken), std::move(staffSessionToken), access.restaurantId };
    try {
        co_await sync(std::move(request));
    } catch (...) {
        // The shell works with the printer settings it has; the next sign-in tries again.
    }
}

} // namespace quorvale
