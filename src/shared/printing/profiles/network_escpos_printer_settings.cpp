/*
 * Loads, saves and syncs the terminal's printer settings, and picks the printer for a job. Five
 * text keys are stored: the profile list as JSON, the timeout, and three values derived from the
 * default printer, which loading uses only when the list yields nothing. A save normalises, builds
 * the five values, replaces them in the file and reads the list back; a sync loads, merges and
 * saves only on a difference. `normalizePrinterProfiles` sets the rules for ids and defaults that
 * the lookups build on.
 */
#include "shared/printing/profiles/network_escpos_printer_settings.h"

#include "core/json_readers.h"
#include "shared/preferences/platform_pos_preferences_store.h"
#include "shared/preferences/pos_ini_document.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <stdexcept>

namespace quorvale {

namespace {

// A placeholder is disabled, so `canPrint` refuses it until it is set up. The ids given in
// `loadNow` must stay in step with those in `isEmptyDefaultProfile`, or a sync would keep unused
// placeholders beside the server's printers.
NetworkESCPOSPrinterProfile placeholder(const char *id, const char *name,
                                        POSPrinterPurpose purpose, bool isDefault)
{
    NetworkESCPOSPrinterProfile profile;
    profile.id = QLatin1String(id);
    profile.name = QLatin1String(name);
    profile.purpose = purpose;
    profile.enabled = false;
    profile.defaultForUnmatched = isDefault;
    profile.paperWidth = POSPrinterPaperWidth::mm80;
    return profile;
}

// `isStored` and the read-back compare this text character by character, so equal profiles must
// give equal text. `QJsonObject` keeps its keys sorted, which makes the output independent of the
// order of insertion.
QByteArray profilesText(const QList<NetworkESCPOSPrinterProfile> &profiles)
{
    QJsonArray array;
    for (const auto &profile : profiles)
        array.append(profile.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// What the settings file itself holds under `key`. Qt keeps one cache per settings file per
// process, so any QSettings on that path would answer from what this process wrote; a copy of
// the file is read afresh.
QString valueInFile(const QString &fileName, QSettings::Format format, const QString &key)
{
    // The directory is declared before the `QSettings` that reads from it, so it is still there
    // during the read and is removed with the copy on return.
    const QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("settings-read-back"));
    // A failed copy gives an empty string. The list's JSON is at least "[]", so `saveNow` can
    // never take this for a successful read-back.
    if (!dir.isValid() || !QFile::copy(fileName, copy))
        return {};
    return QSettings(copy, format).value(key).toString();
}

// The settings keys a save writes for these normalised profiles, with their values as the
// settings file keeps them: as text.
QList<std::pair<QLatin1String, QString>> storedValues(
    const QList<NetworkESCPOSPrinterProfile> &normalized, int timeoutMs)
{
    // The enabled, host and port keys mirror the printer that `defaultProfile` would give. Without
    // a printable profile they become "false", an empty text and "9100". A timeout below 1 is
    // written as 8000. The profile list must stay the first entry, because `saveNow` checks the
    // file against it.
    const auto fallback = NetworkESCPOSPrinterSettings{normalized, timeoutMs}.defaultProfile();
    return {
        {QLatin1String(NetworkESCPOSPrinterSettings::profilesKey),
         QString::fromUtf8(profilesText(normalized))},
        {QLatin1String(NetworkESCPOSPrinterSettings::timeoutKey),
         QString::number(timeoutMs < 1 ? 8000 : timeoutMs)},
        {QLatin1String(NetworkESCPOSPrinterSettings::enabledKey),
         fallback.has_value() && fallback->canPrint() ? QStringLiteral("true")
                                                      : QStringLiteral("false")},
        {QLatin1String(NetworkESCPOSPrinterSettings::hostKey),
         fallback ? fallback->host : QString()},
        {QLatin1String(NetworkESCPOSPrinterSettings::portKey),
         QString::number(fallback ? fallback->port : 9100)},
    };
}

// Whether the settings already hold exactly what a save of `settings` would write.
bool isStored(const NetworkESCPOSPrinterSettings &settings)
{
    const QSettings stored;
    const auto values
        = storedValues(normalizePrinterProfiles(settings.profiles), settings.timeoutMs);
    // `contains` is needed beside the comparison: a missing host key would read as empty text and
    // pass for a stored empty host.
    return std::all_of(values.cbegin(), values.cend(), [&stored](const auto &entry) {
        return stored.contains(entry.first) && stored.value(entry.first).toString() == entry.second;
    });
}

} // namespace

QString POSPrinterSettingsPersistenceException::rejectedWriteMessage()
{
    return QStringLiteral("The device rejected the local printer settings write.");
}

QString POSPrinterSettingsPersistenceException::readBackMessage()
{
    return QStringLiteral("Printer settings could not be read back after saving.");
}

// Gives a list in the same order in which ids are trimmed, non-empty and unique, and in which
// exactly one profile is the default unless the list is empty. The first of several profiles with
// one id wins: " a " followed by "a" leaves only the first.
QList<NetworkESCPOSPrinterProfile> normalizePrinterProfiles(
    const QList<NetworkESCPOSPrinterProfile> &profiles)
{
    QList<NetworkESCPOSPrinterProfile> out;
    QSet<QString> seen;
    bool defaultTaken = false;
    for (NetworkESCPOSPrinterProfile profile : profiles) {
        profile.id = profile.id.trimmed();
        if (profile.id.isEmpty())
            profile.id = posNewPrinterProfileId();
        // Duplicates leave before the default flag is looked at, so a dropped profile cannot use
        // up the default.
        if (seen.contains(profile.id))
            continue;
        seen.insert(profile.id);
        profile.name = profile.name.trimmed();
        if (profile.name.isEmpty())
            profile.name = QStringLiteral("Printer");
        profile.host = profile.host.trimmed();
        profile.bluetoothAddress = profile.bluetoothAddress.trimmed();
        profile.bluetoothDeviceName = profile.bluetoothDeviceName.trimmed();
        profile.usbDeviceId = profile.usbDeviceId.trimmed();
        profile.usbDeviceName = profile.usbDeviceName.trimmed();
        // Without this, `canPrint` would refuse a network printer with a port of 0 or less.
        if (profile.port <= 0)
            profile.port = 9100;
        // The first flagged profile keeps the default even if it cannot print; `defaultProfile`
        // copes with that by falling back to a printable one.
        if (profile.defaultForUnmatched) {
            if (defaultTaken)
                profile.defaultForUnmatched = false;
            defaultTaken = true;
        }
        out.append(profile);
    }
    // With no flag in the input, the first printable profile gets it, or else the first of all.
    // Both sides of the choice refer to the element inside `out`, so the assignment changes the
    // list itself.
    if (!defaultTaken && !out.isEmpty()) {
        auto printable = std::find_if(out.begin(), out.end(),
                                      [](const auto &p) { return p.canPrint(); });
        (printable != out.end() ? *printable : out.first()).defaultForUnmatched = true;
    }
    return out;
}

NetworkESCPOSPrinterSettings NetworkESCPOSPrinterSettings::loadNow()
{
    QSettings settings;
    NetworkESCPOSPrinterSettings result;
    const QVariant timeout = settings.value(QLatin1String(timeoutKey));
    result.timeoutMs = timeout.isValid() ? timeout.toInt() : 8000;

    const QString stored = settings.value(QLatin1String(profilesKey)).toString();
    if (!stored.trimmed().isEmpty()) {
        QList<NetworkESCPOSPrinterProfile> read;
        const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8());
        // Text that is not valid JSON gives a null document, which is no array, so `read` stays
        // empty and the single-printer keys below are tried.
        if (document.isArray()) {
            for (const QJsonValue &element : document.array()) {
                if (element.isObject())
                    read.append(NetworkESCPOSPrinterProfile::fromJson(element.toObject()));
            }
        }
        // An empty list is treated like a missing one, so storing "[]" brings the single printer
        // or the placeholders back on the next load.
        if (!read.isEmpty()) {
            result.profiles = normalizePrinterProfiles(read);
            return result;
        }
    }

