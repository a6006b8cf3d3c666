#pragma once

#include "core/scope.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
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
};

extern const Provider<POSSecretStore> posSecretStoreProvider;

} // namespace quorvale
