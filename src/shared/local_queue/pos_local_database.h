#pragma once

#include "shared/local_queue/pos_local_queue_item.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

class QThread;
class QSqlError;

namespace quorvale {

// An error of the local database: the folder, the file, a constraint, the disk.
class POSLocalDatabaseException : public std::exception
{
public:
    explicit POSLocalDatabaseException(QString message);
    static POSLocalDatabaseException fromSqlError(const QSqlError &error);

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// The connection as the worker thread sees it. Only work handed to POSLocalQueryExecutor::run
// touches it. Statements are prepared once and kept; every value is a bound parameter.
class POSLocalConnection
{
public:
    struct Changes {
        int rowsAffected = 0;
        qint64 lastInsertId = 0;
    };

    explicit POSLocalConnection(QSqlDatabase database);
    ~POSLocalConnection();
    POSLocalConnection(const POSLocalConnection &) = delete;
    POSLocalConnection &operator=(const POSLocalConnection &) = delete;

    // Every row of a query, read to the end, so that no statement stays open.
    QList<QSqlRecord> select(const QString &sql, const QVariantList &binds = {});
    Changes execute(const QString &sql, const QVariantList &binds = {});

    QList<POSLocalQueueItem> selectItems(const QString &condition, const QVariantList &binds = {});
    // Reports a lacking required column before SQLite sees the row.
    qint64 insert(const POSLocalQueueItemsCompanion &row);
    int update(const POSLocalQueueItemsCompanion &changes, const QString &condition,
        const QVariantList &binds);

    // Runs `body` in one write transaction; anything it throws rolls the whole of it back.
    template <class F> auto transaction(F &&body) -> decltype(body())
    {
        execute(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                execute(QStringLiteral("COMMIT"));
            } else {
                auto result = body();
                execute(QStringLiteral("COMMIT"));
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

private:
    QSqlQuery &run(const QString &sql, const QVariantList &binds);
    void rollback();

    QSqlDatabase m_database;
    QHash<QString, QSqlQuery> m_statements;
};

// The lazily opened executor: the first statement resolves the folder, opens the file on a
// worker thread of its own and runs the open step; statements then run there one at a time.
// A failure to open is kept and given to every later statement.
class POSLocalQueryExecutor
{
public:
    using Job = std::function<void(POSLocalConnection *connection, std::exception_ptr failure)>;

    // `applicationSupportDirectory` empty: the platform's directory of the current user.
    explicit POSLocalQueryExecutor(QString applicationSupportDirectory = {});
    ~POSLocalQueryExecutor();
    POSLocalQueryExecutor(const POSLocalQueryExecutor &) = delete;
    POSLocalQueryExecutor &operator=(const POSLocalQueryExecutor &) = delete;

    // Runs once on the worker right after the file opened, before any statement.
    void setOpenStep(std::function<void(POSLocalConnection &)> step);

    // Hands `work` to the worker thread; the caller awaits its result on its own thread.
    template <class T> QCoro::Task<T> run(std::function<T(POSLocalConnection &)> work)
    {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        post([promise, work = std::move(work)](
                 POSLocalConnection *connection, std::exception_ptr failure) {
            try {
                if (failure)
                    std::rethrow_exception(failure);
                if constexpr (std::is_void_v<T>)
                    work(*connection);
                else
                    promise->addResult(work(*connection));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        co_return co_await future;
    }

    // Runs what was handed over so far, then closes the connection and ends the thread.
    void close();

    static QString folderName();
    static QString fileName();
    static QString platformApplicationSupportDirectory();

private:
    struct Worker;
    void post(Job job);

    std::unique_ptr<Worker> m_worker;
    QThread *m_thread = nullptr;
    bool m_closed = false;
};

std::unique_ptr<POSLocalQueryExecutor> openPOSLocalDatabase(
    QString applicationSupportDirectory = {});

// The queue's database: one table, schema version 1.
class POSLocalDatabase
{
public:
    static constexpr int schemaVersion = 1;

    explicit POSLocalDatabase(std::unique_ptr<POSLocalQueryExecutor> executor);
    ~POSLocalDatabase();

    template <class T> QCoro::Task<T> run(std::function<T(POSLocalConnection &)> work)
    {
        return m_executor->run<T>(std::move(work));
    }

    void close() { m_executor->close(); }

    // Creates the schema in a new file and the claim index in any file of this version; a
    // file of another version is refused, not changed.
    static void openStep(POSLocalConnection &connection);

private:
    static void createSchema(POSLocalConnection &connection);

    std::unique_ptr<POSLocalQueryExecutor> m_executor;
};

} // namespace quorvale
