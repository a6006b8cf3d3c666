#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>

namespace quorvale {

// One completion that any number of callers wait for: a coroutine's task can be awaited only
// once, so a shared run finishes this instead.
class CashierCompletion : public QObject
{
    Q_OBJECT
public:
    bool isDone() const { return m_done; }
    void finish()
    {
        if (m_done)
            return;
        m_done = true;
        emit finished();
    }

    // Completes when the run finishes (at once when it has).
    static QCoro::Task<> wait(std::shared_ptr<CashierCompletion> completion);

signals:
    void finished();

private:
    bool m_done = false;
};

} // namespace quorvale
