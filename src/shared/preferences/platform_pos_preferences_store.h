#pragma once

#include "shared/preferences/pos_preferences_store.h"

#include <functional>

namespace quorvale {

class PosIniDocument;

// Over the application's settings file (the one QSettings uses, or `fileName`), in the INI
// form QSettings reads; it keeps no copy of the file: every read parses the file as it is on
// disk, so a value written through any store or QSettings is seen at once.
//
// Every operation completes before it returns. A write completes only when the whole new file
// is on disk, and fails otherwise with the old file left as it was (std::runtime_error; a full
// disk cuts no file). A settings file that cannot be read or is malformed fails every
// operation and is never rewritten; a key without a name fails with std::invalid_argument and
// changes nothing. A caller that writes often (the realtime controller's last event id)
// gathers its own writes.
class PlatformPOSPreferencesStore : public POSPreferencesStore
{
public:
    explicit PlatformPOSPreferencesStore(QString fileName = {});

    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<> setString(QString key, QString value) override;
    QCoro::Task<std::optional<bool>> getBool(QString key) override;
    QCoro::Task<> setBool(QString key, bool value) override;
    QCoro::Task<std::optional<qint64>> getInt(QString key) override;
    QCoro::Task<> setInt(QString key, qint64 value) override;
    QCoro::Task<> remove(QString key) override;

    const QString &fileName() const { return m_fileName; }

    // The application's settings file, the one QSettings uses.
    static QString defaultFileName();

private:
    std::optional<QString> stored(const QString &key) const;
    void write(const QString &key, const std::optional<QString> &value);

    QString m_fileName;
};

// The one way the settings file is written, by the store and by whatever else keeps its values
// there (the printer settings): the file as it is on disk is parsed, `edit` changes it (false
// when it cannot do so faithfully), and a changed text replaces the file whole. Throws
// std::runtime_error saying what went wrong; the file is then as it was.
void posEditSettingsFile(const QString &fileName,
                         const std::function<bool(PosIniDocument &)> &edit);

} // namespace quorvale
