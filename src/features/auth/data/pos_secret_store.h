#pragma once

#include "core/scope.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace quorvale {

// A write or delete that the platform's credential store refused. The message names the key's
// purpose only; it never carries the value.
class POSSecretStoreException : public std::exception
{
public:
    explicit POSSecretStoreException(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {
    }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// Where the terminal's credentials are kept.
enum class POSCredentialHolder {
    unknown,         // nothing read or written yet
    keychain,        // the system keychain
    credentialsFile, // no keychain answered: the private credentials file
    memory,          // neither could take them: they last for this run only
};

// The secure credential store. `read` gives nothing for a missing entry and when the store
// cannot be read; `write` and `remove` fail with POSSecretStoreException when the store refuses,
// so the caller can keep the credential in memory instead.
class POSSecretStore
{
public:
    virtual ~POSSecretStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;

    // Where credentials are kept, as far as the store has found out; the listener hears every
    // change (one listener: the screens that show it).
    POSCredentialHolder holder() const { return m_holder; }
    void setHolderListener(std::function<void(POSCredentialHolder)> listener)
    {
        m_listener = std::move(listener);
    }

protected:
    void setHolder(POSCredentialHolder holder)
    {
        if (holder == m_holder)
            return;
        m_holder = holder;
        if (m_listener)
            m_listener(holder);
    }

private:
    POSCredentialHolder m_holder = POSCredentialHolder::unknown;
    std::function<void(POSCredentialHolder)> m_listener;
};

extern const Provider<POSSecretStore> posSecretStoreProvider;

} // namespace quorvale
