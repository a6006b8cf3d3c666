#pragma once

#include "core/scope.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quorvale {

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
class POSCatalogCacheStore
{
public:
    virtual ~POSCatalogCacheStore() = default;
    virtual QCoro::Task<std::optional<QByteArray>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QByteArray text) = 0;
};

// One file per key in a folder of its own, written whole or not at all, readable by this user
// alone. A catalog is far too large for the preferences file that every setting rewrites.
class FilePOSCatalogCacheStore : public POSCatalogCacheStore
{
public:
    // Empty: "catalog_cache" in the application's data folder.
    explicit FilePOSCatalogCacheStore(QString folder = {});

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray text) override;

    QString folder() const { return m_folder; }
    QString filePath(const QString &key) const;

private:
    QString m_folder;
};

// One entry per catalog context (restaurant, language, order type, area). It never decides
// whether a catalog is current: it answers whether an entry belongs to a context and names a
// version; the catalog refresh compares that with the service's snapshot.
class POSCatalogCacheRepository
{
public:
    explicit POSCatalogCacheRepository(std::shared_ptr<POSCatalogCacheStore> store);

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
};

extern const Provider<POSCatalogCacheRepository> posCatalogCacheRepositoryProvider;

} // namespace quorvale
