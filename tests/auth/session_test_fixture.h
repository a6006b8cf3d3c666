#pragma once

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/auth/application/pos_session_controller.h"
#include "features/auth/application/pos_session_services.h"
#include "features/auth/data/pos_session_storage.h"
#include "features/cashier/data/pos_catalog_cache_repository.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/preferences/platform_pos_preferences_store.h"
#include "support/fake_cloud.h"
#include "support/in_memory_secret_store.h"
#include "support/qcoro_test.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QJsonArray>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace quorvale::test {

// Records every wait it is asked for and waits a millisecond instead.
class RecordingDelay : public PosDelay
{
public:
    // `scale` stretches the timers that read it (a realtime link's periodic passes).
    explicit RecordingDelay(double scale = 1.0)
        : PosDelay(scale)
    {
    }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) const override
    {
        waits.append(duration);
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }
    mutable QList<std::chrono::milliseconds> waits;
};

inline QString sessionKey(const char *name)
{
    return PosSessionStorage::key(name);
}

// Process-wide test set-up: test paths, and the default settings file (the printer settings use
// it) inside a temporary folder.
inline void prepareSessionTests(const QTemporaryDir &settingsDir)
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
}

inline QJsonObject terminalJson(
    qint64 terminalId, qint64 restaurantId, const QString &name, const QString &restaurantName)
{
    return { { "id", terminalId }, { "restaurant_id", restaurantId }, { "name", name },
        { "restaurant_name", restaurantName }, { "currency", "EUR" },
        { "timezone", "Europe/Madrid" } };
}

// One device: a real settings file, an in-memory keychain and the loopback cloud. `start()`
// runs the session as the application does, through the scope's providers. `restart()` is the
// next start of the same device.
class SessionDevice
{
public:
    SessionDevice()
    {
        QVERIFY(m_dir.isValid());
        m_settingsFile = m_dir.filePath(QStringLiteral("session.ini"));
        prefs = std::make_unique<PlatformPOSPreferencesStore>(m_settingsFile);
        QVERIFY(cloud.listen());
    }

    // The first start, or the next one: a new scope over the same files and keychain entries.
    PosSessionController &start()
    {
        // A test that puts another store in place keeps its entries itself.
        auto *held = scope
            ? dynamic_cast<InMemorySecretStore *>(&scope->read(posSecretStoreProvider))
            : nullptr;
        const QHash<QString, QString> carried = held ? held->values : m_seedSecrets;
        const bool refuse = held ? held->refuseWrites : m_refuseSecretWrites;
        scope = std::make_unique<Scope>();
        const QString file = m_settingsFile;
        scope->override(posPreferencesStoreProvider,
            [file](Scope &) { return std::make_unique<PlatformPOSPreferencesStore>(file); });
        scope->override(posSecretStoreProvider, [carried, refuse](Scope &) {
            auto store = std::make_unique<InMemorySecretStore>();
            store->values = carried;
            store->refuseWrites = refuse;
            return store;
        });
        // The catalog cache is this device's own too. In the shared data folder, a later
        // device would first show the catalog an earlier one cached, with picture addresses on
        // that device's loopback service, long closed.
        const QString catalogs = catalogCacheFolder.isEmpty()
            ? m_dir.filePath(QStringLiteral("catalog_cache"))
            : catalogCacheFolder;
        scope->override(posCatalogCacheRepositoryProvider, [catalogs](Scope &) {
            return std::make_unique<POSCatalogCacheRepository>(
                std::make_shared<FilePOSCatalogCacheStore>(catalogs));
        });
        const QString base = cloud.baseUrl();
        scope->override(posDefaultApiBaseUrlProvider,
            [base](Scope &) { return std::make_unique<QString>(base); });
        const PosHttpTimeouts timeouts = httpTimeouts;
        scope->override(posHttpTimeoutsProvider,
            [timeouts](Scope &) { return std::make_unique<PosHttpTimeouts>(timeouts); });
        scope->override(
            posDelayProvider, [](Scope &) { return std::make_unique<RecordingDelay>(); });
        if (overrides)
            overrides(*scope);
        PosSessionController &controller = scope->read(posSessionControllerProvider);
        (void)QTest::qWaitFor(
            [&] { return controller.state().phase != PosSessionPhase::loading; },
            patientTimeoutMs);
        return controller;
    }

    PosSessionController &session() { return scope->read(posSessionControllerProvider); }
    const PosSessionState &state() { return session().state(); }
    InMemorySecretStore &secrets()
    {
        return static_cast<InMemorySecretStore &>(scope->read(posSecretStoreProvider));
    }
    RecordingDelay &delay() { return static_cast<RecordingDelay &>(scope->read(posDelayProvider)); }

