// Staff sign-in, the choice among several restaurants, and switching to a saved restaurant.
#include "features/auth/application/pos_session_controller.h"

#include "core/json_readers.h"
#include "features/auth/application/pos_app_version.h"
#include "features/auth/data/pos_session_storage.h"
#include "shared/data/api/pos_api_exception.h"

#include <QPointer>
#include <QRegularExpression>

namespace quorvale {

namespace {

// Expects trimmed text, because `$` also matches before a final line feed. "012345" passes;
// "12345" and digits from other scripts do not.
bool isSixAsciiDigits(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{6}$"));
    return pattern.match(text).hasMatch();
}

PosApiException incompleteAnswer()
{
    return PosApiException(0, QStringLiteral("LOGIN_INVALID_RESPONSE"),
        QStringLiteral("The sign-in answer was incomplete."));
}

// An object member that may be absent or null; any other type makes the answer unusable.
QJsonObject objectMember(const QJsonObject &object, const char *key)
{
    // Gives an empty object for a missing member, so callers can read fields from the result
    // without a test of their own.
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isObject())
        throw incompleteAnswer();
    return value.toObject();
}

// An empty string counts as missing, so a blank display name falls back just as an absent one
// does.
QString textOr(const QJsonValue &value, const QString &fallback)
{
    return value.isString() && !value.toString().isEmpty() ? value.toString() : fallback;
}

struct StaffAnswer {
    QString staffSessionToken;
    QString staffName;
    QString staffNo;
    QJsonObject terminal;
    QStringList permissions;
    std::optional<QDateTime> expiresAt;
};

// Turns the sign-in answer into checked values. Only the session token is required; names fall
// back to the login id. A member of the wrong type throws a PosApiException with status 0, which
// login() handles like an error from the service.
StaffAnswer readStaffAnswer(const QJsonObject &answer, const QString &loginId)
{
    StaffAnswer out;
    const QJsonValue token = answer.value(QLatin1String("staff_session_token"));
    out.staffSessionToken = token.isString() ? token.toString() : QString();
    if (out.staffSessionToken.isEmpty())
        throw incompleteAnswer();
    const QJsonObject staff = objectMember(answer, "staff");
    out.staffName = textOr(staff.value(QLatin1String("display_name")), loginId);
    out.staffNo = textOr(staff.value(QLatin1String("staff_no")), loginId);
    out.terminal = objectMember(answer, "terminal");
    const QJsonValue permissions = answer.value(QLatin1String("permissions"));
    if (!permissions.isUndefined() && !permissions.isNull() && !permissions.isArray())
        throw incompleteAnswer();
    // An undefined or null value converts to an empty array, so missing permissions leave the list
    // empty. Elements that yield no text are skipped.
    for (const QJsonValue &element : permissions.toArray()) {
        const QString permission = json::text(element);
        if (!permission.isEmpty())
            out.permissions.append(permission);
    }
    // The expiry is optional: a value that is not a string leaves it unset and does not fail the
    // sign-in.
    const QJsonValue expires = answer.value(QLatin1String("expires_at"));
    if (expires.isString())
        out.expiresAt = posParseUtcInstant(expires.toString());
    return out;
}

// Only a request that cannot have reached the service is tried a second time.
QCoro::Task<QJsonObject> authenticateWithOneRetry(PosStaffAuthenticator authenticate,
    std::shared_ptr<const PosDelay> delay, std::chrono::milliseconds retryDelay,
    PosStaffAuthenticationRequest request, bool &afterRetry)
{
    // The handler can only set a flag, since co_await is not allowed inside it; the wait and the
    // second attempt come after it.
    bool retry = false;
    try {
        // Passes a copy, because the second attempt still needs the request; that one may move it.
        co_return co_await authenticate(request);
    } catch (const PosApiException &error) {
        if (error.transportFailure() != PosTransportFailure::connectionNotEstablished)
            throw;
        retry = true;
    }
    Q_ASSERT(retry);
    co_await delay->sleep(retryDelay);
    // Set before the second attempt, so that login() sees it even when that attempt throws, and
    // can choose its message accordingly. The reference points into login()'s frame, which is
    // suspended here and stays alive.
    afterRetry = true;
    co_return co_await authenticate(std::move(request));
}

} // namespace

