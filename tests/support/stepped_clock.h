#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QTimer>

#include <chrono>
#include <memory>

namespace quorvale::test {

// Time that moves only when the test moves it. A controller given its `now` and `sleep` (the
// checks of a pending payment) waits until the test has moved the clock past the end of each
// wait, however fast or busy the machine is. Waits still parked when the clock goes end then.
class SteppedClock
{
public:
    explicit SteppedClock(const QDateTime &start = QDateTime(QDate(2026, 3, 1), QTime(12, 0),
                                                             Qt::UTC))
    {
        m_time->now = start;
        m_time->moved.setSingleShot(true);
    }
    ~SteppedClock()
    {
        m_time->stopped = true;
        m_time->moved.start(0);
    }
    SteppedClock(const SteppedClock &) = delete;
    SteppedClock &operator=(const SteppedClock &) = delete;

    QDateTime now() const { return m_time->now; }
    // Waits parked here: background work that is expected to stay.
    int sleepers() const { return m_time->sleepers; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) { return sleepOn(m_time, duration); }
    void advance(std::chrono::milliseconds duration)
    {
        m_time->now = m_time->now.addMSecs(duration.count());
        m_time->moved.start(0);
    }

private:
    struct Time {
        QDateTime now;
        QTimer moved; // fired once each time the clock moves
        int sleepers = 0;
        bool stopped = false;
    };

    // The wait keeps the time it waits on.
    static QCoro::Task<> sleepOn(std::shared_ptr<Time> time, std::chrono::milliseconds duration)
    {
        const QDateTime until = time->now.addMSecs(duration.count());
        ++time->sleepers;
        while (time->now < until && !time->stopped)
            co_await qCoro(&time->moved, &QTimer::timeout);
        --time->sleepers;
    }

    std::shared_ptr<Time> m_time = std::make_shared<Time>();
};

} // namespace quorvale::test
