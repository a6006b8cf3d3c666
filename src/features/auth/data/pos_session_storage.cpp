/*
 * Stores session data in two places, plain facts in the preferences and credentials in the secret
 * store, and puts them together again on load. Credential writes and deletes go through
 * writeCredential and deleteCredential, which keep the secret store, the map of held values and
 * any older plain copy in step. Reads go through readSecret, which looks in that map before the
 * store. Loading can also write: it moves plain credentials into the secret store, and
 * loadStaffSession wipes a session that is expired or incomplete.
 */
#include "features/auth/data/pos_session_storage.h"

#include "core/json_readers.h"
#include "features/auth/data/pos_secret_store.h"
#include "shared/preferences/pos_preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace quorvale {

namespace {

const char *const kPrefix = "quorvale.pos.session.";

// Absent, empty, malformed and non-array text all give an empty array, so callers can loop over
// the result without checks.
QJsonArray parseArray(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    return document.array();
}

} // namespace

// Without a clock the current UTC time is used; a given clock decides when a staff session counts
// as expired.
PosSessionStorage::PosSessionStorage(std::shared_ptr<POSPreferencesStore> preferences,
    std::shared_ptr<POSSecretStore> secrets, Clock now)
    : m_preferences(std::move(preferences))
    , m_secrets(std::move(secrets))
    , m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

QString PosSessionStorage::key(const char *name)
{
    return QLatin1String(kPrefix) + QLatin1String(name);
}

// Each terminal has its own entry: id 42 gives
// "quorvale.pos.session.secure.restaurant.42.terminal_token". Changing this form would orphan
// tokens already stored.
QString PosSessionStorage::secureRestaurantTokenKey(qint64 terminalId)
{
    return QStringLiteral("quorvale.pos.session") + QStringLiteral(".secure.restaurant.")
        + QString::number(terminalId) + QStringLiteral(".terminal_token");
}

// Like the other coroutines here, it takes its arguments by value, because a reference to a
// caller's temporary could dangle once the body is suspended.
QCoro::Task<QString> PosSessionStorage::readSecret(QString secureKey)
{
    // A held value is newer than whatever the store has, since it is there because the store
    // refused it. Asking the store first could bring back an older credential.
    const auto held = m_heldInMemory.constFind(secureKey);
    if (held != m_heldInMemory.constEnd())
        co_return *held;
    co_return (co_await m_secrets->read(secureKey)).value_or(QString());
}

QCoro::Task<bool> PosSessionStorage::writeCredential(
    QString secureKey, QString value, std::optional<QString> legacyKey)
{
    // True here means that no value had to be held in memory; deleteCredential swallows a refusal,
    // so it is no proof that the store deleted the entry.
    if (value.isEmpty()) {
        co_await deleteCredential(secureKey, legacyKey);
        co_return true;
    }
    bool written = true;
    try {
        co_await m_secrets->write(secureKey, value);
        // A value held since an earlier refusal has to go now, or readSecret would keep returning
        // it in place of the one just stored.
        m_heldInMemory.remove(secureKey);
    } catch (const POSSecretStoreException &) {
        m_heldInMemory.insert(secureKey, value);
        written = false;
    }
    if (legacyKey) {
        // A plain copy of this very value is the only lasting one while the secure store
        // refuses; a plain copy of another value is stale either way.
        bool removeLegacy = written;
        // With the store refusing "B", a plain "B" stays so that the next run can still find it,
        // and a plain "A" is removed. After a successful write the plain copy goes without being
        // compared.
        if (!written) {
            const auto legacy = co_await m_preferences->getString(*legacyKey);
            removeLegacy = legacy && *legacy != value;
        }
        if (removeLegacy)
            co_await m_preferences->remove(*legacyKey);
    }
    co_return written;
}

QCoro::Task<> PosSessionStorage::deleteCredential(
    QString secureKey, std::optional<QString> legacyKey)
{
    // readSecret looks in this map first, so a copy left here would go on answering for a deleted
    // credential.
    m_heldInMemory.remove(secureKey);
    try {
        co_await m_secrets->remove(secureKey);
    } catch (const POSSecretStoreException &) {
        // Nothing more can be done; the entry is no longer used by this run.
    }
    if (legacyKey)
        co_await m_preferences->remove(*legacyKey);
}

