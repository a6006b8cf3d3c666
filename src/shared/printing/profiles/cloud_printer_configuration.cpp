/*
 * Turns a printer-list answer of the service into profiles and folds them into the ones the
 * terminal already holds. The data runs from raw JSON through `cloudProfilesFromPrinterList`, then
 * `mergeCloudProfilesWithLocalBindings`, then `markCloudDefaultPrinter`, and
 * `mergeCloudPrinterConfiguration` ties them together. The steps work on copies and write no
 * settings. The default is chosen among the server's printers before leftover local ones are
 * appended, because the closing normalisation keeps only the first default it meets.
 */
#include "core/json_readers.h"
#include "shared/printing/profiles/network_escpos_printer_settings.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

namespace quorvale {

namespace {

using Profile = NetworkESCPOSPrinterProfile;
using RoutesByPrinter = QHash<QString, QList<QJsonObject>>;

QString textOf(const QJsonObject &object, const char *key, const QString &fallback = {})
{
    return json::text(object.value(QLatin1String(key)), fallback);
}

RoutesByPrinter cloudRoutesByPrinter(const QJsonValue &routes)
{
    RoutesByPrinter grouped;
    if (!routes.isArray())
        return grouped;
    for (const QJsonValue &element : routes.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject route = element.toObject();
        // Only a JSON false switches a route off. A route without the field, or with 0 or the text
        // "false" in it, still counts.
        if (route.value(QLatin1String("enabled")) == QJsonValue(false))
            continue;
        const QString printerId = textOf(route, "printer_id");
        if (printerId.isEmpty())
            continue;
        grouped[printerId].append(route);
    }
    return grouped;
}

// The strongest evidence decides: a production station route, then a receipt-like ticket type,
// then the printer's own name and purpose. Each stage scans all routes before the next starts, so
// a printer with a receipt route listed first and a kitchen station route second still becomes a
// kitchen printer.
POSPrinterPurpose cloudPrinterPurpose(const QJsonObject &printer, const QList<QJsonObject> &routes)
{
    for (const QJsonObject &route : routes) {
        if (textOf(route, "route_type") != QLatin1String("production_station"))
            continue;
        // The first production station route settles the answer and later ones are not looked at.
        // Type "BAR" with key "b1" joins to text starting "bar b1", which gives bar; a station
        // without either bar word is a kitchen.
        const QString station = QStringList{textOf(route, "production_station_type"),
                                            textOf(route, "production_station_key"),
                                            textOf(route, "production_station_name")}
                                    .join(QLatin1Char(' '))
                                    .toLower();
        return station.contains(QLatin1String("bar")) || station.contains(QStringLiteral("吧台"))
            ? POSPrinterPurpose::bar
            : POSPrinterPurpose::kitchen;
    }
    for (const QJsonObject &route : routes) {
        const QString ticketType = textOf(route, "ticket_type").toLower();
        if (ticketType.contains(QLatin1String("receipt"))
            || ticketType.contains(QLatin1String("refund"))
            || ticketType.contains(QLatin1String("cashier")))
            return POSPrinterPurpose::frontReceipt;
    }
    // The keys are renamed to two that `purposeFromPayload` reads, so names are judged by the same
    // word lists as print jobs.
    const QJsonObject guess{{QStringLiteral("printer_name"), printer.value(QLatin1String("name"))},
                            {QStringLiteral("printer_purpose"),
                             printer.value(QLatin1String("purpose"))}};
    return purposeFromPayload(guess).value_or(POSPrinterPurpose::frontReceipt);
}

QList<Profile> cloudProfilesFromPrinterList(const QJsonObject &answer)
{
    const RoutesByPrinter routes = cloudRoutesByPrinter(answer.value(QLatin1String("routes")));
    QList<Profile> out;
    const QJsonValue items = answer.value(QLatin1String("items"));
    if (!items.isArray())
        return out;
    for (const QJsonValue &element : items.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject printer = element.toObject();
        // The fallback is "active", so a printer is dropped only when its status reads as
        // something else. The comparison is case-sensitive.
        if (textOf(printer, "status", QStringLiteral("active")) != QLatin1String("active"))
            continue;
        const QString id = textOf(printer, "id");
        if (id.isEmpty())
            continue;
        Profile profile;
        profile.id = id;
        profile.connectionType = posPrinterConnectionTypeFromValue(
            textOf(printer, "connection_type", QStringLiteral("network")));
        profile.host = textOf(printer, "host");
        profile.bluetoothAddress = textOf(printer, "bluetooth_device_id");
        profile.usbDeviceId = textOf(printer, "usb_device_id");
        // This needs `connectionType` and the three addresses set first, since `hasEndpoint` looks
        // only at the address of the chosen type. A bluetooth printer that brings just a host is
        // dropped here.
        if (!profile.hasEndpoint())
            continue;
        profile.name = textOf(printer, "name", QStringLiteral("Printer"));
        profile.bluetoothDeviceName = textOf(printer, "name");
        profile.usbDeviceName = textOf(printer, "name");
        profile.enabled = true;
        profile.port = posPrinterPortFromValue(printer.value(QLatin1String("port")));
        // `paper_width` is consulted only when `paper_width_mm` is absent or null.
        const QJsonValue paper = printer.value(QLatin1String("paper_width_mm"));
        profile.paperWidth = posPrinterPaperWidthFromValue(
            paper.isUndefined() || paper.isNull() ? printer.value(QLatin1String("paper_width"))
                                                  : paper);
        profile.purpose = cloudPrinterPurpose(printer, routes.value(id));
        profile.defaultForUnmatched = false;
        out.append(profile);
    }
    // Normalising drops repeated ids but also flags one profile as default. That flag does not
    // outlive the merge, each branch of which sets it anew.
    return normalizePrinterProfiles(out);
}

// Gives one profile for each server profile, in server order. Local printers without a counterpart
// are left out here and added back by `mergeCloudPrinterConfiguration`.
QList<Profile> mergeCloudProfilesWithLocalBindings(const QList<Profile> &serverProfiles,
                                                   const QList<Profile> &localProfiles)
{
    QList<Profile> out;
    for (const Profile &server : serverProfiles) {
        // By id first: two server printers can share one host and port, and an endpoint match
        // that came first would hand one printer's binding to the other on every sync.
        const QString serverKey = server.endpointKey();
        auto local = std::find_if(localProfiles.begin(), localProfiles.end(), [&](const Profile &p) {
            return p.id.trimmed() == server.id.trimmed();
        });
        if (local == localProfiles.end() && !serverKey.isEmpty()) {
            local = std::find_if(localProfiles.begin(), localProfiles.end(),
                                 [&](const Profile &p) { return p.endpointKey() == serverKey; });
        }
        if (local == localProfiles.end()) {
            Profile merged = server;
            merged.defaultForUnmatched = false;
            out.append(merged);
        } else if (!local->hasEndpoint()) {
            // The local entry has no address to offer, so the connection comes from the server and
            // only the purpose and default chosen on the terminal are kept.
            Profile merged = server;
            merged.purpose = local->purpose;
            merged.defaultForUnmatched = local->defaultForUnmatched;
            out.append(merged);
        } else {
            // The terminal's own binding of a printer it knows wins, under the server's identity.
            Profile merged = *local;
            // After a match by endpoint the two ids may differ. Taking the server's id lets the
            // next sync match by id, even if the endpoint has changed since.
            merged.id = server.id;
            merged.name = server.name;
            out.append(merged);
        }
    }
    return out;
}

QList<Profile> markCloudDefaultPrinter(QList<Profile> profiles)
{
    if (profiles.isEmpty()
        || std::any_of(profiles.begin(), profiles.end(),
                       [](const Profile &p) { return p.defaultForUnmatched && p.canPrint(); }))
        return profiles;
    // With a printable kitchen printer first and a printable bar printer second, the bar printer
    // is chosen. If no printer qualifies, index 0 is taken.
    auto chosen = std::find_if(profiles.begin(), profiles.end(), [](const Profile &p) {
        return p.canPrint() && p.purpose != POSPrinterPurpose::kitchen;
    });
    const qsizetype index = chosen == profiles.end() ? 0 : chosen - profiles.begin();
    // Every flag is rewritten, which also clears a default sitting on a printer that cannot print.
    for (qsizetype i = 0; i < profiles.size(); ++i)
        profiles[i].defaultForUnmatched = i == index;
    return profiles;
}

} // namespace

NetworkESCPOSPrinterSettings NetworkESCPOSPrinterSettings::mergeCloudPrinterConfiguration(
    const QJsonObject &answer) const
{
    const QList<Profile> merged = mergeCloudProfilesWithLocalBindings(
        cloudProfilesFromPrinterList(answer), profiles);
    // An answer with no usable printer leaves the current settings as they are instead of emptying
    // the list.
    if (merged.isEmpty())
        return *this;
    QSet<QString> ids;
    QSet<QString> endpoints;
    for (const Profile &profile : merged) {
        if (!profile.id.trimmed().isEmpty())
            ids.insert(profile.id.trimmed());
        if (!profile.endpointKey().isEmpty())
            endpoints.insert(profile.endpointKey());
    }
    QList<Profile> next = markCloudDefaultPrinter(merged);
    for (const Profile &local : profiles) {
        const QString key = local.endpointKey();
        // A local printer is carried over only if neither its id nor its endpoint is already
        // covered and it is not an unused placeholder. The key is tested for emptiness because
        // printers without an address all share the empty key.
        if (ids.contains(local.id.trimmed()) || local.isEmptyDefaultProfile()
            || (!key.isEmpty() && endpoints.contains(key)))
            continue;
        next.append(local);
    }
    return NetworkESCPOSPrinterSettings{normalizePrinterProfiles(next), timeoutMs};
}

} // namespace quorvale
