/*
 * Builds the functions and values that the POS session uses to reach the service, and bundles them
 * into one PosSessionServices. Each request coroutine makes its own client from the address,
 * terminal id and token it is given, so no client is shared between calls. The make functions wrap
 * these coroutines in replaceable function objects, and the providers publish those through a
 * scope. fromScope collects what the providers give, so overrides take effect there, while
 * platformDefaults calls the make functions directly. A bundle from fromScope refers to instances
 * owned by the scope and must not be used after it.
 */
#include "features/auth/application/pos_session_services.h"

#include "core/json_readers.h"
#include "features/auth/application/pos_login_environment.h"
#include "features/auth/data/secure_pos_secret_store.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/preferences/platform_pos_preferences_store.h"
#include "shared/printing/profiles/network_escpos_printer_settings.h"

namespace quorvale {

namespace {

// A pointer to an instance that the scope owns and outlives the user.
template <class T> std::shared_ptr<T> borrowed(T &instance)
{
    // The aliasing constructor with an empty owner gives a pointer that counts no references and
    // deletes nothing. Copies of it do not extend the life of `instance`.
    return std::shared_ptr<T>(std::shared_ptr<void>(), &instance);
}

// Fetches the bootstrap answer with the terminal's own token and no staff token, then lays the
// returned terminal object over the saved access. Request failures are not caught here, so they
// reach the caller, where the restore sorts them by status.
QCoro::Task<PosRestaurantAccess> validateTerminalBootstrap(
    PosRestaurantAccess access, QString baseUrl, PosHttpTimeouts timeouts)
{
    auto client = PosApiClient::forBaseUrl(
        baseUrl, QString::number(access.terminalId), access.terminalToken, {}, timeouts);
    const QJsonObject answer = co_await client->getBootstrap();
    const QJsonValue terminalValue = answer.value(QLatin1String("terminal"));
    // An absent or null `terminal` is accepted and becomes an empty object below; a string, number
    // or array is refused. Status 0 marks an error that does not come from an HTTP status, so the
    // restore does not take it for a 401, 403 or 404.
    if (!terminalValue.isUndefined() && !terminalValue.isNull() && !terminalValue.isObject()) {
        throw PosApiException(0, QStringLiteral("BOOTSTRAP_INVALID_RESPONSE"),
            QStringLiteral("The terminal answer could not be read."));
    }
    const QJsonObject terminal = terminalValue.toObject();

    PosRestaurantAccess validated = withTerminalObject(access, terminal);
    // The token that was just used is kept whatever the answer holds, and staff data is removed
    // because this step concerns the terminal only.
    validated.terminalToken = access.terminalToken;
    validated.staffSessionToken.clear();
    validated.permissions.clear();
    co_return validated;
}

// Unlike the bootstrap request, this one carries the staff token as well. The answer goes to the
// printer settings as received, and errors are left to the caller.
QCoro::Task<> syncPOSPrinterConfiguration(
    PosPrinterConfigurationSyncRequest request, PosHttpTimeouts timeouts)
{
    auto client = PosApiClient::forBaseUrl(request.baseUrl, QString::number(request.terminalId),
        request.terminalToken, request.staffSessionToken, timeouts);
    const QJsonObject answer = co_await client->getPrinters(request.restaurantId);
    co_await NetworkESCPOSPrinterSettings::syncCloudPrinterConfiguration(answer);
}

QCoro::Task<QJsonObject> authenticateStaff(
    PosStaffAuthenticationRequest request, PosHttpTimeouts timeouts)
{
    auto client = PosApiClient::forBaseUrl(
        request.baseUrl, QString::number(request.terminalId), request.terminalToken, {}, timeouts);
    // Named values rather than temporaries in the awaited call: the arguments are copied into
    // the callee's frame.
    const bool pin = request.method == PosLoginMethod::pin;
    // Exactly one of the two texts receives the secret; the other stays empty, so a PIN is not
    // sent as a password or the other way round.
    const QString pinText = pin ? request.secret : QString();
    const QString passwordText = pin ? QString() : request.secret;
    const QString deviceLabel = QStringLiteral("pos-quillon");
    co_return co_await client->login(
        request.loginId, pinText, deviceLabel, request.appVersion, passwordText);
}

} // namespace

TerminalBootstrapValidator makeTerminalBootstrapValidator(PosHttpTimeouts timeouts)
{
    // The lambda is not a coroutine itself. It passes everything by value to one, whose frame then
    // owns the arguments and time-outs, so the function object may go away while the request is
    // still running.
    return [timeouts](PosRestaurantAccess access, QString baseUrl) {
        return validateTerminalBootstrap(std::move(access), std::move(baseUrl), timeouts);
    };
}

PosPrinterConfigurationSync makePosPrinterConfigurationSync(PosHttpTimeouts timeouts)
{
    return [timeouts](PosPrinterConfigurationSyncRequest request) {
        return syncPOSPrinterConfiguration(std::move(request), timeouts);
    };
}

// Takes no time-outs, unlike the other three make functions, so posHttpTimeoutsProvider has no
// influence on account activation through this default.
TerminalAccountActivator makeTerminalAccountActivator()
{
    return [](TerminalAccountActivationRequest r) {
        return activatePosTerminalWithAccount(r.baseUrl, r.email, r.password, r.terminalName,
            r.deviceLabel, r.appVersion, r.restaurantId, r.idempotencyKey);
    };
}

PosStaffAuthenticator makePosStaffAuthenticator(PosHttpTimeouts timeouts)
{
    return [timeouts](PosStaffAuthenticationRequest request) {
        return authenticateStaff(std::move(request), timeouts);
    };
}

const Provider<QString> posDefaultApiBaseUrlProvider { { "posDefaultApiBaseUrlProvider" },
    [](Scope &) { return std::make_unique<QString>(normalizePOSApiBaseUrl(std::nullopt)); } };

const Provider<PosHttpTimeouts> posHttpTimeoutsProvider { { "posHttpTimeoutsProvider" },
    [](Scope &) { return std::make_unique<PosHttpTimeouts>(); } };

const Provider<PosDelay> posDelayProvider { { "posDelayProvider" },
    [](Scope &) { return std::make_unique<PosDelay>(); } };

// The same 250 ms as the member default of PosSessionServices::loginRetryDelay, which
// platformDefaults relies on; change both together to keep the two ways alike.
const Provider<std::chrono::milliseconds> posLoginRetryDelayProvider {
    { "posLoginRetryDelayProvider" },
    [](Scope &) { return std::make_unique<std::chrono::milliseconds>(250); }
};

// The time-outs are read from the same scope, so replacing posHttpTimeoutsProvider also changes
// the default validator.
const Provider<TerminalBootstrapValidator> terminalBootstrapValidatorProvider {
    { "terminalBootstrapValidatorProvider" },
    [](Scope &scope) {
        return std::make_unique<TerminalBootstrapValidator>(
            makeTerminalBootstrapValidator(scope.read(posHttpTimeoutsProvider)));
    }
};

const Provider<PosPrinterConfigurationSync> posPrinterConfigurationSyncProvider {
    { "posPrinterConfigurationSyncProvider" },
    [](Scope &scope) {
        return std::make_unique<PosPrinterConfigurationSync>(
            makePosPrinterConfigurationSync(scope.read(posHttpTimeoutsProvider)));
    }
};

const Provider<TerminalAccountActivator> terminalAccountActivatorProvider {
    { "terminalAccountActivatorProvider" },
    [](Scope &) {
        return std::make_unique<TerminalAccountActivator>(makeTerminalAccountActivator());
    }
};

const Provider<PosStaffAuthenticator> posStaffAuthenticatorProvider {
    { "posStaffAuthenticatorProvider" },
    [](Scope &scope) {
        return std::make_unique<PosStaffAuthenticator>(
            makePosStaffAuthenticator(scope.read(posHttpTimeoutsProvider)));
    }
};

PosSessionServices PosSessionServices::platformDefaults()
{
    PosSessionServices services;
    services.preferences = std::make_shared<PlatformPOSPreferencesStore>();
    services.secrets = std::make_shared<SecurePOSSecretStore>();
    services.defaultBaseUrl = normalizePOSApiBaseUrl(std::nullopt);
    services.delay = std::make_shared<PosDelay>();
    // The time-outs are copied into each function here, so changing `httpTimeouts` on the returned
    // bundle later does not affect them.
    services.validateTerminal = makeTerminalBootstrapValidator(services.httpTimeouts);
    services.syncPrinterConfiguration = makePosPrinterConfigurationSync(services.httpTimeouts);
    services.activateWithAccount = makeTerminalAccountActivator();
    services.authenticateStaff = makePosStaffAuthenticator(services.httpTimeouts);
    // `noteServiceOutcome` stays empty on this path; calling an empty std::function throws, so a
    // user has to test it first.
    return services;
}

PosSessionServices PosSessionServices::fromScope(Scope &scope)
{
    PosSessionServices services;
    services.preferences = borrowed(scope.read(posPreferencesStoreProvider));
    services.secrets = borrowed(scope.read(posSecretStoreProvider));
    services.defaultBaseUrl = scope.read(posDefaultApiBaseUrlProvider);
    services.httpTimeouts = scope.read(posHttpTimeoutsProvider);
    services.delay = borrowed<const PosDelay>(scope.read(posDelayProvider));
    services.loginRetryDelay = scope.read(posLoginRetryDelayProvider);
    services.validateTerminal = scope.read(terminalBootstrapValidatorProvider);
    services.syncPrinterConfiguration = scope.read(posPrinterConfigurationSyncProvider);
    services.activateWithAccount = scope.read(terminalAccountActivatorProvider);
    services.authenticateStaff = scope.read(posStaffAuthenticatorProvider);
    POSLoginEnvironmentCache &environment = scope.read(posLoginEnvironmentProvider);
    // Captures the cache by reference, so this callback, like the borrowed pointers above, is
    // valid only while the scope keeps its instance.
    services.noteServiceOutcome = [&environment](const QString &baseUrl, bool answered) {
        environment.noteRequestOutcome(baseUrl, answered);
    };
    return services;
}

} // namespace quorvale
