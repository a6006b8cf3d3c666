#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quorvale {

enum class POSPrinterPurpose { kitchen, bar, frontReceipt, backup };
enum class POSPrinterConnectionType { network, bluetooth, usb };
enum class POSPrinterPaperWidth { mm58, mm80 };

QString posPrinterPurposeValue(POSPrinterPurpose purpose);
POSPrinterPurpose posPrinterPurposeFromValue(const QString &text); // no match: backup
QString posPrinterConnectionTypeValue(POSPrinterConnectionType type);
POSPrinterConnectionType posPrinterConnectionTypeFromValue(const QString &text); // no match: network
int posPrinterPaperWidthMillimeters(POSPrinterPaperWidth width);
POSPrinterPaperWidth posPrinterPaperWidthFromValue(const QJsonValue &value);
// A port read leniently: 9100 unless the value spells an integer.
int posPrinterPortFromValue(const QJsonValue &value);

// One physical printer the terminal prints to.
struct NetworkESCPOSPrinterProfile {
    QString id;
    QString name;
    POSPrinterPurpose purpose = POSPrinterPurpose::backup;
    bool enabled = false;
    QString host;
    int port = 9100;
    POSPrinterConnectionType connectionType = POSPrinterConnectionType::network;
    QString bluetoothAddress;
    QString bluetoothDeviceName;
    QString usbDeviceId;
    QString usbDeviceName;
    bool defaultForUnmatched = false;
    POSPrinterPaperWidth paperWidth = POSPrinterPaperWidth::mm80;

    // Enabled and reachable by its connection type.
    bool canPrint() const;
    // The field of its connection type is filled (port and enabled flag do not count).
    bool hasEndpoint() const;
    // How two profiles are recognised as the same printer; empty without an endpoint.
    QString endpointKey() const;
    // One of the three first-start placeholders, still without an endpoint.
    bool isEmptyDefaultProfile() const;

    QJsonObject toJson() const;
    static NetworkESCPOSPrinterProfile fromJson(const QJsonObject &object);

    bool operator==(const NetworkESCPOSPrinterProfile &) const = default;
};

// A prefix ("printer_" unless given) and the current time in microseconds; never the same
// twice in one run.
QString posNewPrinterProfileId(const QString &prefix = QStringLiteral("printer_"));

} // namespace quorvale
