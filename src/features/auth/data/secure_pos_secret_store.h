#pragma once

#include "features/auth/data/pos_credentials_file.h"
#include "features/auth/data/pos_keychain.h"
#include "features/auth/data/pos_secret_store.h"
#include "shared/platform/pos_module.h"

#include <memory>

namespace quorvale {

// The system keychain through QtKeychain, in the keychain module, which is loaded on the first
// call. Without the module no keychain answers, and the credentials go to the file.
class QtKeychainPOSKeychain : public POSKeychain
{
public:
    QtKeychainPOSKeychain();
    ~QtKeychainPOSKeychain() override;

    QCoro::Task<Answer> read(QString key) override;
    QCoro::Task<Outcome> write(QString key, QString value) override;
    QCoro::Task<Outcome> remove(QString key) override;

private:
    PosModuleObject<POSKeychain> m_keychain { posKeychainModule, posMakeKeychainEntry };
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
