#pragma once

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/application/pos_app_version.h"
#include "features/auth/data/pos_secret_store.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quorvale {

class PosHttpClient;

// What the sign-in and activation screens show about the device and the service.
struct POSLoginEnvironment {
    QString applicationVersion;
    QString buildNumber;
    bool serverReachable = false;

    // "2.4.1.57", "2.4.1", "57", or "-" when neither is known.
    QString displayVersion() const;

    bool operator==(const POSLoginEnvironment &) const = default;
};

class POSLoginEnvironmentRepository
{
public:
    virtual ~POSLoginEnvironmentRepository() = default;
    // Never fails.
    virtual QCoro::Task<POSLoginEnvironment> load(QString baseUrl) = 0;
};

// Reads the version from the platform and probes the service's health address with a plain
// HTTP client of its own: up to three attempts, 200 ms and then 400 ms apart.
class DefaultPOSLoginEnvironmentRepository : public POSLoginEnvironmentRepository
{
public:
    DefaultPOSLoginEnvironmentRepository(
        PosPackageInfo packageInfo, std::shared_ptr<const PosDelay> delay);
    ~DefaultPOSLoginEnvironmentRepository() override;

    QCoro::Task<POSLoginEnvironment> load(QString baseUrl) override;

private:
    QCoro::Task<bool> checkServerReachable(QString baseUrl);

    PosPackageInfo m_packageInfo;
    std::shared_ptr<const PosDelay> m_delay;
    std::unique_ptr<PosHttpClient> m_http;
};

// The environment per base address: loaded the first time an address is asked for, then kept
// for the rest of the run. After that, the sign-in and activation requests keep the service
// status true to what they see, so the screens never show a service as available while every
// request fails, nor as unavailable after one succeeded.
class POSLoginEnvironmentCache : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    explicit POSLoginEnvironmentCache(
        POSLoginEnvironmentRepository &repository, QObject *parent = nullptr);

    // Nothing while the first load for the address runs.
    std::optional<POSLoginEnvironment> environment(const QString &baseUrl);
    // Waits for the address's environment.
    QCoro::Task<POSLoginEnvironment> load(QString baseUrl);

    // For the screens: {"loading", "serverReachable", "displayVersion", "credentialHolder"} of
    // the address; binding to `revision` re-reads it when anything in it changes.
    Q_INVOKABLE QVariantMap environmentFor(const QString &baseUrl);
    int revision() const { return m_revision; }

    // What a request to the address found out: an answer means reachable, none unreachable.
    // While the address's check still runs, the check decides.
    void noteRequestOutcome(const QString &baseUrl, bool answered);
    // Where the terminal's credentials are kept.
    void setCredentialHolder(POSCredentialHolder holder);
    POSCredentialHolder credentialHolder() const { return m_credentialHolder; }

signals:
    void environmentChanged(const QString &baseUrl);
    void revisionChanged();

private:
    QCoro::Task<> fetch(QString baseUrl);
    void changed(const QString &baseUrl);

    POSLoginEnvironmentRepository &m_repository;
    QHash<QString, std::optional<POSLoginEnvironment>> m_entries;
    POSCredentialHolder m_credentialHolder = POSCredentialHolder::unknown;
    int m_revision = 0;
};

extern const Provider<POSLoginEnvironmentRepository> posLoginEnvironmentRepositoryProvider;
extern const Provider<POSLoginEnvironmentCache> posLoginEnvironmentProvider;

} // namespace quorvale
