// Binding an unpaired device: a one-time pairing code, or an administrator's account.
#include "features/auth/application/pos_session_controller.h"

#include "core/json_readers.h"
#include "features/auth/application/pos_app_version.h"
#include "features/auth/data/pos_session_storage.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/i18n/pos_locale.h"
#include "shared/idempotency/pos_idempotency_key.h"

#include <QPointer>

namespace quorvale {

namespace {

// A malformed answer is raised as a PosApiException, so it reaches the same handler as a refused
// request and its code ends up in the message, instead of being reported as a storage failure.
// Status 0 says that no HTTP error came with it.
PosApiException invalidAnswer(const char *code)
{
    return PosApiException(0, QString::fromLatin1(code),
        QStringLiteral("The server did not return complete terminal "
                       "credentials."));
}

// A member read as one JSON type: absent or null gives nothing, another type is a malformed
// answer.
QJsonValue typedMember(const QJsonObject &object, const char *key, QJsonValue::Type type)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return QJsonValue(QJsonValue::Undefined);
    if (value.type() != type)
        throw invalidAnswer("PAIR_INVALID_RESPONSE");
    return value;
}

// The pairing answer is read by type; a text that is present is used as it stands.
PosRestaurantAccess readPairingAnswer(const QJsonObject &answer)
{
    PosRestaurantAccess access;
    access.terminalToken = typedMember(answer, "terminal_token", QJsonValue::String).toString();
    // A missing terminal object reads as an empty one, so its id becomes 0 and the check at the
    // end refuses the answer.
    const QJsonObject terminal = typedMember(answer, "terminal", QJsonValue::Object).toObject();
    const QJsonValue id = typedMember(terminal, "id", QJsonValue::Double);
    const QJsonValue restaurantId = typedMember(terminal, "restaurant_id", QJsonValue::Double);
    access.terminalId = id.isUndefined() ? 0 : json::intValue(id).value_or(0);
    access.restaurantId = restaurantId.isUndefined() ? 0 : json::intValue(restaurantId).value_or(0);
    // The shared field table gives the JSON key and the member to fill. Only the terminal's name
    // differs, arriving here as "name". A text that is absent leaves the member at its default.
    for (const auto &field : posAccessTextFields()) {
        const char *key = field.access == &PosRestaurantAccess::terminalName ? "name" : field.key;
        const QJsonValue text = typedMember(terminal, key, QJsonValue::String);
        if (!text.isUndefined())
            access.*field.access = text.toString();
    }
    // Token and a positive terminal id are the minimum for a binding; a missing restaurant id
    // stays 0 and is let through.
    if (access.terminalToken.isEmpty() || access.terminalId <= 0)
        throw invalidAnswer("PAIR_INVALID_RESPONSE");
    return access;
}

// Looser than the pairing reader: it starts from the restaurant and terminal name that were asked
// for and applies the answer's terminal object to them. An absent or null terminal counts as
// empty, but any other non-object is refused, as is an answer without a token or a positive
// terminal id.
PosRestaurantAccess readActivationAnswer(
    const QJsonObject &answer, qint64 restaurantId, const QString &terminalName)
{
    const QJsonValue terminalValue = answer.value(QLatin1String("terminal"));
    if (!terminalValue.isUndefined() && !terminalValue.isNull() && !terminalValue.isObject())
        throw invalidAnswer("ACTIVATION_INVALID_RESPONSE");
    PosRestaurantAccess base;
    base.restaurantId = restaurantId;
    base.terminalName = terminalName;
    PosRestaurantAccess access = withTerminalObject(base, terminalValue.toObject());
    access.terminalToken
        = json::stringValue(answer.value(QLatin1String("terminal_token"))).value_or(QString());
    if (access.terminalToken.isEmpty() || access.terminalId <= 0)
        throw invalidAnswer("ACTIVATION_INVALID_RESPONSE");
    return access;
}

} // namespace

// Trades the one-time code for terminal credentials and hands them to bindNewTerminal. The outcome
// shows in the record: locked on success, otherwise a message with `busy` cleared. An attempt that
// was overtaken ends silently.
QCoro::Task<> PosSessionController::pair(QString langCode, QString pairingCode)
{
    setMessageLanguage(langCode);
    const QString code = pairingCode.trimmed();
    if (code.isEmpty()) {
        // Checked before beginRequest, so a blank code neither cancels a running operation nor
        // sets `busy`.
        setError(PosLoginText::activationCodeRequired, QStringLiteral("activation_code"));
        co_return;
    }
    const Ticket ticket = beginRequest();
    QPointer<PosSessionController> self(this);
    auto stale = [&] { return !self || !isCurrent(ticket); };

    // A local copy that stays usable after the waits. The record takes this address only when the
    // binding succeeds.
    const QString baseUrl = m_services.defaultBaseUrl;
    try {
        const QJsonObject answer = co_await pairPosTerminal(baseUrl, code, currentPOSAppVersion());
        if (stale())
            co_return;
        // Noted before the answer is read: the service did respond, even if the content turns out
        // to be incomplete.
        noteServiceOutcome(baseUrl);
        // The answer is parsed before the binding starts, so a malformed one throws before
        // anything is stored.
        co_await bindNewTerminal(ticket, readPairingAnswer(answer), baseUrl);
    } catch (const PosApiException &error) {
        if (stale())
            co_return;
        noteServiceOutcome(baseUrl, &error);
        failActivation(error, PosActivationMode::code);
    } catch (const std::exception &) {
        if (!stale())
            failWithStorageError(PosLoginText::activationFailed);
    }
}

