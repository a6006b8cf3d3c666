#pragma once

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/domain/pos_session_state.h"
#include "shared/data/api/pos_http_client.h"

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvale {

class POSPreferencesStore;
class POSSecretStore;

// The seams of the session: each provider holds one value or function that tests and other
// builds replace.

// Asks the service whether a saved terminal is still valid; gives the access as the service now
// describes it, or fails with PosApiException.
using TerminalBootstrapValidator
    = std::function<QCoro::Task<PosRestaurantAccess>(PosRestaurantAccess access, QString baseUrl)>;

struct PosPrinterConfigurationSyncRequest {
    QString baseUrl;
    qint64 terminalId = 0;
    QString terminalToken;
    QString staffSessionToken;
    qint64 restaurantId = 0;
};
// Fetches the restaurant's printers and merges them into this terminal's printer settings.
using PosPrinterConfigurationSync
    = std::function<QCoro::Task<>(PosPrinterConfigurationSyncRequest request)>;

struct TerminalAccountActivationRequest {
    QString baseUrl;
    QString email;
    QString password;
    qint64 restaurantId = 0;
    QString terminalName;
    QString deviceLabel;
    QString appVersion;
    std::optional<QString> idempotencyKey;
};
using TerminalAccountActivator
    = std::function<QCoro::Task<QJsonObject>(TerminalAccountActivationRequest request)>;

struct PosStaffAuthenticationRequest {
    QString baseUrl;
    qint64 terminalId = 0;
    QString terminalToken;
    PosLoginMethod method = PosLoginMethod::pin;
    QString loginId;
    QString secret;
    QString appVersion;
};
using PosStaffAuthenticator
    = std::function<QCoro::Task<QJsonObject>(PosStaffAuthenticationRequest request)>;

// The one endpoint of this build; tests point the terminal at their loopback service here.
extern const Provider<QString> posDefaultApiBaseUrlProvider;
// Time-outs of the REST clients the session builds.
extern const Provider<PosHttpTimeouts> posHttpTimeoutsProvider;
// How the session and its neighbours wait.
extern const Provider<PosDelay> posDelayProvider;
extern const Provider<std::chrono::milliseconds> posLoginRetryDelayProvider;
extern const Provider<TerminalBootstrapValidator> terminalBootstrapValidatorProvider;
extern const Provider<PosPrinterConfigurationSync> posPrinterConfigurationSyncProvider;
extern const Provider<TerminalAccountActivator> terminalAccountActivatorProvider;
extern const Provider<PosStaffAuthenticator> posStaffAuthenticatorProvider;

// The default implementations behind the providers.
TerminalBootstrapValidator makeTerminalBootstrapValidator(PosHttpTimeouts timeouts);
PosPrinterConfigurationSync makePosPrinterConfigurationSync(PosHttpTimeouts timeouts);
TerminalAccountActivator makeTerminalAccountActivator();
PosStaffAuthenticator makePosStaffAuthenticator(PosHttpTimeouts timeouts);

// Everything the session controller works with, handed in whole.
struct PosSessionServices {
    std::shared_ptr<POSPreferencesStore> preferences;
    std::shared_ptr<POSSecretStore> secrets;
    QString defaultBaseUrl;
    PosHttpTimeouts httpTimeouts;
    std::shared_ptr<const PosDelay> delay;
    std::chrono::milliseconds loginRetryDelay { 250 };
    TerminalBootstrapValidator validateTerminal;
    PosPrinterConfigurationSync syncPrinterConfiguration;
    TerminalAccountActivator activateWithAccount;
    PosStaffAuthenticator authenticateStaff;
    // Hears what the session's own requests found out about the service at an address: true
    // when it answered (whatever the answer), false when no answer came.
    std::function<void(const QString &baseUrl, bool answered)> noteServiceOutcome;

    // This device's own stores and the real service, without a scope.
    static PosSessionServices platformDefaults();
    // What the scope's providers give; the scope keeps owning its instances.
    static PosSessionServices fromScope(Scope &scope);
};

} // namespace quorvale
