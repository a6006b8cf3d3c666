#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace quorvale {

// The terminal's credentials on a device without a keychain: one JSON object of key and value
// in a file of the terminal's data folder. The folder and the file are readable by the user
// alone (a file found open to others is closed before it is read), and every change replaces
// the whole file atomically and checked, so a power cut or a full disk leaves either the old or
// the new content. The file is read again at every access (it is a few hundred bytes),
// so two stores over the same path always agree.
class PosCredentialsFile
{
public:
    explicit PosCredentialsFile(QString path);

    // <data folder>/credentials.json; empty when the platform names no data folder.
    static QString defaultPath();

    const QString &path() const { return m_path; }

    // A file that is not a JSON object reads as empty (it holds nothing usable, and the next
    // write replaces it); a file that cannot be opened reads as empty too, and makes `write`
    // and `remove` fail rather than replace what could not be read.
    QHash<QString, QString> entries() const;
    std::optional<QString> read(const QString &key) const;

    // Both fail with POSSecretStoreException when the file cannot be written (or read first).
    void write(const QString &key, const QString &value);
    void remove(const QString &key);
    // Removes the file; false when a file that exists could not be removed.
    bool erase();
    // Whether nobody but the user can read the file (or, before it exists, its folder).
    bool isPrivate() const;

private:
    enum class Load { missing, loaded, unreadable };
    Load load(QHash<QString, QString> &entries) const;
    void save(const QHash<QString, QString> &entries);

    QString m_path;
};

} // namespace quorvale
