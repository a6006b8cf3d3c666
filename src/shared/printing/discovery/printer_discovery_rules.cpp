/*
 * Decides where a printer search looks and in what order. Local interface addresses are filtered
 * by the caller's address rule, reduced to one entry per /24 prefix and sorted by interface rank,
 * then by number. Saved host and port pairs pass through an address rule too and lose their
 * duplicates. The functions keep no state between calls, so a result depends on the arguments
 * alone.
 */
#include "shared/printing/discovery/printer_discovery_rules.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace quorvale {

namespace {

// An empty part fails toInt, so "10..0.1" gives nullopt, as does a text with three or five parts.
std::optional<QList<int>> ipv4Parts(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    QList<int> numbers;
    for (const QString &part : parts) {
        bool ok = false;
        const int number = part.toInt(&ok);
        if (!ok)
            return std::nullopt;
        numbers.append(number);
    }
    return numbers;
}

bool startsWithAny(const QString &text, std::initializer_list<const char *> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
        [&](const char *prefix) { return text.startsWith(QLatin1String(prefix)); });
}

} // namespace

bool isPrivateIpv4(const QString &address)
{
    const auto parts = ipv4Parts(address);
    if (!parts)
        return false;
    const int first = parts->at(0);
    const int second = parts->at(1);
    return first == 10 || (first == 172 && second >= 16 && second <= 31)
        || (first == 192 && second == 168);
}

int compareIpv4(const QString &a, const QString &b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        const int x = left.value(i).toInt();
        const int y = right.value(i).toInt();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool isVirtualOrTunnelInterface(const QString &interfaceName)
{
    const QString name = interfaceName.trimmed().toLower();
    return startsWithAny(name,
        { "utun", "tun", "tap", "ppp", "wg", "tailscale", "zt", "ham", "bridge", "awdl", "llw",
            "docker", "veth", "vmnet", "vboxnet", "anpi",
            // Linux: container and libvirt bridges and guest ports.
            "br-", "virbr", "lxcbr", "lxdbr", "vnet", "podman" });
}

int printerDiscoveryInterfaceRank(const QString &interfaceName, const QString &address)
{
    const QString name = interfaceName.trimmed().toLower();
    if (isVirtualOrTunnelInterface(name))
        return 40;
    if (name == QLatin1String("en0"))
        return 0;
    if (startsWithAny(name, { "wlan", "wifi", "wl", "eth" }))
        return 0;
    // Linux's predictable names of wired ports: PCI, on-board, slot and USB adapters.
    if (startsWithAny(name, { "enp", "eno", "ens", "enx" }))
        return 0;
    // Reached by names such as en1; en0 and the enp, eno, ens and enx names have already returned
    // 0.
    if (name.startsWith(QLatin1String("en")))
        return 5;
    if (address.startsWith(QLatin1String("192.168.")))
        return 10;
    if (address.startsWith(QLatin1String("10.")))
        return 15;
    return 20;
}

QStringList rankPrinterDiscoverySubnets(const QList<PrinterDiscoverySubnetCandidate> &candidates,
    const DiscoveryAddressRule &isScannable)
{
    struct Ranked {
        QString prefix;
        int rank;
    };
    QList<Ranked> ranked;
    // Maps a prefix to its position in `ranked`; the positions hold only until the sort.
    QHash<QString, qsizetype> index;
    for (const auto &candidate : candidates) {
        const QString address = candidate.address.trimmed();
        if (!isScannable(address) || !ipv4Parts(address))
            continue;
        const QString prefix = address.section(QLatin1Char('.'), 0, 2);
        const int rank = printerDiscoveryInterfaceRank(candidate.interfaceName, address);
        const auto found = index.constFind(prefix);
        if (found == index.constEnd()) {
            index.insert(prefix, ranked.size());
            ranked.append({ prefix, rank });
        } else if (rank < ranked[*found].rank) {
            ranked[*found].rank = rank;
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        // Equal ranks go by number, so 192.168.2 precedes 192.168.10 whatever order the interfaces
        // were listed in.
        return compareIpv4(a.prefix + QLatin1String(".0"), b.prefix + QLatin1String(".0")) < 0;
    });
    QStringList prefixes;
    for (const auto &entry : ranked)
        prefixes.append(entry.prefix);
    return prefixes;
}

QStringList rankPrinterDiscoverySubnetsForTesting(
    const QList<PrinterDiscoverySubnetCandidate> &candidates)
{
    return rankPrinterDiscoverySubnets(candidates, isPrivateIpv4);
}

QList<PrinterDiscoveryTarget> normalizeDiscoveryTargets(
    const QList<PrinterDiscoveryTarget> &targets, const DiscoveryAddressRule &isScannable)
{
    QList<PrinterDiscoveryTarget> out;
    QSet<QString> seen;
    for (const auto &target : targets) {
        const QString host = target.host.trimmed();
        if (!isScannable(host) || target.port < 1 || target.port > 65535)
            continue;
        const QString key = host + QLatin1Char(':') + QString::number(target.port);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append({ host, target.port });
    }
    return out;
}

} // namespace quorvale
