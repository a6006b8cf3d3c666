/*
 * Holds the rules for a single printer profile: the text forms of its enums, tolerant reading of
 * JSON values, the tests for an address and for being able to print, and the JSON round trip.
 * `fromJson` passes values through the `FromValue` readers, which turn unknown input into a
 * default instead of failing, and `toJson` writes the matching text forms. `canPrint` and
 * `endpointKey` both build on `hasEndpoint`. New ids come from a stamp shared by the whole
 * process.
 */
#include "shared/printing/profiles/pos_printer_profile.h"

#include "core/json_readers.h"

#include <QDateTime>

#include <cmath>

namespace quorvale {

namespace {
bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}
} // namespace

// These texts are what saved settings contain. If one were changed, profiles saved with the former
// text would load as backup.
QString posPrinterPurposeValue(POSPrinterPurpose purpose)
{
    switch (purpose) {
    case POSPrinterPurpose::kitchen:
        return QStringLiteral("kitchen");
    case POSPrinterPurpose::bar:
        return QStringLiteral("bar");
    case POSPrinterPurpose::frontReceipt:
        return QStringLiteral("front_receipt");
    case POSPrinterPurpose::backup:
        return QStringLiteral("backup");
    }
    return QStringLiteral("backup");
}

// Compares against the output of `posPrinterPurposeValue`, so writing and reading cannot drift
// apart. After trimming and lowering, the whole text must match: " Bar " gives bar, while "front"
// is not "front_receipt" and gives backup.
POSPrinterPurpose posPrinterPurposeFromValue(const QString &text)
{
    const QString wanted = text.trimmed().toLower();
    for (auto purpose : {POSPrinterPurpose::kitchen, POSPrinterPurpose::bar,
                         POSPrinterPurpose::frontReceipt, POSPrinterPurpose::backup}) {
        if (posPrinterPurposeValue(purpose) == wanted)
            return purpose;
    }
    return POSPrinterPurpose::backup;
}

QString posPrinterConnectionTypeValue(POSPrinterConnectionType type)
{
    switch (type) {
    case POSPrinterConnectionType::network:
        return QStringLiteral("network");
    case POSPrinterConnectionType::bluetooth:
        return QStringLiteral("bluetooth");
    case POSPrinterConnectionType::usb:
        return QStringLiteral("usb");
    }
    return QStringLiteral("network");
}

// Unknown or empty text counts as network, so such a profile needs a host before it has an
// endpoint.
POSPrinterConnectionType posPrinterConnectionTypeFromValue(const QString &text)
{
    const QString wanted = text.trimmed().toLower();
    if (wanted == QLatin1String("bluetooth"))
        return POSPrinterConnectionType::bluetooth;
    if (wanted == QLatin1String("usb"))
        return POSPrinterConnectionType::usb;
    return POSPrinterConnectionType::network;
}

int posPrinterPaperWidthMillimeters(POSPrinterPaperWidth width)
{
    return width == POSPrinterPaperWidth::mm58 ? 58 : 80;
}

POSPrinterPaperWidth posPrinterPaperWidthFromValue(const QJsonValue &value)
{
    if (value.isDouble()) {
        // Numbers are cut to whole millimetres and split at 58: 58.9 becomes 58 and gives 58 mm
        // paper, while 72 gives 80 mm.
        const double number = std::trunc(value.toDouble());
        return number > 58 ? POSPrinterPaperWidth::mm80 : POSPrinterPaperWidth::mm58;
    }
    // Anything else by its text: a missing value reads as 80 mm.
    const QString text = json::text(value).toLower();
    return text.contains(QLatin1String("58")) ? POSPrinterPaperWidth::mm58
                                              : POSPrinterPaperWidth::mm80;
}

int posPrinterPortFromValue(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = std::trunc(value.toDouble());
        // The range is checked before the cast, because converting a double that does not fit an
        // int is undefined behaviour in C++.
        if (!std::isfinite(number) || number < -2147483648.0 || number > 2147483647.0)
            return 9100;
        return static_cast<int>(number);
    }
    if (value.isString()) {
        bool ok = false;
        // The whole text has to be a number: " 9101 " gives 9101, but "9101a" gives 9100. Zero and
        // negative ports pass through here and are replaced later by `normalizePrinterProfiles`.
        const int port = value.toString().trimmed().toInt(&ok, 10);
        return ok ? port : 9100;
    }
    return 9100;
}

// Only the address belonging to the current connection type counts; a host left on a USB profile
// does not make it reachable.
bool NetworkESCPOSPrinterProfile::hasEndpoint() const
{
    switch (connectionType) {
    case POSPrinterConnectionType::usb:
        return !isBlank(usbDeviceId);
    case POSPrinterConnectionType::bluetooth:
        return !isBlank(bluetoothAddress);
    case POSPrinterConnectionType::network:
        return !isBlank(host);
    }
    return false;
}

