/*
 * Persists named JSON objects in a SQLite table, one row per area. Opening prepares the folder and
 * the table, then loads every row into memory and only then marks the store usable; saving is
 * refused until that has happened. A save updates the in-memory copy after its commit, so the copy
 * matches what was last read or committed. Failures are described through the error pointer, which
 * is written unchecked and so must not be null.
 */
#include "demo/demo_store.h"

#include "shared/platform/pos_private_files.h"

#include <QDir>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace quorvale::test {

namespace {

QString sqlError(const QString &what, const QSqlError &error)
{
    return QStringLiteral("%1: %2").arg(what, error.text());
}

} // namespace

DemoStore::DemoStore(QString folder)
    : m_folder(std::move(folder))
{
    // Qt registers connections by name for the whole process, so each store needs its own name; a
    // second one under the same name would replace the first.
    static std::atomic<int> counter { 0 };
    m_connection = QStringLiteral("quorvale_demo_store_%1").arg(++counter);
}

DemoStore::~DemoStore()
{
    // A store that was never opened has no connection to remove. The handle used for closing is a
    // temporary, gone before removeDatabase, which expects no handle to be in use.
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QString DemoStore::path() const
{
    return QDir(m_folder).filePath(QLatin1String(fileName));
}

bool DemoStore::open(QString *error)
{
    if (!posEnsurePrivateFolder(m_folder)) {
        *error = QStringLiteral("cannot create the folder %1").arg(m_folder);
        return false;
    }
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        database.setDatabaseName(path());
        if (!database.open()) {
            *error = sqlError(path(), database.lastError());
            return false;
        }
    }
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    posKeepFilePrivate(path());
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS demo_area ("
                                   "area TEXT PRIMARY KEY NOT NULL, state TEXT NOT NULL)"))) {
        *error = sqlError(path(), query.lastError());
        return false;
    }
    if (!query.exec(QStringLiteral("SELECT area, state FROM demo_area"))) {
        *error = sqlError(path(), query.lastError());
        return false;
    }
    // Rows are gathered here first, so a damaged third row leaves m_saved without the first two
    // and the store closed to save.
    QHash<QString, QJsonObject> saved;
    while (query.next()) {
        const QString area = query.value(0).toString();
        QJsonParseError parse;
        const QJsonDocument document
            = QJsonDocument::fromJson(query.value(1).toString().toUtf8(), &parse);
        // Half a day is no day: a damaged area stops the start instead of being replaced.
        if (parse.error != QJsonParseError::NoError || !document.isObject()) {
            *error = QStringLiteral("%1: the saved state of \"%2\" cannot be read (%3)")
                         .arg(path(), area, parse.errorString());
            return false;
        }
        saved.insert(area, document.object());
    }
    m_saved = saved;
    m_open = true;
    return true;
}

bool DemoStore::save(const QHash<QString, QJsonObject> &areas, QString *error)
{
    if (!m_open) {
        *error = QStringLiteral("the demo's file is not open");
        return false;
    }
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    if (!database.transaction()) {
        *error = sqlError(path(), database.lastError());
        return false;
    }
    QSqlQuery query(database);
    // The area is the primary key, so a row is replaced rather than doubled; areas that are not
    // passed keep their rows.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO demo_area (area, state) VALUES (?, ?)"));
    for (auto it = areas.constBegin(); it != areas.constEnd(); ++it) {
        query.bindValue(0, it.key());
        query.bindValue(
            1, QString::fromUtf8(QJsonDocument(it.value()).toJson(QJsonDocument::Compact)));
        if (!query.exec()) {
            *error = sqlError(path(), query.lastError());
            database.rollback();
            return false;
        }
    }
    if (!database.commit()) {
        *error = sqlError(path(), database.lastError());
        database.rollback();
        return false;
    }
    // Merged rather than assigned, because areas left out of this save are still in the file.
    for (auto it = areas.constBegin(); it != areas.constEnd(); ++it)
        m_saved.insert(it.key(), it.value());
    return true;
}

} // namespace quorvale::test
