#pragma once

#include "features/auth/data/secure_pos_secret_store.h"

#include <QHash>

#include <memory>

namespace quorvale::test {

// A system keychain that a test switches on and off: the entries live in a shared record, so
// they outlast the store that uses them (the next start of the same device finds them again).
class FakeKeychain : public POSKeychain
{
public:
    struct Contents {
        bool available = true;
        QHash<QString, QString> values;
        int writes = 0;
    };

    explicit FakeKeychain(std::shared_ptr<Contents> contents) : m_contents(std::move(contents)) {}

    QCoro::Task<Answer> read(QString key) override
    {
        if (!m_contents->available)
            co_return Answer {};
        const auto it = m_contents->values.constFind(key);
        if (it == m_contents->values.constEnd())
            co_return Answer { Outcome::notFound, {} };
        co_return Answer { Outcome::done, *it };
    }
    QCoro::Task<Outcome> write(QString key, QString value) override
    {
        if (!m_contents->available)
            co_return Outcome::unavailable;
        ++m_contents->writes;
        m_contents->values.insert(key, value);
        co_return Outcome::done;
    }
    QCoro::Task<Outcome> remove(QString key) override
    {
        if (!m_contents->available)
            co_return Outcome::unavailable;
        co_return m_contents->values.remove(key) ? Outcome::done : Outcome::notFound;
    }

private:
    std::shared_ptr<Contents> m_contents;
};

} // namespace quorvale::test
