#include "shared/preferences/platform_pos_preferences_store.h"

#include "shared/platform/pos_atomic_file.h"
#include "shared/platform/pos_private_files.h"
#include "shared/preferences/pos_ini_document.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSettings>

#include <stdexcept>

namespace quorvale {

namespace {

// The settings file keeps flags, numbers and texts alike as bare text, so after a restart
// "true" or "42" could be read as any of them. Each value is therefore stored as text behind a
// tag that names its type; a read through the wrong type finds no value.
const QLatin1String textTag("text:");
const QLatin1String boolTag("bool:");
const QLatin1String intTag("int:");

[[noreturn]] void fail(const char *action, const QString &why)
{
    throw std::runtime_error(std::string("preferences could not be ") + action + ": "
                             + why.toStdString());
}

// The file as it is on disk; empty when there is none yet.
QByteArray readFile(const QString &fileName, const char *action)
{
    QFile file(fileName);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        fail(action, QStringLiteral("the settings file is not accessible"));
    return file.readAll();
}

PosIniDocument parseFile(const QString &fileName, const char *action)
{
    std::optional<PosIniDocument> document = PosIniDocument::parse(readFile(fileName, action));
    if (!document)
        fail(action, QStringLiteral("the settings file is malformed"));
    return std::move(*document);
}

} // namespace

struct PlatformPOSPreferencesStore::Batch {
    // In the order they were asked for; a later write of a key overrides an earlier one.
    QList<std::pair<QString, std::optional<QString>>> changes;
    std::exception_ptr failure;
    QPromise<void> stored;
};

const Provider<POSPreferencesStore> posPreferencesStoreProvider{
    {"posPreferencesStoreProvider"},
    [](Scope &) { return std::make_unique<PlatformPOSPreferencesStore>(); }};

PlatformPOSPreferencesStore::PlatformPOSPreferencesStore(QString fileName)
    : m_fileName(fileName.isEmpty() ? QSettings().fileName()
                                    : QFileInfo(fileName).absoluteFilePath())
{
}

PlatformPOSPreferencesStore::~PlatformPOSPreferencesStore()
{
    // Writes gathered for a turn that will not come are stored now.
    commitPending();
}

std::optional<QString> PlatformPOSPreferencesStore::stored(const QString &key) const
{
    const QString name = PosIniDocument::normalizedKey(key);
    if (m_pending) {
        const auto &changes = m_pending->changes;
        for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
            if (it->first == name)
                return it->second;
        }
    }
    return parseFile(m_fileName, "read").text(name);
}

QCoro::Task<> PlatformPOSPreferencesStore::write(QString key, std::optional<QString> value)
{
    const QString name = PosIniDocument::normalizedKey(key);
    // QSettings reads a key without a name ("", "/") as the root: removing it would remove
    // every preference.
    if (QString(name).remove(QLatin1Char('\\')).isEmpty()) {
        throw std::invalid_argument(value ? "a preference without a key cannot be written"
                                          : "a preference without a key cannot be removed");
    }
    if (!m_pending) {
        m_pending = std::make_shared<Batch>();
        m_pending->stored.start();
        QMetaObject::invokeMethod(
            &m_turns, [this] { commitPending(); }, Qt::QueuedConnection);
    }
    const std::shared_ptr<Batch> batch = m_pending;
    batch->changes.append({name, std::move(value)});
    QFuture<void> done = batch->stored.future();
    co_await done;
    // Only the batch from here on: the store may be gone.
    if (batch->failure)
        std::rethrow_exception(batch->failure);
}

void PlatformPOSPreferencesStore::commitPending()
{
    const std::shared_ptr<Batch> batch = std::move(m_pending);
    if (!batch)
        return;
    try {
        const QByteArray before = readFile(m_fileName, "written");
        std::optional<PosIniDocument> document = PosIniDocument::parse(before);
        if (!document)
            fail("written", QStringLiteral("the settings file is malformed"));
        for (const auto &[key, value] : std::as_const(batch->changes)) {
            if (value)
                document->setText(key, *value);
            else
                document->remove(key);
        }
        if (document->bytes() != before) {
            if (!posEnsurePrivateFolder(QFileInfo(m_fileName).absolutePath()))
                fail("written", QStringLiteral("the settings folder cannot be created"));
            if (const std::optional<QString> why = posReplaceFile(m_fileName, document->bytes()))
                fail("written", *why);
        }
    } catch (...) {
        batch->failure = std::current_exception();
    }
    batch->stored.finish();
}

QCoro::Task<std::optional<QString>> PlatformPOSPreferencesStore::getString(QString key)
{
    const std::optional<QString> text = stored(key);
    if (!text || !text->startsWith(textTag))
        co_return std::nullopt;
    co_return text->sliced(textTag.size());
}

QCoro::Task<> PlatformPOSPreferencesStore::setString(QString key, QString value)
{
    auto task = write(std::move(key), QString(textTag) + value);
    co_await std::move(task);
}

QCoro::Task<std::optional<bool>> PlatformPOSPreferencesStore::getBool(QString key)
{
    const std::optional<QString> text = stored(key);
    if (text == QString(boolTag + QLatin1String("true")))
        co_return true;
    if (text == QString(boolTag + QLatin1String("false")))
        co_return false;
    co_return std::nullopt;
}

QCoro::Task<> PlatformPOSPreferencesStore::setBool(QString key, bool value)
{
    auto task = write(std::move(key), QString(boolTag) + (value ? "true" : "false"));
    co_await std::move(task);
}

QCoro::Task<std::optional<qint64>> PlatformPOSPreferencesStore::getInt(QString key)
{
    const std::optional<QString> text = stored(key);
    if (!text || !text->startsWith(intTag))
        co_return std::nullopt;
    bool ok = false;
    const qint64 number = text->sliced(intTag.size()).toLongLong(&ok, 10);
    if (!ok)
        co_return std::nullopt;
    co_return number;
}

QCoro::Task<> PlatformPOSPreferencesStore::setInt(QString key, qint64 value)
{
    auto task = write(std::move(key), QString(intTag) + QString::number(value));
    co_await std::move(task);
}

QCoro::Task<> PlatformPOSPreferencesStore::remove(QString key)
{
    auto task = write(std::move(key), std::nullopt);
    co_await std::move(task);
}

} // namespace quorvale
