#pragma once

#include "features/auth/data/pos_credentials_file.h"
#include "features/auth/data/pos_secret_store.h"

#include <QObject>

#include <memory>

namespace quorvale {

// The platform keychain as the secret store sees it: each call either gets the keychain's
// answer or finds no keychain that answers.
class POSKeychain
{
public:
    enum class Outcome { done, notFound, unavailable };
    struct Answer {
        Outcome outcome = Outcome::unavailable;
        QString value;
    };
    virtual ~POSKeychain() = default;
    virtual QCoro::Task<Answer> read(QString key) = 0;
    // done or unavailable (a keychain that refuses counts as none).
    virtual QCoro::Task<Outcome> write(QString key, QString value) = 0;
    virtual QCoro::Task<Outcome> remove(QString key) = 0;
};

// The system keychain through QtKeychain, all entries under one service name, never with
// QtKeychain's own plain-text fallback. Jobs still running when it goes away are deleted with
// it, and whoever awaited them is never resumed.
class QtKeychainPOSKeychain : public POSKeychain
{
public:
    static constexpr const char *serviceName = "quorvale_pos";

    QCoro::Task<Answer> read(QString key) override;
    QCoro::Task<Outcome> write(QString key, QString value) override;
    QCoro::Task<Outcome> remove(QString key) override;

private:
    QObject m_jobs; // parent of the running jobs
};

// The terminal's secret store. The system keychain holds the credentials whenever it answers;
// a device without one (a kiosk session, a bare X session) keeps them in the private
// credentials file instead, so a power cut never costs the pairing. Credentials never go into
// the preferences.
//
// Every write tries the keychain first. When it takes the write, whatever the file still holds
// moves into the keychain too and the file goes away; when it does not, the value goes to the
// file. An entry of the file is therefore always newer than the keychain's entry of the same
// key, and reads look there first. Where the credentials are kept is written to the log once,
// and again whenever it changes.
class SecurePOSSecretStore : public POSSecretStore
{
public:
    // The system keychain and the credentials file of the terminal's data folder.
    SecurePOSSecretStore();
    SecurePOSSecretStore(std::unique_ptr<POSKeychain> keychain, PosCredentialsFile file);
    ~SecurePOSSecretStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    const PosCredentialsFile &file() const { return m_file; }

private:
    QCoro::Task<> moveFileIntoKeychain();
    void report(POSCredentialHolder holder);

    std::unique_ptr<POSKeychain> m_keychain;
    PosCredentialsFile m_file;
};

} // namespace quorvale