    // The single-printer form of older settings.
    const bool enabled = settings.value(QLatin1String(enabledKey), false).toBool();
    const QString host = settings.value(QLatin1String(hostKey)).toString().trimmed();
    bool portOk = false;
    // A missing or non-numeric port leaves `portOk` false and gives 9100.
    int port = settings.value(QLatin1String(portKey)).toInt(&portOk);
    if (!portOk)
        port = 9100;
    // Both the flag and a host are required; otherwise the terminal starts from the placeholders.
    if (enabled && !host.isEmpty()) {
        NetworkESCPOSPrinterProfile front =
            placeholder("front", "Front receipt", POSPrinterPurpose::frontReceipt, true);
        front.enabled = true;
        front.host = host;
        front.port = port;
        result.profiles = {front};
        return result;
    }
    // The bar placeholder carries the default flag, but as all three are disabled,
    // `defaultProfile` still gives nothing.
    result.profiles = {
        placeholder("kitchen", "Kitchen printer", POSPrinterPurpose::kitchen, false),
        placeholder("bar", "Bar / cashier printer", POSPrinterPurpose::bar, true),
        placeholder("front", "Front receipt printer", POSPrinterPurpose::frontReceipt, false)};
    return result;
}

QCoro::Task<NetworkESCPOSPrinterSettings> NetworkESCPOSPrinterSettings::load()
{
    co_return loadNow();
}

// Returns only after the file itself has shown the new list. Both failures surface as
// `POSPrinterSettingsPersistenceException`, with one message for a rejected write and another for
// a failed read-back.
void NetworkESCPOSPrinterSettings::saveNow() const
{
    const QList<NetworkESCPOSPrinterProfile> normalized = normalizePrinterProfiles(profiles);
    const auto values = storedValues(normalized, timeoutMs);
    // The printers share the settings file with every preference: they are written through the
    // store's checked replace, all five keys at once, so a save that cannot be stored whole
    // changes nothing.
    const QString fileName = PlatformPOSPreferencesStore::defaultFileName();
    try {
        posEditSettingsFile(fileName, [&values](PosIniDocument &document) {
            // `all_of` stops at the first key the document refuses and hands that false on to the
            // file edit.
            return std::all_of(values.cbegin(), values.cend(), [&document](const auto &entry) {
                return document.setText(entry.first, entry.second);
            });
        });
    } catch (const std::runtime_error &) {
        // This type derives from `std::exception` and not from `std::runtime_error`, so callers
        // have to catch it by its own type or the base.
        throw POSPrinterSettingsPersistenceException(
            POSPrinterSettingsPersistenceException::rejectedWriteMessage());
    }
    // Read back the way `load` reads, past this process's settings cache; the list comes first.
    if (valueInFile(fileName, QSettings::defaultFormat(), QLatin1String(profilesKey))
        != values.first().second)
        throw POSPrinterSettingsPersistenceException(
            POSPrinterSettingsPersistenceException::readBackMessage());
}

// An exception from `saveNow` is held in the task and thrown again where the task is awaited.
QCoro::Task<> NetworkESCPOSPrinterSettings::save() const
{
    saveNow();
    co_return;
}

// On a terminal with no stored keys the first sync always writes, even if the answer held no
// usable printer, because `isStored` finds the keys missing.
QCoro::Task<NetworkESCPOSPrinterSettings>
NetworkESCPOSPrinterSettings::syncCloudPrinterConfiguration(QJsonObject answer)
{
    // Load, merge and save run without a suspension point on the UI thread, so a save from
    // the settings can never land between this sync's read and its write.
    const NetworkESCPOSPrinterSettings merged = loadNow().mergeCloudPrinterConfiguration(answer);
    // The recovery pass syncs every 20 s; an unchanged list leaves the file as it is.
    if (!isStored(merged))
        merged.saveNow();
    co_return merged;
}

// Prefers the printable profile with the default flag, then the first printable one in list order,
// and gives nothing when none can print. With a printable A and a flagged but disabled B, the
// result is A.
std::optional<NetworkESCPOSPrinterProfile> NetworkESCPOSPrinterSettings::defaultProfile() const
{
    std::optional<NetworkESCPOSPrinterProfile> firstPrintable;
    for (const auto &profile : profiles) {
        if (!profile.canPrint())
            continue;
        if (profile.defaultForUnmatched)
            return profile;
        if (!firstPrintable)
            firstPrintable = profile;
    }
    return firstPrintable;
}

bool NetworkESCPOSPrinterSettings::enabled() const
{
    return std::any_of(profiles.begin(), profiles.end(), [](const auto &p) { return p.canPrint(); });
}

// If several printable profiles share a purpose, the first in the list is used.
std::optional<NetworkESCPOSPrinterProfile>
NetworkESCPOSPrinterSettings::profileForPurpose(POSPrinterPurpose purpose) const
{
    for (const auto &profile : profiles) {
        if (profile.canPrint() && profile.purpose == purpose)
            return profile;
    }
    return std::nullopt;
}

// Only the wanted id is trimmed, so this relies on the trimmed ids that normalisation leaves.
// Unlike the other lookups it does not ask `canPrint`, so a disabled printer can be returned.
std::optional<NetworkESCPOSPrinterProfile>
NetworkESCPOSPrinterSettings::profileById(const QString &id) const
{
    const QString wanted = id.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const auto &profile : profiles) {
        if (profile.id == wanted)
            return profile;
    }
    return std::nullopt;
}

