#pragma once

#include <QString>

#include <QCoro/QCoroTask>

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

// QtKeychain lives in a module of its own, loaded on the first credential read or written: a
// fresh terminal shows its first screen without it. The entry point makes one keychain, which
// its caller owns (a function without arguments that returns a new POSKeychain).
inline const QString posKeychainModule = QStringLiteral("quorvale_pos_keychain");
inline constexpr const char *posMakeKeychainEntry = "quorvalePosMakeKeychain";
// The keychain's service name, under which every entry is kept.
inline constexpr const char *posKeychainServiceName = "quorvale_pos";

} // namespace quorvale