QCoro::Task<> PosSessionController::login(
    QString langCode, QString loginId, PosLoginMethod method, QString secret, bool rememberPassword)
{
    // Set before the checks below, so that their messages already use the chosen language. The
    // checks all return before beginRequest(), so refused input starts no request.
    setMessageLanguage(langCode);
    loginId = loginId.trimmed();
    const QString trimmedSecret = secret.trimmed();
    if (m_state.terminalId <= 0 || m_terminalToken.isEmpty()) {
        setError(PosLoginText::selectStore);
        co_return;
    }
    const bool pin = method == PosLoginMethod::pin;
    if (pin && (loginId.isEmpty() || !isSixAsciiDigits(trimmedSecret))) {
        setError(PosLoginText::pinRequired);
        co_return;
    }
    // The trimmed text serves only to refuse a password made of blanks; the password itself is
    // sent and remembered untrimmed.
    if (!pin && (loginId.isEmpty() || trimmedSecret.isEmpty())) {
        setError(PosLoginText::passwordRequired);
        co_return;
    }

    const Ticket ticket = beginRequest();
    QPointer<PosSessionController> self(this);
    auto storage = m_storage;
    auto stale = [&] { return !self || !isCurrent(ticket); };

    // A PIN is not remembered, even when the caller asks for it: `remember` is then false and the
    // text to store is empty.
    const bool remember = !pin && rememberPassword;
    const QString passwordToRemember = remember ? secret : QString();
    // A copy from the moment of the request, so that the address reported to noteServiceOutcome()
    // and the binding used as fallback are those the request was made with.
    const PosSessionState record = m_state;
    // Typed as " 123456 ", a PIN goes out as "123456", while a password " ab " keeps its spaces.
    PosStaffAuthenticationRequest request { record.baseUrl, record.terminalId, m_terminalToken,
        method, loginId, pin ? trimmedSecret : secret, currentPOSAppVersion() };
    bool afterRetry = false;
    try {
        // Stored before any request, so the form keeps it whatever the answer.
        co_await storage->persistLoginPreference(loginId, passwordToRemember, remember);
        if (stale())
            co_return;
        const QJsonObject answer = co_await authenticateWithOneRetry(m_services.authenticateStaff,
            m_services.delay, m_services.loginRetryDelay, std::move(request), afterRetry);
        if (stale())
            co_return;
        noteServiceOutcome(record.baseUrl);
        const StaffAnswer staff = readStaffAnswer(answer, loginId);
        const QList<PosRestaurantAccess> accesses = parsePOSRestaurantAccesses(
            answer, staff.terminal, staff.permissions, m_terminalToken, staff.staffSessionToken);

        // With several restaurants nothing of the staff session is stored yet. The token and
        // expiry wait in members, the rest in the state, until selectLoginRestaurant() builds its
        // CompletedLogin from them.
        if (accesses.size() >= 2) {
            m_staffSessionToken = staff.staffSessionToken;
            m_pendingExpiry = staff.expiresAt;
            PosSessionState next = m_state;
            next.phase = PosSessionPhase::selectingRestaurant;
            next.staffName = staff.staffName;
            next.staffNo = staff.staffNo;
            next.permissions = staff.permissions;
            next.pendingRestaurants = accesses;
            next.savedLoginId = loginId;
            next.savedPassword = passwordToRemember;
            next.rememberPassword = remember;
            next.busy = false;
            setState(std::move(next));
            co_return;
        }

        PosRestaurantAccess access;
        // One access is taken as it is. With none, the current binding is overlaid with the
        // answer's terminal object and given the tokens and permissions of this sign-in, so an
        // answer without a restaurant list still completes.
        if (accesses.size() == 1) {
            access = accesses.first();
        } else {
            access = withTerminalObject(bindingOf(record), staff.terminal);
            access.terminalToken = m_terminalToken;
            access.staffSessionToken = staff.staffSessionToken;
            access.permissions = staff.permissions;
        }
        CompletedLogin completed { access, staff.permissions, remember, loginId, passwordToRemember,
            staff.staffName, staff.staffNo, staff.expiresAt };
        co_await completeLogin(ticket, std::move(completed));
    } catch (const PosApiException &error) {
        if (stale())
            co_return;
        noteServiceOutcome(record.baseUrl, &error);
        PosSessionState next = m_state;
        next.busy = false;
        // Only the busy flag and the error change; phase and binding stay, so the staff can try
        // again from the same form.
        next.errorField.clear();
        next.error = text(posStaffLoginErrorKind(error, method, afterRetry), error.code());
        setState(std::move(next));
    } catch (const std::exception &) {
        // Reached by exceptions other than PosApiException, which the handler before this one
        // takes; a failing store is one example.
        if (!stale())
            failWithStorageError(PosLoginText::loginFailed);
    }
}