bool NetworkESCPOSPrinterProfile::canPrint() const
{
    if (!enabled || !hasEndpoint())
        return false;
    // The port matters for network printers alone.
    return connectionType != POSPrinterConnectionType::network || port > 0;
}

// Two profiles with the same key stand for the same device. Host "till" on port 9100 gives
// "network:till:9100", and USB id "AB12" gives "usb:ab12". The type prefix keeps equal addresses
// of different kinds apart. An empty key means no address, so callers must rule it out before
// comparing.
QString NetworkESCPOSPrinterProfile::endpointKey() const
{
    if (!hasEndpoint())
        return {};
    switch (connectionType) {
    case POSPrinterConnectionType::usb:
        return QStringLiteral("usb:") + usbDeviceId.trimmed().toLower();
    case POSPrinterConnectionType::bluetooth:
        return QStringLiteral("bluetooth:") + bluetoothAddress.trimmed().toLower();
    case POSPrinterConnectionType::network:
        // Host names keep their letter case here, as the key has always been written.
        return QStringLiteral("network:%1:%2").arg(host.trimmed()).arg(port);
    }
    return {};
}

// Recognises a placeholder nobody has given an address. Once it has one, it counts as a real
// printer and survives a sync.
bool NetworkESCPOSPrinterProfile::isEmptyDefaultProfile() const
{
    return (id == QLatin1String("kitchen") || id == QLatin1String("bar")
            || id == QLatin1String("front"))
        && !hasEndpoint();
}

// Every key is written, including the addresses of unused connection types, so switching the type
// back later finds them again. The key names must match those in `fromJson`.
QJsonObject NetworkESCPOSPrinterProfile::toJson() const
{
    QJsonObject out;
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("name"), name);
    out.insert(QStringLiteral("purpose"), posPrinterPurposeValue(purpose));
    out.insert(QStringLiteral("enabled"), enabled);
    out.insert(QStringLiteral("connection_type"), posPrinterConnectionTypeValue(connectionType));
    out.insert(QStringLiteral("host"), host.trimmed());
    out.insert(QStringLiteral("port"), port);
    out.insert(QStringLiteral("bluetooth_address"), bluetoothAddress.trimmed());
    out.insert(QStringLiteral("bluetooth_device_name"), bluetoothDeviceName.trimmed());
    out.insert(QStringLiteral("usb_device_id"), usbDeviceId.trimmed());
    out.insert(QStringLiteral("usb_device_name"), usbDeviceName.trimmed());
    out.insert(QStringLiteral("default_for_unmatched"), defaultForUnmatched);
    out.insert(QStringLiteral("paper_width_mm"), posPrinterPaperWidthMillimeters(paperWidth));
    return out;
}

NetworkESCPOSPrinterProfile NetworkESCPOSPrinterProfile::fromJson(const QJsonObject &object)
{
    auto value = [&](const char *key) { return object.value(QLatin1String(key)); };
    NetworkESCPOSPrinterProfile profile;
    profile.id = json::text(value("id"));
    // An id made here is new on each read until the profile is saved with it.
    if (profile.id.isEmpty())
        profile.id = posNewPrinterProfileId();
    profile.name = json::text(value("name"), QStringLiteral("Printer"));
    profile.purpose = posPrinterPurposeFromValue(json::text(value("purpose")));
    // Only a JSON true enables the printer; 1, the text "true" or a missing key leaves it off. The
    // default flag below follows the same rule.
    profile.enabled = value("enabled") == QJsonValue(true);
    profile.connectionType = posPrinterConnectionTypeFromValue(
        json::text(value("connection_type"), QStringLiteral("network")));
    profile.host = json::text(value("host"));
    profile.port = posPrinterPortFromValue(value("port"));
    profile.bluetoothAddress = json::text(value("bluetooth_address"));
    profile.bluetoothDeviceName = json::text(value("bluetooth_device_name"));
    profile.usbDeviceId = json::text(value("usb_device_id"));
    profile.usbDeviceName = json::text(value("usb_device_name"));
    profile.defaultForUnmatched = value("default_for_unmatched") == QJsonValue(true);
    // `toJson` writes `paper_width_mm`; the other key is read only if that one is absent or null.
    const QJsonValue paper = value("paper_width_mm");
    profile.paperWidth = posPrinterPaperWidthFromValue(
        paper.isUndefined() || paper.isNull() ? value("paper_width") : paper);
    return profile;
}

QString posNewPrinterProfileId(const QString &prefix)
{
    // The clock gives milliseconds, so multiplying by 1000 leaves the last three digits free for
    // telling apart ids made within the same one.
    const qint64 micros = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000;
    // Keeps the highest stamp given out so far in this process. If it is 5000 and the clock again
    // yields 5000, the next id uses 5001. The same step keeps ids rising if the clock is set back.
    static qint64 last = 0;
    // Two ids made within one millisecond still differ.
    const qint64 stamp = micros > last ? micros : last + 1;
    last = stamp;
    return prefix + QString::number(stamp);
}

} // namespace quorvale
