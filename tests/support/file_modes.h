#pragma once

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace quorvale::test {

// The usual umask of a desktop session, under which new files come out readable by everyone;
// restored when the guard goes.
class WorldReadableUmask
{
public:
    WorldReadableUmask() : m_previous(::umask(022)) {}
    ~WorldReadableUmask() { ::umask(m_previous); }
    WorldReadableUmask(const WorldReadableUmask &) = delete;
    WorldReadableUmask &operator=(const WorldReadableUmask &) = delete;

private:
    mode_t m_previous;
};

// The file or folder exists and nobody but its owner may read, write or enter it.
inline bool isOwnersAlone(const QString &path)
{
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
    return QFileInfo::exists(path) && (QFile::permissions(path) & others) == 0;
}

// What the file holds now; empty when it cannot be read.
inline QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace quorvale::test
