#pragma once

#include <QtGlobal>

namespace quorvale::test {

// A loopback listener whose accept queue is full and never drained: a new connection to it
// stays in its handshake, so a client's connect time-out is what ends the attempt.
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
    int m_listener = -1;
    int m_fillers[4] = {-1, -1, -1, -1};
    quint16 m_port = 0;
};

} // namespace quorvale::test
