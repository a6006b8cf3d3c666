#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace quorvale {

// One printer known to the host.
struct SystemPrinterEndpoint {
    QString id;
    QString name;
    QString connectionType = QStringLiteral("unknown"); // trimmed, lower case
    bool isDefault = false;
    bool isAvailable = true;

    bool isUsb() const { return connectionType == QLatin1String("usb"); }

    // Read leniently from one map of the host's answer.
    static SystemPrinterEndpoint fromHost(const QVariantMap &object);

    bool operator==(const SystemPrinterEndpoint &) const = default;
};

// A paired Bluetooth printer; this platform never lists one.
struct PairedBluetoothPrinterEndpoint {
    QString name;
    QString address;

    bool operator==(const PairedBluetoothPrinterEndpoint &) const = default;
};

// The map elements of a "systemPrinters" answer, each read as an endpoint, in the host's
// order; anything that is not a list reads as an empty one.
QList<SystemPrinterEndpoint> hostPrinterEntries(const QVariant &answer);

// The printers a picker offers: those with an id and a name, default ones first, then the
// available ones, then by name regardless of case.
QList<SystemPrinterEndpoint> systemPrintersFromHost(const QVariant &answer);

} // namespace quorvale
