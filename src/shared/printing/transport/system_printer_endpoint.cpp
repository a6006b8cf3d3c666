/*
 * Turns the host's loosely typed printer answer into endpoints. hostPrinterEntries() keeps every
 * map, even one without an id, and systemPrintersFromHost() builds on it to drop the incomplete
 * ones and sort the rest.
 */
#include "shared/printing/transport/system_printer_endpoint.h"

#include <algorithm>

namespace quorvale {

namespace {

QString textOf(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toString().trimmed() : QString();
}

// Only a real bool counts; the text "true" or the number 1 matches neither value.
bool isFlag(const QVariant &value, bool expected)
{
    return value.typeId() == QMetaType::Bool && value.toBool() == expected;
}

} // namespace

SystemPrinterEndpoint SystemPrinterEndpoint::fromHost(const QVariantMap &object)
{
    SystemPrinterEndpoint endpoint;
    endpoint.id = textOf(object.value(QStringLiteral("id")));
    endpoint.name = textOf(object.value(QStringLiteral("name")));
    const QVariant type = object.value(QStringLiteral("connectionType"));
    // A missing type becomes "unknown", but a blank one stays empty; " USB " becomes "usb".
    endpoint.connectionType
        = type.isValid() && !type.isNull() ? textOf(type).toLower() : QStringLiteral("unknown");
    endpoint.isDefault = isFlag(object.value(QStringLiteral("isDefault")), true);
    // A missing or non-bool flag means available, whereas isDefault needs an explicit true.
    endpoint.isAvailable = !isFlag(object.value(QStringLiteral("isAvailable")), false);
    return endpoint;
}

QList<SystemPrinterEndpoint> hostPrinterEntries(const QVariant &answer)
{
    QList<SystemPrinterEndpoint> out;
    if (answer.typeId() != QMetaType::QVariantList)
        return out;
    for (const QVariant &element : answer.toList()) {
        if (element.typeId() == QMetaType::QVariantMap)
            out.append(SystemPrinterEndpoint::fromHost(element.toMap()));
    }
    return out;
}

QList<SystemPrinterEndpoint> systemPrintersFromHost(const QVariant &answer)
{
    QList<SystemPrinterEndpoint> out;
    for (const SystemPrinterEndpoint &printer : hostPrinterEntries(answer)) {
        if (!printer.id.isEmpty() && !printer.name.isEmpty())
            out.append(printer);
    }
    // An unavailable default still precedes an available non-default. Full ties keep the host's
    // order.
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
        if (a.isDefault != b.isDefault)
            return a.isDefault;
        if (a.isAvailable != b.isAvailable)
            return a.isAvailable;
        return a.name.toLower() < b.name.toLower();
    });
    return out;
}

} // namespace quorvale
