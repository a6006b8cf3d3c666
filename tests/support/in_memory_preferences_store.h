/*
 * Keeps preferences in one hash of variants, where the type of the stored value decides which
 * getter finds it. The coroutines never suspend, so each call is complete when it returns its
 * task.
 */
#pragma once

#include "shared/preferences/pos_preferences_store.h"

#include <QHash>
#include <QVariant>

namespace quorvale::test {

// Preferences held in memory, for unit tests.
class InMemoryPreferencesStore : public POSPreferencesStore
{
public:
    QCoro::Task<std::optional<QString>> getString(QString key) override
    {
        const QVariant v = values.value(key);
        // A missing key gives an invalid variant and fails this check too. A number or flag under
        // the key is not converted to text but reads as absent.
        if (v.typeId() != QMetaType::QString)
            co_return std::nullopt;
        co_return v.toString();
    }
    QCoro::Task<> setString(QString key, QString value) override
    {
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<std::optional<bool>> getBool(QString key) override
    {
        const QVariant v = values.value(key);
        if (v.typeId() != QMetaType::Bool)
            co_return std::nullopt;
        co_return v.toBool();
    }
    QCoro::Task<> setBool(QString key, bool value) override
    {
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<std::optional<qint64>> getInt(QString key) override
    {
        const QVariant v = values.value(key);
        // Only a 64-bit value matches; a plain int put straight into values reads as absent.
        if (v.typeId() != QMetaType::LongLong)
            co_return std::nullopt;
        co_return v.toLongLong();
    }
    QCoro::Task<> setInt(QString key, qint64 value) override
    {
        values.insert(key, QVariant::fromValue(value));
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        values.remove(key);
        co_return;
    }

    // Open to tests, which can fill in or inspect entries directly.
    QHash<QString, QVariant> values;
};

} // namespace quorvale::test
