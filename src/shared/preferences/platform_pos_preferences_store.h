#pragma once

#include "shared/preferences/pos_preferences_store.h"

#include <QObject>

#include <memory>

namespace quorvale {

// Over the application's settings file (the one QSettings uses, or `fileName`), in the INI
// form QSettings reads; it keeps no copy of the file: every read parses the file as it is on
// disk, so a value written through any store or QSettings is seen at once.
//
// A write completes only when the whole new file is on disk, and fails otherwise with the old
// file left as it was (std::runtime_error; a full disk cuts no file). Writes asked for while
// the event loop is busy elsewhere are gathered and stored in one replacement of the file on
// its next turn, so a burst of writes costs one disk sync; a read meanwhile sees the gathered
// values. A settings file that cannot be read or is malformed fails every operation and is
// never rewritten; a key without a name fails with std::invalid_argument and changes nothing.
class PlatformPOSPreferencesStore : public POSPreferencesStore
{
public:
    explicit PlatformPOSPreferencesStore(QString fileName = {});
    ~PlatformPOSPreferencesStore() override;

    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<> setString(QString key, QString value) override;
    QCoro::Task<std::optional<bool>> getBool(QString key) override;
    QCoro::Task<> setBool(QString key, bool value) override;
    QCoro::Task<std::optional<qint64>> getInt(QString key) override;
    QCoro::Task<> setInt(QString key, qint64 value) override;
    QCoro::Task<> remove(QString key) override;

    const QString &fileName() const { return m_fileName; }

private:
    struct Batch;
    std::optional<QString> stored(const QString &key) const;
    QCoro::Task<> write(QString key, std::optional<QString> stored);
    void commitPending();

    QString m_fileName;
    std::shared_ptr<Batch> m_pending;
    QObject m_turns; // runs the commit of the gathered writes on the next turn
};

} // namespace quorvale
