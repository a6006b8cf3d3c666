#pragma once

// What the printer settings tests share: the host's printer list, a discovery over it, and
// profiles written briefly.

#include "core/scope.h"
#include "shared/printing/discovery/io_printer_discovery_service.h"
#include "shared/printing/discovery/printer_discovery_providers.h"
#include "shared/printing/profiles/network_escpos_printer_settings.h"
#include "shared/printing/transport/printer_transport_errors.h"
#include "support/gate.h"

#include <QSettings>

namespace quorvale::test {

// The printers this machine's printing system lists; it can fail or keep the test waiting.
class ListedHostPrinters final : public PrinterHostChannel
{
public:
    QVariantList printers;
    bool fails = false;
    Gate *gate = nullptr; // when set, the list is given once the test opens it
    QList<QByteArray> printed;

    QCoro::Task<QVariant> systemPrinters() override
    {
        if (gate) {
            auto waiting = gate->wait();
            co_await std::move(waiting);
        }
        if (fails)
            throw PrinterHostChannelException(QStringLiteral("unavailable"),
                                              QStringLiteral("The printing system is not running."));
        co_return printers;
    }
    QCoro::Task<> printUsbEscPos(QString, QByteArray bytes, int) override
    {
        printed.append(bytes);
        co_return;
    }

    static QVariantMap usb(const QString &id, const QString &name, bool available = true,
                           bool isDefault = false)
    {
        return {{"id", id}, {"name", name}, {"connectionType", "usb"},
                {"isAvailable", available}, {"isDefault", isDefault}};
    }
};

// A discovery that fails, or that offers Bluetooth with its paired devices.
class ScriptedDiscovery final : public PrinterDiscoveryService
{
public:
    QString failure;
    QList<PairedBluetoothPrinterEndpoint> paired;
    Gate *gate = nullptr; // when set, the search answers once the test opens it

    QCoro::Task<QList<RawNetworkPrinterEndpoint>> discover(int, QList<PrinterDiscoveryTarget>,
                                                          int) override
    {
        if (gate) {
            auto waiting = gate->wait();
            co_await std::move(waiting);
        }
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        co_return {{"127.0.0.9", 9100, "tcp_9100"}};
    }
    QCoro::Task<QList<SystemPrinterEndpoint>> systemPrinters() override { co_return {}; }
    QCoro::Task<QList<PairedBluetoothPrinterEndpoint>> pairedBluetoothPrinters() override
    {
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        co_return paired;
    }
    bool isConnectionTypeSupported(POSPrinterConnectionType) const override { return true; }
};

// The discovery of this platform over `host` and, when given, a network of its own.
inline std::shared_ptr<ListedHostPrinters> useHostPrinters(
    Scope &scope, std::shared_ptr<const PrinterDiscoveryNetwork> network = nullptr)
{
    auto host = std::make_shared<ListedHostPrinters>();
    scope.override(printerDiscoveryServiceProvider, [host, network](Scope &) {
        std::shared_ptr<PrinterDiscoveryService> service =
            network ? std::make_shared<IOPrinterDiscoveryService>(host, network)
                    : std::make_shared<IOPrinterDiscoveryService>(host);
        return std::make_unique<std::shared_ptr<PrinterDiscoveryService>>(service);
    });
    return host;
}

inline NetworkESCPOSPrinterProfile printerProfile(
    const QString &id, POSPrinterPurpose purpose, const QString &host, bool enabled,
    bool isDefault = false, int port = 9100,
    POSPrinterConnectionType type = POSPrinterConnectionType::network)
{
    NetworkESCPOSPrinterProfile profile;
    profile.id = id;
    profile.name = id;
    profile.purpose = purpose;
    profile.host = host;
    profile.port = port;
    profile.enabled = enabled;
    profile.defaultForUnmatched = isDefault;
    profile.connectionType = type;
    return profile;
}

// Forgets every stored preference of the test's settings file.
inline void clearStoredSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}

} // namespace quorvale::test
