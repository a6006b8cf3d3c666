/*
 * Stores and fetches secrets through coroutines that choose between a keychain adapter and a
 * credentials file. The adapter turns a keychain module that gives no object into an ordinary
 * finished answer, so the store has one set of outcomes to branch on. The store's operations then
 * pass the place they settled on to report(), which compares it with holder(), the shared state
 * that read() also consults before naming the file.
 */
#include "features/auth/data/secure_pos_secret_store.h"
#include "core/pos_logging.h"

#include <memory>

namespace quorvale {

namespace {

// Wraps a ready value in a task, for functions that return a QCoro task without being coroutines
// themselves.
template <class T> QCoro::Task<T> answerAtOnce(T answer)
{
    co_return answer;
}

} // namespace

const Provider<POSSecretStore> posSecretStoreProvider { { "posSecretStoreProvider" },
    [](Scope &) { return std::make_unique<SecurePOSSecretStore>(); } };

QtKeychainPOSKeychain::QtKeychainPOSKeychain() = default;

QtKeychainPOSKeychain::~QtKeychainPOSKeychain() = default;

QCoro::Task<POSKeychain::Answer> QtKeychainPOSKeychain::read(QString key)
{
    if (POSKeychain *system = m_keychain.get())
        return system->read(std::move(key));
    return answerAtOnce(Answer {});
}

QCoro::Task<POSKeychain::Outcome> QtKeychainPOSKeychain::write(QString key, QString value)
{
    if (POSKeychain *system = m_keychain.get())
        return system->write(std::move(key), std::move(value));
    return answerAtOnce(Outcome::unavailable);
}

QCoro::Task<POSKeychain::Outcome> QtKeychainPOSKeychain::remove(QString key)
{
    if (POSKeychain *system = m_keychain.get())
        return system->remove(std::move(key));
    return answerAtOnce(Outcome::unavailable);
}

SecurePOSSecretStore::SecurePOSSecretStore()
    : SecurePOSSecretStore(std::make_unique<QtKeychainPOSKeychain>(),
        PosCredentialsFile(PosCredentialsFile::defaultPath()))
{
}

// Takes ownership of the keychain, which must not be null: the store's methods call through it
// without a check.
SecurePOSSecretStore::SecurePOSSecretStore(
    std::unique_ptr<POSKeychain> keychain, PosCredentialsFile file)
    : m_keychain(std::move(keychain))
    , m_file(std::move(file))
{
}

SecurePOSSecretStore::~SecurePOSSecretStore() = default;

void SecurePOSSecretStore::report(POSCredentialHolder where)
{
    if (where == holder())
        return;
    switch (where) {
    case POSCredentialHolder::keychain:
        qCInfo(lcPosAuth, "Terminal credentials are kept in the system keychain.");
        break;
    case POSCredentialHolder::credentialsFile:
        // Said only when it is so: a file whose permissions could not be narrowed is named
        // as such.
        qCInfo(lcPosAuth).noquote() << "No system keychain answered; terminal credentials are kept in"
                          << m_file.path()
                          << (m_file.isPrivate() ? "(readable by this user only)."
                                                 : "(its permissions could not be limited to "
                                                   "this user).");
        break;
    case POSCredentialHolder::memory:
        qCWarning(lcPosAuth,
            "Neither the system keychain nor the credentials file can keep the terminal's "
            "credentials; they last until the terminal closes.");
        break;
    case POSCredentialHolder::unknown:
        break;
    }
    setHolder(where);
}

QCoro::Task<std::optional<QString>> SecurePOSSecretStore::read(QString key)
{
    const QHash<QString, QString> kept = m_file.entries();
    if (const auto it = kept.constFind(key); it != kept.constEnd()) {
        report(POSCredentialHolder::credentialsFile);
        co_return *it;
    }
    const POSKeychain::Answer answer = co_await m_keychain->read(key);
    // Without a keychain, the file is where the next write goes.
    const bool answered = answer.outcome != POSKeychain::Outcome::unavailable;
    // Once a failed write has reported memory, an unavailable keychain must not change that to the
    // file. Otherwise an answering keychain is named only if the file is empty: with one other key
    // still in the file, the file is reported.
    if (answered || holder() != POSCredentialHolder::memory)
        report(answered && kept.isEmpty() ? POSCredentialHolder::keychain
                                          : POSCredentialHolder::credentialsFile);
    // The other outcomes all read as no value, so the caller cannot tell an unavailable keychain
    // from a key that is not there.
    if (answer.outcome == POSKeychain::Outcome::done)
        co_return answer.value;
    co_return std::nullopt;
}

QCoro::Task<> SecurePOSSecretStore::write(QString key, QString value)
{
    if (co_await m_keychain->write(key, value) == POSKeychain::Outcome::done) {
        // The file's copy, if any, is older than what the keychain now holds.
        try {
            m_file.remove(key);
        } catch (const POSSecretStoreException &) {
        }
        co_await moveFileIntoKeychain();
        co_return;
    }
    try {
        m_file.write(key, value);
    } catch (const POSSecretStoreException &) {
        // Neither place took the value, so the exception goes on to the caller after the report.
        report(POSCredentialHolder::memory);
        throw;
    }
    report(POSCredentialHolder::credentialsFile);
}

QCoro::Task<> SecurePOSSecretStore::moveFileIntoKeychain()
{
    const QHash<QString, QString> kept = m_file.entries();
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it) {
        // The keychain write comes before the removal, so a refusal leaves the entry in the file.
        // With two entries and the second refused, the first has moved, the second stays and the
        // file is reported.
        if (co_await m_keychain->write(it.key(), it.value()) != POSKeychain::Outcome::done)
            break;
        try {
            m_file.remove(it.key());
        } catch (const POSSecretStoreException &) {
            break;
        }
    }
    report(m_file.entries().isEmpty() ? POSCredentialHolder::keychain
                                      : POSCredentialHolder::credentialsFile);
}

// Both places are cleared because read() would return an entry left in the file. An exception from
// the file is not caught here and skips the report.
QCoro::Task<> SecurePOSSecretStore::remove(QString key)
{
    const POSKeychain::Outcome outcome = co_await m_keychain->remove(key);
    // Also when the keychain answers: the file may still hold an entry from before it did.
    m_file.remove(key);
    if (outcome == POSKeychain::Outcome::unavailable)
        report(POSCredentialHolder::credentialsFile);
}

} // namespace quorvale
