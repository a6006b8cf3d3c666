#pragma once

#include "core/scope.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quorvale {

// The terminal's key-value preferences. An unset key reads as absent; no operation applies a
// default and the store applies no prefix.
class POSPreferencesStore
{
public:
    virtual ~POSPreferencesStore() = default;
    virtual QCoro::Task<std::optional<QString>> getString(QString key) = 0;
    virtual QCoro::Task<> setString(QString key, QString value) = 0;
    virtual QCoro::Task<std::optional<bool>> getBool(QString key) = 0;
    virtual QCoro::Task<> setBool(QString key, bool value) = 0;
    virtual QCoro::Task<std::optional<qint64>> getInt(QString key) = 0;
    virtual QCoro::Task<> setInt(QString key, qint64 value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

extern const Provider<POSPreferencesStore> posPreferencesStoreProvider;

} // namespace quorvale