// Activates with an administrator's account. The answer either carries credentials, which are
// bound as in pairing, or asks for a restaurant, in which case the choices are published and the
// user has to start again with one of them.
QCoro::Task<> PosSessionController::activateWithAccount(
    QString account, QString langCode, QString password, qint64 restaurantId, QString terminalName)
{
    setMessageLanguage(langCode);
    // Only account and terminal name are trimmed; spaces in a password may be part of it.
    account = account.trimmed();
    terminalName = terminalName.trimmed();
    if (account.isEmpty() || password.isEmpty()) {
        // If both are empty, the account is the field that gets marked.
        setError(PosLoginText::managerCredentialsRequired,
            account.isEmpty() ? QStringLiteral("manager_account")
                              : QStringLiteral("manager_password"));
        co_return;
    }
    if (terminalName.isEmpty()) {
        setError(PosLoginText::terminalNameRequired, QStringLiteral("terminal_name"));
        co_return;
    }
    const Ticket ticket = beginRequest();
    QPointer<PosSessionController> self(this);
    auto stale = [&] { return !self || !isCurrent(ticket); };

    const QString baseUrl = m_services.defaultBaseUrl;
    // Copied into this coroutine, so the callable lives through the wait even if the controller
    // and its services are destroyed meanwhile.
    const TerminalAccountActivator activate = m_services.activateWithAccount;
    TerminalAccountActivationRequest request { baseUrl, account, password, restaurantId,
        terminalName, terminalName, currentPOSAppVersion(),
        createPosIdempotencyKey(QStringLiteral("activate-terminal")) };
    try {
        const QJsonObject answer = co_await activate(std::move(request));
        if (stale())
            co_return;
        noteServiceOutcome(baseUrl);
        const auto status = json::stringValue(answer.value(QLatin1String("status")));
        // No credentials have been issued at this point, so neither the stores nor the held tokens
        // are touched.
        if (status == QLatin1String("restaurant_selection_required")) {
            PosSessionState next = m_state;
            next.phase = PosSessionPhase::unpaired;
            next.baseUrl = baseUrl;
            next.pendingRestaurants = parsePOSRestaurantAccesses(answer);
            next.busy = false;
            next.errorField.clear();
            // An empty list would leave the user nothing to choose, so it is shown as an error.
            // Otherwise the error is cleared and text() is not called.
            next.error = next.pendingRestaurants.isEmpty()
                ? text(PosLoginText::restaurantListUnavailable)
                : QString();
            setState(std::move(next));
            co_return;
        }
        co_await bindNewTerminal(
            ticket, readActivationAnswer(answer, restaurantId, terminalName), baseUrl);
    } catch (const PosApiException &error) {
        if (stale())
            co_return;
        noteServiceOutcome(baseUrl, &error);
        failActivation(error, PosActivationMode::account);
    } catch (const std::exception &) {
        if (!stale())
            failWithStorageError(PosLoginText::activationFailed);
    }
}

// Stores the new binding first and shows it last. Write failures are not caught here: they travel
// to pair or activateWithAccount, which turn them into the storage message. The caller must pass
// the ticket of its own request, not a fresh one.
QCoro::Task<> PosSessionController::bindNewTerminal(
    Ticket ticket, PosRestaurantAccess access, QString baseUrl)
{
    QPointer<PosSessionController> self(this);
    auto storage = m_storage;
    auto stale = [&] { return !self || !isCurrent(ticket); };
    // Worked out before the first wait, while the record is still the one this ticket belongs to.
    const QList<PosRestaurantAccess> saved
        = PosSessionStorage::upsertSavedRestaurant(m_state.savedRestaurants, access);
    co_await storage->persistSelectedRestaurant(baseUrl, access);
    if (stale())
        co_return;
    co_await storage->saveSavedRestaurants(saved);
    if (stale())
        co_return;
    // Token and record change with no wait between them, so buildClient cannot combine the new
    // terminal id with the old token.
    m_terminalToken = access.terminalToken;
    PosSessionState next = withBinding(m_state, access);
    // Activation identifies the terminal, not a person, so staff still have to sign in.
    next.phase = PosSessionPhase::locked;
    next.baseUrl = baseUrl;
    next.pendingRestaurants.clear();
    next.savedRestaurants = saved;
    next.busy = false;
    next.error.clear();
    next.errorField.clear();
    setState(std::move(next));
}

// Ends a failed attempt but keeps phase, binding and pending choices, so the user can try again.
// Callers check their ticket first.
void PosSessionController::failActivation(const PosApiException &error, PosActivationMode mode)
{
    PosSessionState next = m_state;
    next.busy = false;
    next.error = text(posActivationErrorKind(error, mode), error.code());
    // A 401 for an account marks the password field. The same status for a pairing code, or
    // another failure such as 500, marks no field.
    next.errorField = mode == PosActivationMode::account && error.statusCode() == 401
        ? QStringLiteral("manager_password")
        : QString();
    setState(std::move(next));
}

} // namespace quorvale