QCoro::Task<QString> PosSessionStorage::readCredentialWithPrefsMigration(
    QString legacyKey, QString secureKey)
{
    // The secure or held value wins, and the plain preference is looked at only when that is
    // empty. A migrated credential therefore costs no further preference read.
    const QString secure = co_await readSecret(secureKey);
    if (!secure.isEmpty())
        co_return secure;
    const auto legacy = co_await m_preferences->getString(legacyKey);
    if (!legacy || legacy->isEmpty())
        co_return QString();
    // writeCredential removes the plain entry only when the secure write succeeded.
    co_await writeCredential(secureKey, *legacy, legacyKey);
    // The caller gets the value even when the secure write was refused. The plain entry then
    // stays, and a later run tries the move again.
    co_return *legacy;
}

// The result is defaultBaseUrl whatever was stored; when nothing is stored, nothing is written.
QCoro::Task<QString> PosSessionStorage::restoreBaseUrl(QString defaultBaseUrl)
{
    const auto stored = co_await m_preferences->getString(key("base_url"));
    if (stored && *stored != defaultBaseUrl)
        co_await m_preferences->setString(key("base_url"), defaultBaseUrl);
    co_return defaultBaseUrl;
}

QCoro::Task<PosSessionStorage::StoredBinding> PosSessionStorage::loadBinding()
{
    StoredBinding binding;
    // The optional keeps "no terminal stored" apart from a stored 0, a difference that
    // access.terminalId loses below.
    binding.terminalId = co_await m_preferences->getInt(key("terminal_id"));
    binding.access.terminalToken = co_await readCredentialWithPrefsMigration(
        QLatin1String(legacyTerminalTokenKey), QLatin1String(terminalTokenKey));
    binding.access.terminalId = binding.terminalId.value_or(0);
    binding.access.restaurantId
        = (co_await m_preferences->getInt(key("restaurant_id"))).value_or(0);
    // Each item of this table pairs a preference key with a member of the access object. Loading,
    // persisting and removing all walk the same table, so a field added there is covered by all
    // three. A missing preference leaves the member at its default.
    for (const auto &field : posAccessTextFields()) {
        if (auto text = co_await m_preferences->getString(key(field.key)))
            binding.access.*field.access = *text;
    }
    co_return binding;
}

QCoro::Task<> PosSessionStorage::persistSelectedRestaurant(
    QString baseUrl, PosRestaurantAccess access)
{
    co_await m_preferences->setString(key("base_url"), baseUrl);
    co_await m_preferences->setInt(key("terminal_id"), access.terminalId);
    // The token is kept twice: under the key of the bound terminal, which loadBinding reads, and
    // under the terminal's own key, which loadSavedRestaurants reads. Both have to change
    // together, or the two loads would disagree.
    const QString restaurantTokenKey = secureRestaurantTokenKey(access.terminalId);
    if (access.terminalToken.isEmpty()) {
        co_await deleteCredential(
            QLatin1String(terminalTokenKey), QString::fromLatin1(legacyTerminalTokenKey));
        co_await deleteCredential(restaurantTokenKey);
    } else {
        co_await writeCredential(QLatin1String(terminalTokenKey), access.terminalToken,
            QString::fromLatin1(legacyTerminalTokenKey));
        co_await writeCredential(restaurantTokenKey, access.terminalToken);
    }
    co_await m_preferences->setInt(key("restaurant_id"), access.restaurantId);
    for (const auto &field : posAccessTextFields())
        co_await m_preferences->setString(key(field.key), access.*field.access);
}

// The base address and the terminal's own token entry are left in place, so a saved restaurant can
// still be loaded after its binding is gone.
QCoro::Task<> PosSessionStorage::removeBinding()
{
    co_await m_preferences->remove(key("terminal_id"));
    co_await deleteCredential(
        QLatin1String(terminalTokenKey), QString::fromLatin1(legacyTerminalTokenKey));
    co_await m_preferences->remove(key("restaurant_id"));
    for (const auto &field : posAccessTextFields())
        co_await m_preferences->remove(key(field.key));
}

