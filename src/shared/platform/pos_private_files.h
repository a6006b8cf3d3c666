#pragma once

#include <QString>

namespace quorvale {

// The terminal's data and configuration are readable by its user alone: the queue holds the
// tokens of leased print jobs, the settings the terminal's binding and printers.

// Creates the folder (and any missing parents) and makes it its user's alone; false when it
// cannot be created.
bool posEnsurePrivateFolder(const QString &path);

// Makes an existing file, and the folder it is in, its user's alone; a missing file is left
// alone.
void posKeepFilePrivate(const QString &path);

// Makes the folder and everything in it its user's alone, files and folders that an earlier
// version (or another umask) left open to others included. Links are left as they are and not
// followed.
void posKeepTreePrivate(const QString &folder);

// Whether the file or folder exists and nobody but its owner may read, write or enter it.
bool posIsPrivate(const QString &path);

// From now on, files and folders that this process creates are its user's alone.
void posCreatePrivateFilesOnly();

} // namespace quorvale
