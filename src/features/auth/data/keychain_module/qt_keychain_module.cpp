// The keychain module: the system keychain through QtKeychain.

#include "features/auth/data/pos_keychain.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QPointer>
#include <qt6keychain/keychain.h>

#include <memory>

namespace quorvale {

namespace {

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

template <class Job> using JobPtr = std::unique_ptr<Job, DeleteLater>;

template <class Job> JobPtr<Job> makeJob(const QString &key, QObject *owner)
{
    JobPtr<Job> job(new Job(QString::fromLatin1(posKeychainServiceName), owner));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Runs a job to its end and gives its error code.
QCoro::Task<QKeychain::Error> run(QKeychain::Job *job)
{
    // Some back ends finish inside start(); the flag catches that before the wait begins.
    auto finished = std::make_shared<bool>(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [finished] { *finished = true; });
    QPointer<QKeychain::Job> guard(job);
    job->start();
    if (!*finished && guard)
        co_await qCoro(job, &QKeychain::Job::finished);
    co_return guard ? guard->error() : QKeychain::OtherError;
}

// All entries under one service name, never with QtKeychain's own plain-text fallback. Jobs
// still running when it goes away are deleted with it, and whoever awaited them is never
// resumed.
class QtKeychain : public POSKeychain
{
public:
    QCoro::Task<Answer> read(QString key) override
    {
        auto job = makeJob<QKeychain::ReadPasswordJob>(key, &m_jobs);
        const QKeychain::Error error = co_await run(job.get());
        if (error == QKeychain::NoError)
            co_return Answer { Outcome::done, job->textData() };
        co_return Answer { error == QKeychain::EntryNotFound ? Outcome::notFound
                                                             : Outcome::unavailable,
            {} };
    }

    QCoro::Task<Outcome> write(QString key, QString value) override
    {
        auto job = makeJob<QKeychain::WritePasswordJob>(key, &m_jobs);
        job->setTextData(value);
        const QKeychain::Error error = co_await run(job.get());
        co_return error == QKeychain::NoError ? Outcome::done : Outcome::unavailable;
    }

    QCoro::Task<Outcome> remove(QString key) override
    {
        auto job = makeJob<QKeychain::DeletePasswordJob>(key, &m_jobs);
        const QKeychain::Error error = co_await run(job.get());
        if (error == QKeychain::NoError)
            co_return Outcome::done;
        co_return error == QKeychain::EntryNotFound ? Outcome::notFound : Outcome::unavailable;
    }

private:
    QObject m_jobs; // parent of the running jobs
};

} // namespace

} // namespace quorvale

extern "C" Q_DECL_EXPORT quorvale::POSKeychain *quorvalePosMakeKeychain()
{
    return new quorvale::QtKeychain;
}