QCoro::Task<> PosSessionStorage::persistStaffSession(std::optional<QDateTime> expiresAt,
    QStringList permissions, QString staffName, QString staffNo, QString token)
{
    // A session without a token cannot be restored, so this clears the stored one instead of
    // leaving new details beside an old token.
    if (token.isEmpty()) {
        co_await clearStaffSession();
        co_return;
    }
    co_await writeCredential(QLatin1String(staffSessionTokenKey), token,
        QString::fromLatin1(legacyStaffSessionTokenKey));
    co_await m_preferences->setString(key("staff_name"), staffName);
    co_await m_preferences->setString(key("staff_no"), staffNo);
    const QJsonArray list = QJsonArray::fromStringList(permissions);
    co_await m_preferences->setString(key("staff_permissions"),
        QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    // Stored in UTC with milliseconds, so a later change of the device's time zone does not move
    // the expiry.
    if (expiresAt) {
        co_await m_preferences->setString(
            key("staff_session_expires_at"), expiresAt->toUTC().toString(Qt::ISODateWithMs));
    } else {
        // Without this, a session that has no expiry would inherit the one of the session before
        // it.
        co_await m_preferences->remove(key("staff_session_expires_at"));
    }
}

QCoro::Task<> PosSessionStorage::clearStaffSession()
{
    co_await deleteCredential(
        QLatin1String(staffSessionTokenKey), QString::fromLatin1(legacyStaffSessionTokenKey));
    for (const char *name :
        { "staff_session_expires_at", "staff_name", "staff_no", "staff_permissions" })
        co_await m_preferences->remove(key(name));
}

// Gives a session only when it has a token, is still current and has both a staff name and a
// number. Without a token it returns at once and clears nothing.
QCoro::Task<std::optional<PersistedStaffSession>> PosSessionStorage::loadStaffSession()
{
    const QString token = co_await readCredentialWithPrefsMigration(
        QLatin1String(legacyStaffSessionTokenKey), QLatin1String(staffSessionTokenKey));
    if (token.isEmpty())
        co_return std::nullopt;

    const auto expiresText = co_await m_preferences->getString(key("staff_session_expires_at"));
    const auto expiresAt = expiresText ? posParseUtcInstant(*expiresText) : std::nullopt;
    // A session stored without an expiry stays current. The limit itself is excluded: with an
    // expiry of 12:00:00.000, a load at 11:59:59.999 succeeds and one at 12:00:00.000 does not.
    const bool current = !expiresAt || m_now().toUTC() < *expiresAt;
    if (current) {
        PersistedStaffSession session;
        session.staffSessionToken = token;
        const auto name = co_await m_preferences->getString(key("staff_name"));
        const auto number = co_await m_preferences->getString(key("staff_no"));
        session.staffName = name.value_or(QString());
        session.staffNo = number.value_or(QString());
        session.permissions
            = decodePermissions(co_await m_preferences->getString(key("staff_permissions")));
        if (!session.staffName.isEmpty() && !session.staffNo.isEmpty())
            co_return session;
    }
    // Reached by an expired session and by one lacking name or number; wiping it makes the next
    // load stop at the missing token.
    co_await clearStaffSession();
    co_return std::nullopt;
}

// Keeps the stored order and any duplicates, and drops elements whose text is empty.
QStringList PosSessionStorage::decodePermissions(const std::optional<QString> &text)
{
    QStringList out;
    for (const QJsonValue &element : parseArray(text)) {
        const QString permission = json::text(element);
        if (!permission.isEmpty())
            out.append(permission);
    }
    return out;
}

QCoro::Task<PosSessionStorage::LoginPreference> PosSessionStorage::loadLoginPreference()
{
    LoginPreference preference;
    const auto loginId = co_await m_preferences->getString(key("login_id"));
    const auto remember = co_await m_preferences->getBool(key("remember_password"));
    preference.loginId = loginId.value_or(QString());
    preference.remember = remember.value_or(false);
    // The password is read, and an older plain copy moved, only when it is to be remembered;
    // otherwise it stays empty.
    if (preference.remember) {
        preference.password = co_await readCredentialWithPrefsMigration(
            QLatin1String(legacyPasswordKey), QLatin1String(passwordKey));
    }
    co_return preference;
}

QCoro::Task<> PosSessionStorage::persistLoginPreference(
    QString loginId, QString password, bool remember)
{
    co_await m_preferences->setString(key("login_id"), loginId);
    co_await m_preferences->setBool(key("remember_password"), remember);
    // The login id is kept in both cases. An empty password with remember set also ends as a
    // delete, through writeCredential.
    if (remember) {
        co_await writeCredential(
            QLatin1String(passwordKey), password, QString::fromLatin1(legacyPasswordKey));
    } else {
        co_await deleteCredential(
            QLatin1String(passwordKey), QString::fromLatin1(legacyPasswordKey));
    }
}

QList<PosRestaurantAccess> PosSessionStorage::upsertSavedRestaurant(
    QList<PosRestaurantAccess> list, const PosRestaurantAccess &access)
{
    // The given access goes first and its older entry is skipped, so a terminal is not listed
    // twice. With a limit of 8 and ids 1 to 8 stored, saving 3 gives 3, 1, 2, 4, 5, 6, 7, 8, while
    // saving 9 gives 9, 1 to 7 and drops 8.
    QList<PosRestaurantAccess> out { access };
    for (const PosRestaurantAccess &entry : list) {
        if (out.size() >= maxSavedRestaurants)
            break;
        if (entry.terminalId != access.terminalId)
            out.append(entry);
    }
    return out;
}

// Collects the plain tokens still in the stored list by terminal id; for a repeated id the last
// one counts.
QCoro::Task<QHash<qint64, QString>> PosSessionStorage::storedLegacyListTokens()
{
    QHash<qint64, QString> tokens;
    const QJsonArray stored
        = parseArray(co_await m_preferences->getString(QLatin1String(savedRestaurantsKey)));
    for (const QJsonValue &element : stored) {
        const QJsonObject object = element.toObject();
        const auto terminalId = json::intValue(object.value(QLatin1String("terminal_id")));
        const auto token = json::stringValue(object.value(QLatin1String("terminal_token")));
        if (terminalId && token)
            tokens.insert(*terminalId, *token);
    }
    co_return tokens;
}

// Works in two passes: the tokens go to the secret store first, because the list written
// afterwards depends on which of them were refused.
QCoro::Task<> PosSessionStorage::saveSavedRestaurants(QList<PosRestaurantAccess> list)
{
    QSet<qint64> heldOnly;
    for (const PosRestaurantAccess &access : list) {
        // An empty token must not reach writeCredential, which would take it as an order to delete
        // the stored one. The entry itself still goes into the list below.
        if (access.terminalId < 1 || access.terminalToken.isEmpty())
            continue;
        if (!co_await writeCredential(
                secureRestaurantTokenKey(access.terminalId), access.terminalToken))
            heldOnly.insert(access.terminalId);
    }
    // An entry still carrying its token in plain text from an older version keeps it while the
    // secure store refuses that token; no other token is ever written here.
    QHash<qint64, QString> legacyTokens;
    // This has to come before the list is overwritten at the end, as the plain tokens exist only
    // in the old text.
    if (!heldOnly.isEmpty())
        legacyTokens = co_await storedLegacyListTokens();

    QJsonArray array;
    for (const PosRestaurantAccess &access : list) {
        QJsonObject object = access.toJson();
        // If terminal 7's token "B" was refused and the old list has "B", the plain copy is kept.
        // If the old list has "A" or no token, "B" stays in memory only.
        if (heldOnly.contains(access.terminalId)
            && legacyTokens.value(access.terminalId) == access.terminalToken)
            object.insert(QLatin1String("terminal_token"), access.terminalToken);
        array.append(object);
    }
    co_await m_preferences->setString(QLatin1String(savedRestaurantsKey),
        QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

QCoro::Task<QList<PosRestaurantAccess>> PosSessionStorage::loadSavedRestaurants()
{
    const QJsonArray stored
        = parseArray(co_await m_preferences->getString(QLatin1String(savedRestaurantsKey)));
    QList<PosRestaurantAccess> kept;
    bool legacyFound = false;
    for (const QJsonValue &element : stored) {
        auto entry = PosRestaurantAccess::fromJson(element);
        if (!entry)
            continue;
        QString token;
        const QString restaurantTokenKey = secureRestaurantTokenKey(entry->terminalId);
        // A plain token in the list takes precedence over the secure entry and overwrites it.
        if (!entry->terminalToken.isEmpty()) {
            token = entry->terminalToken;
            legacyFound = true;
            // The result can be ignored: saveSavedRestaurants writes the token again below and
            // sorts out a refusal there.
            co_await writeCredential(restaurantTokenKey, token);
        } else {
            token = co_await readSecret(restaurantTokenKey);
        }
        // An entry without a token is left out of the result, but it stays in the stored list
        // unless a plain token causes a rewrite.
        if (token.isEmpty())
            continue;
        PosRestaurantAccess access = *entry;
        access.terminalToken = token;
        // A saved restaurant carries only terminal access, so staff token and permissions are
        // cleared before the entry is returned or rewritten.
        access.staffSessionToken.clear();
        access.permissions.clear();
        kept.append(access);
    }
    // Rewritten without the plain tokens that found a secure home (and without skipped entries).
    if (legacyFound)
        co_await saveSavedRestaurants(kept);
    co_return kept;
}

} // namespace quorvale
