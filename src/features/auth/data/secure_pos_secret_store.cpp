#include "features/auth/data/secure_pos_secret_store.h"

#include <QCoro/QCoroSignal>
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
    JobPtr<Job> job(new Job(QString::fromLatin1(SecurePOSSecretStore::serviceName), owner));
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

} // namespace

const Provider<POSSecretStore> posSecretStoreProvider { { "posSecretStoreProvider" },
    [](Scope &) { return std::make_unique<SecurePOSSecretStore>(); } };

QCoro::Task<std::optional<QString>> SecurePOSSecretStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(key, &m_jobs);
    const QKeychain::Error error = co_await run(job.get());
    if (error != QKeychain::NoError)
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<> SecurePOSSecretStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(key, &m_jobs);
    job->setTextData(value);
    const QKeychain::Error error = co_await run(job.get());
    if (error != QKeychain::NoError)
        throw POSSecretStoreException(
            QStringLiteral("The keychain refused to store a credential."));
}

QCoro::Task<> SecurePOSSecretStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(key, &m_jobs);
    const QKeychain::Error error = co_await run(job.get());
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        throw POSSecretStoreException(
            QStringLiteral("The keychain refused to delete a credential."));
}

} // namespace quorvale