// Common end of a direct sign-in and of a restaurant choice. It fetches the printers, stores the
// result, and only then changes tokens and state, so a failure or a newer request leaves the shown
// session as it was. Store errors are passed on to the caller, which reports them.
QCoro::Task<> PosSessionController::completeLogin(Ticket ticket, CompletedLogin login)
{
    QPointer<PosSessionController> self(this);
    auto storage = m_storage;
    auto stale = [&] { return !self || !isCurrent(ticket); };
    const PosSessionState record = m_state;
    const PosRestaurantAccess &given = login.access;
    // Held aside: stored and used only when this sign-in is still current at its end.
    const QString terminalToken
        = given.terminalToken.isEmpty() ? m_terminalToken : given.terminalToken;
    // After a restaurant choice the access may carry no staff token of its own; the one login()
    // put into the member is used then.
    const QString staffSessionToken
        = given.staffSessionToken.isEmpty() ? m_staffSessionToken : given.staffSessionToken;

    // Fills gaps from the current binding. "UTC" is treated as a time zone not given: with "UTC"
    // in the access and "Asia/Tokyo" in the record, "Asia/Tokyo" is kept.
    PosRestaurantAccess kept = given;
    if (kept.terminalId == 0)
        kept.terminalId = record.terminalId;
    if (kept.terminalName.isEmpty())
        kept.terminalName = record.terminalName;
    if (kept.timezone == QLatin1String("UTC"))
        kept.timezone = record.timezone;
    kept.terminalToken = terminalToken;
    // The staff token is taken out before the copy enters the saved list; it is stored through
    // persistStaffSession() instead.
    kept.staffSessionToken.clear();
    kept.permissions = login.permissions;

    const QList<PosRestaurantAccess> saved
        = PosSessionStorage::upsertSavedRestaurant(record.savedRestaurants, kept);
    // Done before taking the storage turn, so that a slow network does not hold up others waiting
    // to write.
    co_await syncPrinterConfigurationForAccess(
        kept, record.baseUrl, terminalToken, staffSessionToken);
    if (stale())
        co_return;

    // Held until this coroutine ends, so the three writes and a possible storeShownSession() are
    // not interleaved with another holder's. Waiting for the turn may take time, hence the second
    // check right after it.
    const PosAsyncMutex::Lock turn = co_await m_storageTurns.lock();
    if (stale())
        co_return;
    co_await storage->persistSelectedRestaurant(record.baseUrl, kept);
    co_await storage->persistStaffSession(
        login.expiresAt, login.permissions, login.staffName, login.staffNo, staffSessionToken);
    co_await storage->saveSavedRestaurants(saved);
    // A newer request may have begun during the writes, leaving the stores with a sign-in that is
    // no longer current. storeShownSession() then runs under the same turn; with the controller
    // gone it cannot be called.
    if (stale()) {
        if (self)
            co_await storeShownSession();
        co_return;
    }

    // No await lies between the last check and setState(), so the tokens and the state change
    // together.
    m_terminalToken = terminalToken;
    m_staffSessionToken = staffSessionToken;
    m_pendingExpiry.reset();
    PosSessionState next = withBinding(m_state, kept);
    next.phase = PosSessionPhase::authenticated;
    next.staffName = login.staffName;
    next.staffNo = login.staffNo;
    next.permissions = login.permissions;
    next.pendingRestaurants.clear();
    next.savedRestaurants = saved;
    next.savedLoginId = login.loginId;
    next.savedPassword = login.passwordToRemember;
    next.rememberPassword = login.remember;
    next.busy = false;
    next.error.clear();
    setState(std::move(next));
}

