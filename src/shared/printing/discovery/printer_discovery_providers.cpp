/*
 * Chooses the network that printer discovery works on: the machine's own interfaces, or a single
 * loopback subnet when the build setting names one. In the second case
 * LoopbackPrinterDiscoveryNetwork reports one fixed interface address and admits only addresses
 * under its prefix.
 */
#include "shared/printing/discovery/printer_discovery_providers.h"

#include "pos_build_config.h"

#include <QRegularExpression>

namespace quorvale {

const Provider<std::shared_ptr<PrinterDiscoveryService>> printerDiscoveryServiceProvider{
    {"printerDiscoveryServiceProvider"}, [](Scope &) {
        // A demo build searches one loopback subnet instead of the machine's networks.
        const QString loopback = LoopbackPrinterDiscoveryNetwork::prefixOf(
            QString::fromLatin1(build::discoveryLoopbackSubnet));
        std::shared_ptr<PrinterDiscoveryService> service =
            loopback.isEmpty()
                ? std::make_shared<IOPrinterDiscoveryService>()
                : std::make_shared<IOPrinterDiscoveryService>(
                      platformPrinterHostChannel(),
                      std::make_shared<LoopbackPrinterDiscoveryNetwork>(loopback));
        return std::make_unique<std::shared_ptr<PrinterDiscoveryService>>(service);
    }};

LoopbackPrinterDiscoveryNetwork::LoopbackPrinterDiscoveryNetwork(QString prefix)
    : m_prefix(std::move(prefix))
{
}

QString LoopbackPrinterDiscoveryNetwork::prefixOf(const QString &subnet)
{
    static const QRegularExpression shape(QStringLiteral(
        "^(127\\.(?:25[0-5]|2[0-4][0-9]|1?[0-9]?[0-9])\\.(?:25[0-5]|2[0-4][0-9]|1?[0-9]?[0-9]))"
        "\\.0/24$"));
    const QRegularExpressionMatch match = shape.match(subnet.trimmed());
    return match.hasMatch() ? match.captured(1) : QString();
}

QList<PrinterDiscoverySubnetCandidate> LoopbackPrinterDiscoveryNetwork::interfaceAddresses() const
{
    if (m_prefix.isEmpty())
        return {};
    return {{QStringLiteral("lo"), m_prefix + QStringLiteral(".1")}};
}

bool LoopbackPrinterDiscoveryNetwork::isScannableAddress(const QString &address) const
{
    return !m_prefix.isEmpty() && address.startsWith(m_prefix + QLatin1Char('.'))
        && address.count(QLatin1Char('.')) == 3;
}

} // namespace quorvale
