#include "support/stalled_listener.h"

#include "support/loopback_listener.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QList>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvale::test {

namespace {

// How long a loaded machine may take to finish the filler's handshake and to drop the probe's.
constexpr int kSettleMs = 10000;
constexpr int kPollMs = 5;

int connectingSocket(const sockaddr_in &address)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0)
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    return fd;
}

// The kernel's count of handshakes that listeners dropped because their accept queue was full
// (for this network namespace); -1 when it cannot be read.
qint64 listenOverflows()
{
    QFile netstat(QStringLiteral("/proc/net/netstat"));
    if (!netstat.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = netstat.readAll().split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].startsWith("TcpExt:") || !lines[i + 1].startsWith("TcpExt:"))
            continue;
        const QList<QByteArray> names = lines[i].simplified().split(' ');
        const QList<QByteArray> values = lines[i + 1].simplified().split(' ');
        const qsizetype at = names.indexOf("ListenOverflows");
        return at >= 0 && at < values.size() ? values[at].toLongLong() : -1;
    }
    return -1;
}

} // namespace

StalledListener::StalledListener()
{
    // A backlog of 0 leaves room for one connection that nobody accepts.
    sockaddr_in address{};
    m_listener = listenOnLoopback(0, address);
    if (m_listener < 0)
        return;

    // Once the queue is full the kernel drops every new handshake unanswered. On a busy machine
    // the filler's handshake may complete late: wait for the queue itself to say it is full.
    m_filler = connectingSocket(address);
    const QDeadlineTimer deadline(kSettleMs);
    while (!acceptQueueIsFull()) {
        if (m_filler < 0 || deadline.hasExpired())
            return;
        ::poll(nullptr, 0, kPollMs);
    }
    // The probe's handshake must be seen dropped, as the client's will be.
    const qint64 before = listenOverflows();
    m_probe = connectingSocket(address);
    if (m_probe < 0)
        return;
    if (before >= 0) {
        while (listenOverflows() <= before) {
            if (deadline.hasExpired())
                return;
            ::poll(nullptr, 0, kPollMs);
        }
    }
    m_port = ntohs(address.sin_port);
}

StalledListener::~StalledListener()
{
    for (const int fd : {m_probe, m_filler, m_listener}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool StalledListener::acceptQueueIsFull() const
{
    // For a listener the kernel reports its accept queue: its length and the backlog.
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(m_listener, IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
        return false;
    return info.tcpi_unacked > info.tcpi_sacked;
}

} // namespace quorvale::test