    // Before the first start.
    void seedSecret(const char *key, const QString &value) { m_seedSecrets.insert(key, value); }
    void seedSecret(const QString &key, const QString &value) { m_seedSecrets.insert(key, value); }
    void refuseSecretWrites() { m_refuseSecretWrites = true; }
    void seedBinding(qint64 terminalId, qint64 restaurantId, const QString &token)
    {
        await(prefs->setInt(sessionKey("terminal_id"), terminalId));
        await(prefs->setInt(sessionKey("restaurant_id"), restaurantId));
        await(prefs->setString(
            sessionKey("restaurant_name"), QStringLiteral("Restaurant %1").arg(restaurantId)));
        await(prefs->setString(
            sessionKey("terminal_name"), QStringLiteral("Till %1").arg(terminalId)));
        if (!token.isEmpty())
            seedSecret(PosSessionStorage::terminalTokenKey, token);
    }
    void seedSavedList(const QJsonArray &entries)
    {
        await(prefs->setString(QString::fromLatin1(PosSessionStorage::savedRestaurantsKey),
            QString::fromUtf8(QJsonDocument(entries).toJson())));
    }
    // Saved bindings "Till N" of the given terminals and restaurants, each with its token "tok-N".
    void seedSavedTerminals(const QList<std::pair<qint64, qint64>> &terminalAndRestaurant)
    {
        QJsonArray entries;
        for (const auto &[terminalId, restaurantId] : terminalAndRestaurant) {
            PosRestaurantAccess access;
            access.terminalId = terminalId;
            access.restaurantId = restaurantId;
            access.terminalName = QStringLiteral("Till %1").arg(terminalId);
            entries.append(access.toJson());
            seedSecret(PosSessionStorage::secureRestaurantTokenKey(terminalId),
                QStringLiteral("tok-%1").arg(terminalId));
        }
        seedSavedList(entries);
    }
    void seedStaffSession(const QString &token, const QString &name, const QString &number,
        const std::optional<QString> &expiresAt = std::nullopt)
    {
        seedSecret(PosSessionStorage::staffSessionTokenKey, token);
        await(prefs->setString(sessionKey("staff_name"), name));
        await(prefs->setString(sessionKey("staff_no"), number));
        await(prefs->setString(sessionKey("staff_permissions"), QStringLiteral("[\"pos\"]")));
        if (expiresAt)
            await(prefs->setString(sessionKey("staff_session_expires_at"), *expiresAt));
    }
    // A validation answer for the bootstrap of each terminal that echoes its id.
    void acceptEveryTerminal()
    {
        cloud.on("GET", "/v2/pos/terminals/*/bootstrap", [](const RecordedRequest &request) {
            const qint64 id = request.path.split('/').value(4).toLongLong();
            return FakeReply::json({ { "terminal", QJsonObject { { "id", id } } } });
        });
    }

    QString storedText(const char *name)
    {
        return await(prefs->getString(sessionKey(name))).value_or("<absent>");
    }
    bool hasStored(const char *name)
    {
        return await(prefs->getString(sessionKey(name))).has_value()
            || await(prefs->getInt(sessionKey(name))).has_value()
            || await(prefs->getBool(sessionKey(name))).has_value();
    }
    // Secrets must never reach the settings file, in any form.
    bool settingsFileContains(const QString &text)
    {
        QFile file(m_settingsFile);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        return file.readAll().contains(text.toUtf8());
    }
    QList<qint64> storedSavedTerminalIds()
    {
        QList<qint64> ids;
        const auto text
            = await(prefs->getString(QString::fromLatin1(PosSessionStorage::savedRestaurantsKey)));
        const QJsonArray entries = QJsonDocument::fromJson(text.value_or("[]").toUtf8()).array();
        for (const QJsonValue &entry : entries)
            ids.append(entry.toObject().value("terminal_id").toInteger());
        return ids;
    }

    FakeCloud cloud;
    std::unique_ptr<PlatformPOSPreferencesStore> prefs; // the test's own view of the same file
    std::unique_ptr<Scope> scope;
    // Patient enough for a machine whose every core is busy: the fake cloud answers on the same
    // thread as the terminal, which may not get to run for seconds. A test about time-outs sets
    // its own.
    PosHttpTimeouts httpTimeouts { std::chrono::milliseconds(30000),
        std::chrono::milliseconds(30000) };
    std::function<void(Scope &)> overrides;
    // Where the device keeps its catalogs; empty: a folder beside its settings file.
    QString catalogCacheFolder;

private:
    QTemporaryDir m_dir;
    QString m_settingsFile;
    QHash<QString, QString> m_seedSecrets;
    bool m_refuseSecretWrites = false;
};

inline QByteArray headerOf(const PosHttpHeaders &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

inline QList<qint64> terminalIds(const QList<PosRestaurantAccess> &list)
{
    QList<qint64> ids;
    for (const PosRestaurantAccess &access : list)
        ids.append(access.terminalId);
    return ids;
}

} // namespace quorvale::test
