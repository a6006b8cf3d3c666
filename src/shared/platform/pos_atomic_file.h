#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvale {

// Replaces a whole file, or leaves it exactly as it was. The new content goes to a temporary
// file in the same folder, readable by the user alone from its first byte; every write is
// checked (a short write on a full disk fails here, which a plain QSaveFile would commit), the
// file is synced, renamed over the old one, and the folder synced, so the change is on disk
// when this returns. The file's modification time always moves forward, so that any QSettings
// of this process that caches the file sees the change even within one millisecond.
//
// Gives what went wrong, for a message that names no content; nothing when the file was
// replaced.
std::optional<QString> posReplaceFile(const QString &path, const QByteArray &content);

} // namespace quorvale
