#pragma once

#include "core/scope.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace quorvale {

class POSLocalDatabase;

// The last menus and tables answers of one catalog context, as stored on the device.
struct POSCatalogCacheEntry {
    qint64 restaurantId = 0;
    QString langCode;
    QString orderType;
    qint64 areaId = 0;
    qint64 catalogVersion = 0; // above 0 in every stored entry
    QString contextKey; // never empty in a stored entry
    std::optional<QDateTime> nextRevalidateAt;
    QJsonObject menus; // as the service sent it
    QJsonObject tables;

    // The service's catalog snapshot names this catalog (same version above 0, same key).
    bool matchesSnapshot(const QJsonObject &snapshot) const;

    QJsonObject toJson() const;
    // The stored text: one object with its keys in a fixed order.
    QByteArray toJsonText() const;
    // None when "menus" or "tables" is not an object or a value has the wrong kind.
    static std::optional<POSCatalogCacheEntry> fromJson(const QJsonObject &object);

    bool operator==(const POSCatalogCacheEntry &) const = default;
};

// Texts by key on the device. A failure of the store itself throws; a missing key is none.
// Called on the repository's worker: it may block.
class POSCatalogCacheStore
{
public:
    virtual ~POSCatalogCacheStore() = default;
    virtual std::optional<QByteArray> read(const QString &key) = 0;
    virtual void write(const QString &key, const QByteArray &text) = 0;
};

// One file per key in a folder of its own, written whole or not at all, readable by this user
// alone. A catalog is far too large for the preferences file that every setting rewrites.
class FilePOSCatalogCacheStore : public POSCatalogCacheStore
{
public:
    // Empty: "catalog_cache" in the application's data folder.
    explicit FilePOSCatalogCacheStore(QString folder = {});

    std::optional<QByteArray> read(const QString &key) override;
    void write(const QString &key, const QByteArray &text) override;

    QString folder() const { return m_folder; }
    QString filePath(const QString &key) const;

private:
    QString m_folder;
};

// Runs a piece of the cache's work, maybe on another thread, and completes when it has run;
// what the work throws reaches the awaiting caller.
using POSCatalogCacheWorker = std::function<QCoro::Task<>(std::function<void()> work)>;
// The local database's worker thread, which carries the cache without opening its file. The
// database must outlive whatever uses the worker.
POSCatalogCacheWorker posCatalogCacheWorkerOf(POSLocalDatabase &database);

// One entry per catalog context (restaurant, language, order type, area). It never decides
// whether a catalog is current: it answers whether an entry belongs to a context and names a
// version; the catalog refresh compares that with the service's snapshot. A whole catalog takes
// a while to read, decode, encode and write: all of that is the worker's.
class POSCatalogCacheRepository
{
public:
    // Without a worker the work runs where it is asked for.
    explicit POSCatalogCacheRepository(
        std::shared_ptr<POSCatalogCacheStore> store, POSCatalogCacheWorker worker = {});

    static QString key(
        qint64 restaurantId, const QString &langCode, const QString &orderType, qint64 areaId);

    // The usable entry of the context, or none (also for a broken or foreign stored text).
    // A failing store throws.
    QCoro::Task<std::optional<POSCatalogCacheEntry>> load(
        qint64 areaId, QString langCode, QString orderType, qint64 restaurantId);
    // Stores the answers unless the menus name no version or no context key. A failing store
    // throws.
    QCoro::Task<> save(qint64 areaId, QString langCode, QJsonObject menus, QString orderType,
        qint64 restaurantId, QJsonObject tables);

private:
    std::shared_ptr<POSCatalogCacheStore> m_store;
    POSCatalogCacheWorker m_worker;
};

extern const Provider<POSCatalogCacheRepository> posCatalogCacheRepositoryProvider;

} // namespace quorvale
