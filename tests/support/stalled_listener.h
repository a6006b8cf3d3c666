#pragma once

#include <QtGlobal>

namespace quorvale::test {

// A loopback listener whose accept queue is full and never drained: a new connection to it
// stays in its handshake, so a client's connect time-out is what ends the attempt. The listener
// is handed out only once a probe connection has been seen to get no answer.
class StalledListener
{
public:
    StalledListener();
    ~StalledListener();
    StalledListener(const StalledListener &) = delete;
    StalledListener &operator=(const StalledListener &) = delete;

    bool isValid() const { return m_port != 0; }
    quint16 port() const { return m_port; }

private:
    bool acceptQueueIsFull() const;

    int m_listener = -1;
    int m_filler = -1;
    int m_probe = -1;
    quint16 m_port = 0;
};

} // namespace quorvale::test
