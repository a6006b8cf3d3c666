#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace quorvale {

// A text that a higher layer owns and changes (the cashier's language, the skin on screen).
// Shared code reads and follows it through this and never names its owner.
class PosTextSource
{
public:
    virtual ~PosTextSource() = default;
    virtual QString current() const = 0;
    // Calls `changed` with the text after every change of its owner, for as long as both
    // `receiver` and the owner live. The source itself may go away meanwhile.
    virtual void watch(QObject *receiver, std::function<void(const QString &)> changed) const = 0;
};

// The text that `read` gives of a QObject, announced by its `notify` signal.
template <class Owner>
class PosObjectTextSource final : public PosTextSource
{
public:
    using Notify = void (Owner::*)();
    using Read = QString (Owner::*)() const;

    PosObjectTextSource(Owner &owner, Notify notify, Read read)
        : m_owner(&owner), m_notify(notify), m_read(read)
    {
    }

    QString current() const override { return (m_owner->*m_read)(); }

    void watch(QObject *receiver, std::function<void(const QString &)> changed) const override
    {
        QObject::connect(m_owner, m_notify, receiver,
                         [owner = m_owner, read = m_read, changed = std::move(changed)] {
                             changed((owner->*read)());
                         });
    }

private:
    Owner *m_owner;
    Notify m_notify;
    Read m_read;
};

template <class Owner>
std::unique_ptr<PosTextSource> posObjectTextSource(Owner &owner, void (Owner::*notify)(),
                                                   QString (Owner::*read)() const)
{
    return std::make_unique<PosObjectTextSource<Owner>>(owner, notify, read);
}

} // namespace quorvale
