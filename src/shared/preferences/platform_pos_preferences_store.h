#pragma once

#include "shared/preferences/pos_preferences_store.h"

namespace quorvale {

// Over QSettings. No copy in memory: every call reads or writes the settings file, so every
// reader sees a write at once. `fileName` empty means the application's own settings. A failure
// of the settings file (not accessible, malformed) fails the operation with std::runtime_error;
// removing a key without a name fails with std::invalid_argument and removes nothing.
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

private:
    QString m_fileName;
};

} // namespace quorvale