QCoro::Task<> PosSessionController::selectLoginRestaurant(PosRestaurantAccess access)
{
    // Outside the selection phase there is no pending sign-in to complete, so a late choice is
    // ignored.
    if (m_state.phase != PosSessionPhase::selectingRestaurant)
        co_return;
    // Busy until the chosen restaurant is stored and its printers fetched.
    const Ticket ticket = beginRequest();
    QPointer<PosSessionController> self(this);
    const PosSessionState &record = m_state;
    // Copies the pending values before the first await, since the state may change afterwards. An
    // access without permissions of its own gets those of the sign-in.
    CompletedLogin login { access,
        access.permissions.isEmpty() ? record.permissions : access.permissions,
        record.rememberPassword, record.savedLoginId, record.savedPassword, record.staffName,
        record.staffNo, m_pendingExpiry };
    try {
        co_await completeLogin(ticket, std::move(login));
    } catch (const std::exception &) {
        if (self && isCurrent(ticket))
            failWithStorageError(PosLoginText::loginFailed);
    }
}

// Switches the binding without asking the service: the saved token is taken as it is, and the
// terminal comes up locked, so staff have to sign in again.
QCoro::Task<> PosSessionController::selectSavedRestaurant(PosRestaurantAccess access)
{
    if (access.terminalId <= 0 || access.terminalToken.isEmpty()) {
        setError(PosLoginText::restaurantCredentialsMissing);
        co_return;
    }
    const Ticket ticket = beginSessionChange();
    QPointer<PosSessionController> self(this);
    auto storage = m_storage;
    auto stale = [&] { return !self || !isCurrent(ticket); };
    try {
        // The turn belongs to this try block and is released at its end, before the new state is
        // published.
        const PosAsyncMutex::Lock turn = co_await m_storageTurns.lock();
        if (stale())
            co_return;
        co_await storage->persistSelectedRestaurant(m_state.baseUrl, access);
        // A staff session stored with another binding must never come back with this one.
        co_await storage->clearStaffSession();
        // As in completeLogin(), a switch overtaken during its writes has the shown session stored
        // again instead of taking effect.
        if (stale()) {
            if (self)
                co_await storeShownSession();
            co_return;
        }
    } catch (const std::exception &) {
        if (!stale())
            failWithStorageError(PosLoginText::loginFailed);
        co_return;
    }
    // Reached only after both writes succeeded and the ticket was still current; a failed store
    // leaves the previous tokens and binding in use.
    m_terminalToken = access.terminalToken;
    m_staffSessionToken.clear();
    m_pendingExpiry.reset();
    PosSessionState next = withBinding(m_state, access);
    next.phase = PosSessionPhase::locked;
    next.staffName.clear();
    next.staffNo.clear();
    next.permissions.clear();
    next.busy = false;
    next.error.clear();
    next.errorField.clear();
    setState(std::move(next));
}

} // namespace quorvale