// Searches one joined lower-case text for words in several languages. The groups are tried in a
// fixed order, kitchen, bar, receipt, whichever field holds the word: a `printer_name` of "Bar"
// with a `title` of "Receipt" gives bar. No hit gives nothing, which leaves the fallback to the
// caller.
std::optional<POSPrinterPurpose> purposeFromPayload(const QJsonObject &payload)
{
    static const char *keys[] = {"purpose",
                                 "printer_purpose",
                                 "print_purpose",
                                 "print_station_key",
                                 "station_key",
                                 "print_station_name",
                                 "station_name",
                                 "production_station_key",
                                 "production_station_name",
                                 "printer_name",
                                 "ticket_title",
                                 "title",
                                 "job_type",
                                 "usage_type"};
    QStringList words;
    for (const char *key : keys)
        words.append(json::text(payload.value(QLatin1String(key))));
    // The space keeps the end of one field and the start of the next from forming a word together.
    // The needles must be lower case to match.
    const QString joined = words.join(QLatin1Char(' ')).toLower();
    auto containsAny = [&](std::initializer_list<const char16_t *> needles) {
        for (const char16_t *needle : needles) {
            if (joined.contains(QString::fromUtf16(needle)))
                return true;
        }
        return false;
    };
    if (containsAny({u"kitchen", u"cocina", u"cuisine", u"küche", u"cucina", u"cozinha", u"厨房",
                     u"廚房"}))
        return POSPrinterPurpose::kitchen;
    if (containsAny({u"bar", u"吧台"}))
        return POSPrinterPurpose::bar;
    if (containsAny({u"receipt", u"customer", u"front", u"cashier", u"checkout", u"refund",
                     u"小票", u"收银", u"收銀"}))
        return POSPrinterPurpose::frontReceipt;
    return std::nullopt;
}

