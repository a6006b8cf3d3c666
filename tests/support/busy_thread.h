#pragma once

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <functional>

namespace quorvale::test {

// Makes this thread busy, as a terminal's UI thread sometimes is, while a server sends an
// answer: once the event loop sees the server's first byte go out, the thread does nothing else
// until the server has sent `total` bytes or has sent nothing more for `quietMs`. `sent` tells
// how much the server has sent so far, from any thread.
class BusyWhileServerSends
{
public:
    BusyWhileServerSends(std::function<qint64()> sent, qint64 total, int quietMs = 200)
        : m_sent(std::move(sent)), m_total(total), m_quietMs(quietMs)
    {
        m_watch.setInterval(1);
        QObject::connect(&m_watch, &QTimer::timeout, [this] {
            if (m_sent() > 0) {
                m_watch.stop();
                stayBusy();
            }
        });
        m_watch.start();
    }

private:
    void stayBusy() const
    {
        qint64 last = -1;
        QElapsedTimer quiet;
        QElapsedTimer overall;
        overall.start();
        while (m_sent() < m_total && !overall.hasExpired(30000)) {
            if (m_sent() != last) {
                last = m_sent();
                quiet.restart();
            } else if (quiet.hasExpired(m_quietMs)) {
                return;
            }
            QThread::msleep(5);
        }
    }

    std::function<qint64()> m_sent;
    qint64 m_total;
    int m_quietMs;
    QTimer m_watch;
};

} // namespace quorvale::test
