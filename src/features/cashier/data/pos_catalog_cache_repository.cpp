/*
 * Keeps the last menus and tables answers on disk, one JSON file for each combination of
 * restaurant, language, order type and area. Saving builds an entry from the answers, turns it
 * into text on a worker and hands it to the store; loading goes the other way and accepts the
 * entry only if it matches what was asked for. An entry needs a positive catalog version and a
 * context key, and matchesSnapshot() later compares these two with a snapshot. An unusable entry
 * counts as a miss, whereas a file that cannot be opened or written raises an exception.
 */
#include "features/cashier/data/pos_catalog_cache_repository.h"

#include "core/json_strict_readers.h"
#include "features/cashier/data/cashier_json_dates.h"
#include "shared/platform/pos_atomic_file.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <stdexcept>

namespace quorvale {

namespace {

// A number truncated, else 0 (a text or anything else).
qint64 versionOf(const QJsonValue &value)
{
    // 0 serves as "no version": save(), load() and matchesSnapshot() each refuse it.
    return value.isDouble() ? json::truncatedInteger(value.toDouble()).value_or(0) : 0;
}

QString textOf(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

// One JSON value as text.
QByteArray jsonText(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    // A QJsonDocument holds only an object or an array, so another value is wrapped in an array
    // and the brackets are cut off again: ["en"] becomes "en" with its quotes and escapes intact.
    const QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

bool POSCatalogCacheEntry::matchesSnapshot(const QJsonObject &snapshot) const
{
    const qint64 version = versionOf(snapshot.value(QLatin1String("catalog_version")));
    const QString key = textOf(snapshot.value(QLatin1String("context_key")));
    // Testing for a positive version and a non-empty key keeps an empty entry from matching a
    // snapshot that lacks both fields, where 0 would equal 0 and "" would equal "".
    return version > 0 && version == catalogVersion && !key.isEmpty() && key == contextKey;
}

QJsonObject POSCatalogCacheEntry::toJson() const
{
    // Parsed back from the text form, so the two forms cannot drift apart when a field is added.
    return QJsonDocument::fromJson(toJsonText()).object();
}

QByteArray POSCatalogCacheEntry::toJsonText() const
{
    const QJsonValue revalidate = nextRevalidateAt
        ? QJsonValue(nextRevalidateAt->toUTC().toString(Qt::ISODateWithMs))
        : QJsonValue(QJsonValue::Null);
    // The fields are written in this order, while a QJsonObject would sort them by name. A name
    // changed here must change in fromJson() too, or the value reads back as its default.
    const std::pair<const char *, QJsonValue> fields[] = {
        { "restaurant_id", restaurantId },
        { "lang_code", langCode },
        { "order_type", orderType },
        { "area_id", areaId },
        { "catalog_version", catalogVersion },
        { "context_key", contextKey },
        { "next_revalidate_at", revalidate },
        { "menus", menus },
        { "tables", tables },
    };
    QByteArray out = "{";
    for (const auto &[name, value] : fields) {
        // Anything beyond the opening brace means a field has been written, so the comma goes
        // before each field but the first.
        if (out.size() > 1)
            out += ',';
        out += jsonText(QString::fromLatin1(name)) + ':' + jsonText(value);
    }
    return out + '}';
}

std::optional<POSCatalogCacheEntry> POSCatalogCacheEntry::fromJson(const QJsonObject &object)
{
    const QJsonValue menus = object.value(QLatin1String("menus"));
    const QJsonValue tables = object.value(QLatin1String("tables"));
    // Both answers must be objects, as there is no catalog to sell from without them. Other
    // missing fields take defaults here, and it is load() that turns such an entry away.
    if (!menus.isObject() || !tables.isObject())
        return std::nullopt;
    try {
        const json::Path root;
        const json::StrictObject in(object, root);
        POSCatalogCacheEntry entry;
        entry.restaurantId = in.integer("restaurant_id", 0);
        entry.areaId = in.integer("area_id", 0);
        entry.catalogVersion = in.integer("catalog_version", 0);
        entry.langCode = in.text("lang_code", QString());
        entry.orderType = in.text("order_type", QString());
        entry.contextKey = in.text("context_key", QString());
        const QJsonValue revalidate = object.value(QLatin1String("next_revalidate_at"));
        // The null that toJsonText() writes for an entry without a time is not a string, so the
        // field stays unset.
        if (revalidate.isString())
            entry.nextRevalidateAt = cashierParseDateTime(revalidate.toString());
        entry.menus = menus.toObject();
        entry.tables = tables.toObject();
        return entry;
    } catch (const json::TypeError &) {
        // A field of the wrong kind spoils the whole entry; the caller sees a miss and not an
        // error.
        return std::nullopt;
    }
}

FilePOSCatalogCacheStore::FilePOSCatalogCacheStore(QString folder)
    : m_folder(std::move(folder))
{
    if (m_folder.isEmpty()) {
        m_folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                       .filePath(QStringLiteral("catalog_cache"));
    }
}

QString FilePOSCatalogCacheStore::filePath(const QString &key) const
{
    // Percent-encoding keeps every key a plain file name inside the folder.
    return QDir(m_folder).filePath(
        QString::fromLatin1(QUrl::toPercentEncoding(key)) + QStringLiteral(".json"));
}

// A catalog's file runs to megabytes: it is read, written and (by the repository) parsed on a
// worker thread, so the cashier's screen never waits for it. The workers touch only what they
// were given.

QCoro::Task<std::optional<QByteArray>> FilePOSCatalogCacheStore::read(QString key)
{
    struct Read {
        bool failed = false;
        std::optional<QByteArray> text;
    };
    // The worker's future is named apart from the co_await: this compiler mishandles a
    // temporary with a destructor inside a co_await expression (it destroys it twice).
    QFuture<Read> reading = QtConcurrent::run([path = filePath(key)] {
        QFile file(path);
        // A missing file is the normal first run: no text and no failure. A file that exists but
        // cannot be opened is reported as failed, so the two stay distinct for the caller.
        if (!file.exists())
            return Read {};
        if (!file.open(QIODevice::ReadOnly))
            return Read { .failed = true, .text = std::nullopt };
        return Read { .text = file.readAll() };
    });
    const Read read = co_await reading;
    // The worker reports failure as a plain flag, and the exception is raised here, in the
    // coroutine that awaited it.
    if (read.failed)
        throw std::runtime_error("The catalog cache cannot be read.");
    co_return read.text;
}

QCoro::Task<> FilePOSCatalogCacheStore::write(QString key, QByteArray text)
{
    QFuture<const char *> writing = QtConcurrent::run(
        [folder = m_folder, path = filePath(key), text = std::move(text)]() -> const char * {
            const QFileDevice::Permissions ownerOnly
                = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
            // mkpath also succeeds on an existing folder, so the permissions are set again at each
            // write. The execute right is what lets the owner reach files inside the folder; read
            // and write alone would not do.
            if (!QDir().mkpath(folder)
                || !QFile::setPermissions(folder, ownerOnly | QFileDevice::ExeOwner))
                return "The catalog cache folder cannot be made.";
            // Replaced whole or not at all, also when the disk fills up during the write.
            if (posReplaceFile(path, text))
                return "The catalog cache cannot be written.";
            // Null means success. The failure texts are string literals, so the pointer stays
            // valid after the worker has ended.
            return nullptr;
        });
    const char *failure = co_await writing;
    if (failure)
        throw std::runtime_error(failure);
}

POSCatalogCacheRepository::POSCatalogCacheRepository(std::shared_ptr<POSCatalogCacheStore> store)
    : m_store(std::move(store))
{
}

QString POSCatalogCacheRepository::key(
    qint64 restaurantId, const QString &langCode, const QString &orderType, qint64 areaId)
{
    // Restaurant 12, "en", "dine_in" and area 3 give "quorvale.pos.catalog.v1.r12.en.dine_in.a3".
    // Each arg() call fills the lowest markers left, so the calls must keep this order. A changed
    // pattern leaves the files already stored unfound.
    return QStringLiteral("quorvale.pos.catalog.v1.r%1.%2.%3.a%4")
        .arg(restaurantId)
        .arg(langCode, orderType)
        .arg(areaId);
}

QCoro::Task<std::optional<POSCatalogCacheEntry>> POSCatalogCacheRepository::load(
    qint64 areaId, QString langCode, QString orderType, qint64 restaurantId)
{
    const std::optional<QByteArray> text
        = co_await m_store->read(key(restaurantId, langCode, orderType, areaId));
    // An empty file is a miss like an absent one, and no worker is started for it.
    if (!text || text->isEmpty())
        co_return std::nullopt;
    QFuture<std::optional<POSCatalogCacheEntry>> parsing
        = QtConcurrent::run([text = *text]() -> std::optional<POSCatalogCacheEntry> {
              const QJsonDocument document = QJsonDocument::fromJson(text);
              if (!document.isObject())
                  return std::nullopt;
              return POSCatalogCacheEntry::fromJson(document.object());
          });
    std::optional<POSCatalogCacheEntry> entry = co_await parsing;
    // The entry must itself name the restaurant, language, order type and area asked for; the file
    // name alone is not enough. nextRevalidateAt is not judged here, so an entry past that time is
    // still returned and the caller has to look at it.
    if (!entry || entry->restaurantId != restaurantId || entry->langCode != langCode
        || entry->orderType != orderType || entry->areaId != areaId || entry->catalogVersion <= 0
        || entry->contextKey.isEmpty())
        co_return std::nullopt;
    co_return entry;
}

QCoro::Task<> POSCatalogCacheRepository::save(qint64 areaId, QString langCode, QJsonObject menus,
    QString orderType, qint64 restaurantId, QJsonObject tables)
{
    POSCatalogCacheEntry entry;
    entry.catalogVersion = versionOf(menus.value(QLatin1String("catalog_version")));
    entry.contextKey = textOf(menus.value(QLatin1String("context_key")));
    // Answers without a usable version or key are not cached: the call ends quietly and a file
    // saved earlier stays as it was.
    if (entry.catalogVersion <= 0 || entry.contextKey.isEmpty())
        co_return;
    const QJsonValue revalidate = menus.value(QLatin1String("next_revalidate_at"));
    if (revalidate.isString())
        entry.nextRevalidateAt = cashierParseDateTime(revalidate.toString());
    entry.restaurantId = restaurantId;
    entry.langCode = langCode;
    entry.orderType = orderType;
    entry.areaId = areaId;
    // Moved only now, because the version, key and time above are read from `menus`, which is not
    // to be read after the move.
    entry.menus = std::move(menus);
    entry.tables = std::move(tables);
    // The text is made on a worker, and this repository may be gone by the time it is ready:
    // what comes after holds the store itself.
    const std::shared_ptr<POSCatalogCacheStore> store = m_store;
    const QString entryKey = key(restaurantId, langCode, orderType, areaId);
    // The entry moves into the worker, which becomes its sole owner, so the large answers are not
    // copied for it and nothing is shared between threads.
    QFuture<QByteArray> writing
        = QtConcurrent::run([entry = std::move(entry)] { return entry.toJsonText(); });
    QByteArray text = co_await writing;
    // Awaited by the caller's task, so a failed write surfaces from save() as the store's
    // exception.
    co_await store->write(entryKey, std::move(text));
}

const Provider<POSCatalogCacheRepository> posCatalogCacheRepositoryProvider {
    { "posCatalogCacheRepositoryProvider" },
    [](Scope &) {
        return std::make_unique<POSCatalogCacheRepository>(
            std::make_shared<FilePOSCatalogCacheStore>());
    }
};

} // namespace quorvale