// Tries three stages: a printer whose own fields match a name in the job, then the first printable
// one for the job's purpose, then the default. A `printer_id` or `printer_no` ends the search
// after the first stage.
std::optional<NetworkESCPOSPrinterProfile>
NetworkESCPOSPrinterSettings::resolveProfileForPayload(const QJsonObject &payload) const
{
    QSet<QString> wanted;
    for (const char *key : {"printer_id", "printer_no", "printer_name", "production_station_id",
                            "production_station_key", "production_station_name"}) {
        const QString value = json::text(payload.value(QLatin1String(key))).trimmed().toLower();
        if (!value.isEmpty())
            wanted.insert(value);
    }
    if (!wanted.isEmpty()) {
        // Profiles are tried in list order and any of their seven fields may match any wanted
        // value. Printers that cannot print are passed over, so a job naming a disabled printer by
        // `printer_id` gets no printer at all.
        for (const auto &profile : profiles) {
            if (!profile.canPrint())
                continue;
            for (const QString &field :
                 {profile.id, profile.name, profile.host, profile.bluetoothDeviceName,
                  profile.bluetoothAddress, profile.usbDeviceName, profile.usbDeviceId}) {
                const QString candidate = field.trimmed().toLower();
                if (!candidate.isEmpty() && wanted.contains(candidate))
                    return profile;
            }
        }
    }
    // A job that names its printer never falls back to another one.
    if (!json::text(payload.value(QLatin1String("printer_id"))).isEmpty()
        || !json::text(payload.value(QLatin1String("printer_no"))).isEmpty())
        return std::nullopt;
    // Station names and printer names do reach this point when nothing matched. A
    // `production_station_key` of "bar-2" contains "bar" and so goes to the first printable bar
    // printer, or to the default if there is none.
    if (const auto purpose = purposeFromPayload(payload)) {
        if (auto profile = profileForPurpose(*purpose))
            return profile;
    }
    return defaultProfile();
}

} // namespace quorvale
