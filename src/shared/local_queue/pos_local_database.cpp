#include "shared/local_queue/pos_local_database.h"

#include "shared/platform/pos_private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QStandardPaths>
#include <QThread>

#include <atomic>

namespace quorvale {

POSLocalDatabaseException::POSLocalDatabaseException(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}

POSLocalDatabaseException POSLocalDatabaseException::fromSqlError(const QSqlError &error)
{
    QString text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("The local queue database failed.");
    return POSLocalDatabaseException(text);
}

POSLocalConnection::POSLocalConnection(QSqlDatabase database)
    : m_database(std::move(database))
{
}

POSLocalConnection::~POSLocalConnection()
{
    m_statements.clear();
    m_database.close();
}

QSqlQuery &POSLocalConnection::run(const QString &sql, const QVariantList &binds)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery query(m_database);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            throw POSLocalDatabaseException::fromSqlError(query.lastError());
        it = m_statements.insert(sql, query);
    }
    QSqlQuery &query = *it;
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant &value = binds.at(i);
        // The driver binds a null QString as NULL; text columns are NOT NULL and "" is meant.
        if (value.typeId() == QMetaType::QString
            && static_cast<const QString *>(value.constData())->isNull())
            query.bindValue(i, QStringLiteral(""));
        else
            query.bindValue(i, value);
    }
    if (!query.exec()) {
        const auto error = POSLocalDatabaseException::fromSqlError(query.lastError());
        query.finish();
        throw error;
    }
    return query;
}

QList<QSqlRecord> POSLocalConnection::select(const QString &sql, const QVariantList &binds)
{
    QSqlQuery &query = run(sql, binds);
    QList<QSqlRecord> rows;
    while (query.next())
        rows.append(query.record());
    // An unfinished select would hold the read transaction open and delay later commits.
    query.finish();
    return rows;
}

POSLocalConnection::Changes POSLocalConnection::execute(
    const QString &sql, const QVariantList &binds)
{
    QSqlQuery &query = run(sql, binds);
    Changes changes { query.numRowsAffected(), query.lastInsertId().toLongLong() };
    query.finish();
    return changes;
}

QList<POSLocalQueueItem> POSLocalConnection::selectItems(
    const QString &condition, const QVariantList &binds)
{
    static const QString head = QStringLiteral("SELECT %1 FROM %2 ")
                                    .arg(POSLocalQueueItemsTable::columns().join(u", "),
                                        POSLocalQueueItemsTable::tableName());
    QList<POSLocalQueueItem> items;
    for (const QSqlRecord &row : select(head + condition, binds))
        items.append(POSLocalQueueItemsTable::map(row));
    return items;
}

qint64 POSLocalConnection::insert(const POSLocalQueueItemsCompanion &row)
{
    const QStringList missing = row.missingForInsert();
    if (!missing.isEmpty()) {
        throw POSLocalDatabaseException(
            QStringLiteral("Missing required column: %1.").arg(missing.join(u", ")));
    }
    QStringList names;
    QStringList marks;
    QVariantList binds;
    for (const auto &[name, value] : row.presentColumns()) {
        names.append(name);
        marks.append(QStringLiteral("?"));
        binds.append(value);
    }
    const QString sql
        = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(POSLocalQueueItemsTable::tableName(), names.join(u", "), marks.join(u", "));
    return execute(sql, binds).lastInsertId;
}

int POSLocalConnection::update(
    const POSLocalQueueItemsCompanion &changes, const QString &condition, const QVariantList &binds)
{
    QStringList assignments;
    QVariantList values;
    for (const auto &[name, value] : changes.presentColumns()) {
        assignments.append(name + QStringLiteral(" = ?"));
        values.append(value);
    }
    if (assignments.isEmpty())
        return 0;
    const QString sql
        = QStringLiteral("UPDATE %1 SET %2 %3")
              .arg(POSLocalQueueItemsTable::tableName(), assignments.join(u", "), condition);
    return execute(sql, values + binds).rowsAffected;
}

void POSLocalConnection::rollback()
{
    try {
        execute(QStringLiteral("ROLLBACK"));
    } catch (const POSLocalDatabaseException &) {
        // SQLite may already have rolled back on its own (disk full, I/O error).
    }
}

struct POSLocalQueryExecutor::Worker {
    QString directory;
    std::function<void(POSLocalConnection &)> openStep;
    QString connectionName;
    QObject context; // lives on the worker thread; jobs are queued to it
    std::unique_ptr<POSLocalConnection> connection;
    std::exception_ptr failure;

    void ensureOpen()
    {
        if (connection || failure)
            return;
        try {
            open();
        } catch (...) {
            failure = std::current_exception();
            connection.reset();
            QSqlDatabase::removeDatabase(connectionName);
        }
    }

    void open()
    {
        const QString base
            = directory.isEmpty() ? platformApplicationSupportDirectory() : directory;
        if (base.isEmpty()) {
            throw POSLocalDatabaseException(
                QStringLiteral("The application support directory cannot be found."));
        }
        const QString folder = QDir(base).filePath(folderName());
        if (!posEnsurePrivateFolder(folder)) {
            throw POSLocalDatabaseException(QStringLiteral("Cannot create the folder %1.")
                                                .arg(QDir::toNativeSeparators(folder)));
        }
        const QString path = QDir(folder).filePath(fileName());
        {
            QSqlDatabase database
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
            database.setDatabaseName(path);
            if (!database.open())
                throw POSLocalDatabaseException::fromSqlError(database.lastError());
            connection = std::make_unique<POSLocalConnection>(database);
        }
        // Before anything is written: SQLite gives its journal files the file's own
        // permissions (the rollback journal of files written by earlier versions, the
        // write-ahead log and its index now).
        posKeepFilePrivate(path);
        for (const QLatin1String suffix : { QLatin1String("-journal"), QLatin1String("-wal"),
                 QLatin1String("-shm") }) {
            posKeepFilePrivate(path + suffix);
        }
        if (openStep)
            openStep(*connection);
        // Write-ahead log with a full sync on every commit: a commit is on disk when it
        // returns, as with the rollback journal, for one sync of the log instead of four
        // (journal, its header, the file, the journal's removal). A process killed mid-write
        // leaves a log whose unfinished commit the next open ignores. Both settings come after
        // the schema step so that nothing runs before it; the log mode is kept in the file.
        connection->execute(QStringLiteral("PRAGMA journal_mode = WAL"));
        connection->execute(QStringLiteral("PRAGMA synchronous = FULL"));
    }

