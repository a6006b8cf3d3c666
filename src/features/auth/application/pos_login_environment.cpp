/*
 * Finds out what the login screen shows about its surroundings: the application's version and
 * whether the server at a base address answers. The repository does the work, reading the version
 * and then asking the health address up to three times. The cache keeps one entry per base
 * address, starts the loading on the first question and announces each change by signals. It also
 * carries the credential holder, which the secret store's listener keeps current.
 */
#include "features/auth/application/pos_login_environment.h"

#include "features/auth/application/pos_session_services.h"
#include "shared/data/api/pos_http_client.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QUrl>

namespace quorvale {

namespace {

// Three attempts have two waits between them, 200 ms and then 400 ms, and none after the last.
constexpr int kHealthAttempts = 3;
constexpr std::chrono::milliseconds kFirstRetryWait { 200 };
const PosHttpTimeouts kHealthTimeouts { std::chrono::milliseconds(3000),
    std::chrono::milliseconds(3000) };

QString healthUrl(const QString &baseUrl)
{
    QUrl url(baseUrl);
    // setPath() replaces the whole path, so a base address that ends in "/api" is still asked at
    // "/v2/health".
    url.setPath(QStringLiteral("/v2/health"));
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

const Provider<POSLoginEnvironmentRepository> posLoginEnvironmentRepositoryProvider {
    { "posLoginEnvironmentRepositoryProvider" },
    [](Scope &scope) {
        // The shared pointer to the delay has an empty owner and never deletes it. The scope's
        // delay must therefore outlive the repository.
        return std::make_unique<DefaultPOSLoginEnvironmentRepository>(PosPackageInfo::platform(),
            std::shared_ptr<const PosDelay>(
                std::shared_ptr<void>(), &scope.read(posDelayProvider)));
    }
};

const Provider<POSLoginEnvironmentCache> posLoginEnvironmentProvider {
    { "posLoginEnvironmentProvider" },
    [](Scope &scope) {
        auto cache = std::make_unique<POSLoginEnvironmentCache>(
            scope.read(posLoginEnvironmentRepositoryProvider));
        POSSecretStore &secrets = scope.read(posSecretStoreProvider);
        // The present holder is copied first, as the listener brings only later changes. The
        // listener keeps a QPointer because it may be called after the cache is gone.
        cache->setCredentialHolder(secrets.holder());
        secrets.setHolderListener([cache = QPointer<POSLoginEnvironmentCache>(cache.get())](
                                      POSCredentialHolder holder) {
            if (cache)
                cache->setCredentialHolder(holder);
        });
        return cache;
    }
};

QString POSLoginEnvironment::displayVersion() const
{
    if (!applicationVersion.isEmpty() && !buildNumber.isEmpty())
        return applicationVersion + QLatin1Char('.') + buildNumber;
    if (!applicationVersion.isEmpty())
        return applicationVersion;
    if (!buildNumber.isEmpty())
        return buildNumber;
    return QStringLiteral("-");
}

// The HTTP client gets an empty base address because each health request passes its full one.
DefaultPOSLoginEnvironmentRepository::DefaultPOSLoginEnvironmentRepository(
    PosPackageInfo packageInfo, std::shared_ptr<const PosDelay> delay)
    : m_packageInfo(std::move(packageInfo))
    , m_delay(std::move(delay))
    , m_http(createPosHttpClient(QString(), kHealthTimeouts))
{
}

DefaultPOSLoginEnvironmentRepository::~DefaultPOSLoginEnvironmentRepository() = default;

QCoro::Task<POSLoginEnvironment> DefaultPOSLoginEnvironmentRepository::load(QString baseUrl)
{
    POSLoginEnvironment environment;
    try {
        environment.applicationVersion = m_packageInfo.version().trimmed();
        environment.buildNumber = m_packageInfo.buildNumber().trimmed();
    } catch (...) {
        // What the platform told before it failed stays; the rest is unknown.
    }
    environment.serverReachable = co_await checkServerReachable(baseUrl);
    co_return environment;
}

QCoro::Task<bool> DefaultPOSLoginEnvironmentRepository::checkServerReachable(QString baseUrl)
{
    const QString address = healthUrl(baseUrl);
    std::chrono::milliseconds wait = kFirstRetryWait;
    for (int attempt = 1; attempt <= kHealthAttempts; ++attempt) {
        try {
            const PosHttpResponse response = co_await m_http->send("GET", address, {}, {}, {});
            // An answer with an error status is no success either and leads to the next attempt.
            if (response.isSuccess())
                co_return true;
        } catch (...) {
            // No answer counts as a failed attempt like any other.
        }
        if (attempt < kHealthAttempts) {
            co_await m_delay->sleep(wait);
            wait *= 2;
        }
    }
    co_return false;
}

POSLoginEnvironmentCache::POSLoginEnvironmentCache(
    POSLoginEnvironmentRepository &repository, QObject *parent)
    : QObject(parent)
    , m_repository(repository)
{
}

// An entry without a value means that loading is under way, so a second question returns it and
// starts no second request.
std::optional<POSLoginEnvironment> POSLoginEnvironmentCache::environment(const QString &baseUrl)
{
    const auto it = m_entries.constFind(baseUrl);
    if (it != m_entries.constEnd())
        return *it;
    // The empty entry must go in before fetch() starts: a fetch that finished at once would
    // otherwise have its result overwritten.
    m_entries.insert(baseUrl, std::nullopt);
    posSpawn(fetch(baseUrl));
    return std::nullopt;
}

QCoro::Task<> POSLoginEnvironmentCache::fetch(QString baseUrl)
{
    QPointer<POSLoginEnvironmentCache> self(this);
    const POSLoginEnvironment loaded = co_await m_repository.load(baseUrl);
    if (!self)
        co_return;
    m_entries.insert(baseUrl, loaded);
    changed(baseUrl);
}

// The revision is raised before either signal, so a handler already reads the new number.
void POSLoginEnvironmentCache::changed(const QString &baseUrl)
{
    ++m_revision;
    emit environmentChanged(baseUrl);
    emit revisionChanged();
}

QCoro::Task<POSLoginEnvironment> POSLoginEnvironmentCache::load(QString baseUrl)
{
    QPointer<POSLoginEnvironmentCache> self(this);
    // The signal comes for every base address, so the loop looks up its own entry again after each
    // one.
    while (self) {
        if (auto known = environment(baseUrl))
            co_return *known;
        co_await qCoro(this, &POSLoginEnvironmentCache::environmentChanged);
    }
    co_return POSLoginEnvironment {};
}

// Asking also starts the loading when the address is new. Until it ends, serverReachable is false,
// so "loading" must be read first.
QVariantMap POSLoginEnvironmentCache::environmentFor(const QString &baseUrl)
{
    const auto known = environment(baseUrl);
    return {
        { QStringLiteral("loading"), !known.has_value() },
        { QStringLiteral("serverReachable"), known && known->serverReachable },
        { QStringLiteral("displayVersion"), known ? known->displayVersion() : QString() },
        { QStringLiteral("credentialHolder"), int(m_credentialHolder) },
    };
}

void POSLoginEnvironmentCache::noteRequestOutcome(const QString &baseUrl, bool answered)
{
    // Only a loaded entry is corrected. An unknown address, one still loading or an unchanged
    // result is left alone and sends no signal.
    const auto it = m_entries.find(baseUrl);
    if (it == m_entries.end() || !it->has_value() || (*it)->serverReachable == answered)
        return;
    (*it)->serverReachable = answered;
    changed(baseUrl);
}

void POSLoginEnvironmentCache::setCredentialHolder(POSCredentialHolder holder)
{
    // The holder belongs to no single address, so a change raises only the revision.
    if (holder == m_credentialHolder)
        return;
    m_credentialHolder = holder;
    ++m_revision;
    emit revisionChanged();
}

} // namespace quorvale
