#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QTimer>

namespace quorvale::test {

// Something a scripted call waits for until the test lets it go: a fake holds its answer on a
// gate the test opens, so that what the test checks meanwhile does not depend on how fast the
// machine is.
class Gate
{
public:
    Gate() { m_signal.setSingleShot(true); }
    bool isOpen() const { return m_open; }
    void open()
    {
        m_open = true;
        m_signal.start(0);
    }
    QCoro::Task<> wait()
    {
        if (!m_open)
            co_await qCoro(&m_signal, &QTimer::timeout);
    }

private:
    bool m_open = false;
    QTimer m_signal; // fired once by open()
};

} // namespace quorvale::test