    void shutDown()
    {
        connection.reset();
        QSqlDatabase::removeDatabase(connectionName);
        QThread::currentThread()->quit();
    }
};

POSLocalQueryExecutor::POSLocalQueryExecutor(QString applicationSupportDirectory)
    : m_worker(std::make_unique<Worker>())
{
    static std::atomic<int> counter { 0 };
    m_worker->directory = std::move(applicationSupportDirectory);
    m_worker->connectionName = QStringLiteral("pos_local_queue_%1").arg(++counter);
}

POSLocalQueryExecutor::~POSLocalQueryExecutor()
{
    close();
}

void POSLocalQueryExecutor::setOpenStep(std::function<void(POSLocalConnection &)> step)
{
    Q_ASSERT_X(!m_thread, "POSLocalQueryExecutor", "open step set after the first statement");
    m_worker->openStep = std::move(step);
}

void POSLocalQueryExecutor::post(Job job)
{
    if (m_closed) {
        job(nullptr,
            std::make_exception_ptr(
                POSLocalDatabaseException(QStringLiteral("The local queue database is closed."))));
        return;
    }
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("pos_local_queue"));
        m_worker->context.moveToThread(m_thread);
        m_thread->start();
    }
    Worker *worker = m_worker.get();
    QMetaObject::invokeMethod(
        &worker->context,
        [worker, job = std::move(job)] {
            worker->ensureOpen();
            job(worker->connection.get(), worker->failure);
        },
        Qt::QueuedConnection);
}

void POSLocalQueryExecutor::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (!m_thread)
        return;
    // Queued behind every job handed over before, so those still run.
    Worker *worker = m_worker.get();
    QMetaObject::invokeMethod(
        &worker->context, [worker] { worker->shutDown(); }, Qt::QueuedConnection);
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

QString POSLocalQueryExecutor::folderName()
{
    return QStringLiteral("quorvale_pos");
}

QString POSLocalQueryExecutor::fileName()
{
    return QStringLiteral("pos_local_queue.sqlite");
}

QString POSLocalQueryExecutor::platformApplicationSupportDirectory()
{
    // The per-user data folder that holds this maker's applications ($XDG_DATA_HOME/quorvale
    // on Linux): the parent of the application's own data location.
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (appData.isEmpty())
        return {};
    return QFileInfo(appData).absolutePath();
}

std::unique_ptr<POSLocalQueryExecutor> openPOSLocalDatabase(QString applicationSupportDirectory)
{
    return std::make_unique<POSLocalQueryExecutor>(std::move(applicationSupportDirectory));
}

POSLocalDatabase::POSLocalDatabase(std::unique_ptr<POSLocalQueryExecutor> executor)
    : m_executor(std::move(executor))
{
    m_executor->setOpenStep(&POSLocalDatabase::openStep);
}

POSLocalDatabase::~POSLocalDatabase()
{
    m_executor->close();
}

namespace {

int userVersion(POSLocalConnection &connection)
{
    const QList<QSqlRecord> rows = connection.select(QStringLiteral("PRAGMA user_version"));
    return rows.isEmpty() ? 0 : rows.first().value(0).toInt();
}

} // namespace

void POSLocalDatabase::openStep(POSLocalConnection &connection)
{
    createSchema(connection);
    // The claim walks pending rows of one type in claim order and the summary counts the
    // unfinished rows by type, without reading the finished rows that a terminal keeps for
    // ever. Files of version 1 made before get it on their next open; a build without it
    // opens a file with it as before.
    connection.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_pos_local_queue_claim ON pos_local_queue_items "
        "(status, queue_type, priority DESC, created_at, available_at)"));
}

void POSLocalDatabase::createSchema(POSLocalConnection &connection)
{
    if (userVersion(connection) == schemaVersion)
        return;
    // All or nothing: a crash while creating leaves a file that is created again next time.
    // The version is read again inside the write transaction: another connection that was
    // creating the file meanwhile has finished, and its schema is taken as it is.
    connection.transaction([&] {
        const int version = userVersion(connection);
        if (version == schemaVersion)
            return;
        if (version != 0) {
            throw POSLocalDatabaseException(
                QStringLiteral("The local queue database has schema version %1; this app reads "
                               "version %2 and has no upgrade from it.")
                    .arg(version)
                    .arg(schemaVersion));
        }
        connection.execute(POSLocalQueueItemsTable::createStatement());
        connection.execute(QStringLiteral("CREATE UNIQUE INDEX idx_pos_local_queue_dedupe_key "
                                          "ON pos_local_queue_items (dedupe_key)"));
        connection.execute(QStringLiteral("CREATE INDEX idx_pos_local_queue_due ON "
                                          "pos_local_queue_items (status, available_at, "
                                          "priority)"));
        connection.execute(QStringLiteral("PRAGMA user_version = 1"));
    });
}

} // namespace quorvale
