#pragma once

#include <QFile>

#include <malloc.h>

namespace quorvale::test {

// The resident memory of this process, from /proc/self/status, in kB: now ("VmRSS") or at its
// highest ("VmHWM"); -1 when it cannot be read.
inline qint64 residentKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts a new high-water mark of resident memory at what is resident now, after the heap has
// handed back what it no longer uses (so that reusing it later shows as growth); false when the
// kernel does not allow it.
inline bool resetPeakResident()
{
    ::malloc_trim(0);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

} // namespace quorvale::test
