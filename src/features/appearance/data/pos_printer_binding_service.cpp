/*
 * Stores the terminal's printers locally, publishes the printable ones to the restaurant's record
 * and reports how far that got. In save the local store comes first; then the restaurant's printer
 * ids are fetched, one JSON binding is built per printable profile, and the answer is checked
 * against what was sent before it is merged and stored again. loadIssues and takeOver use the same
 * client for printers bound to other terminals. The free functions at the end build and check
 * bindings and turn a save result into a coloured message.
 */
#include "features/appearance/data/pos_printer_binding_service.h"

#include "core/json_readers.h"
#include "features/auth/application/pos_session_controller.h"
#include "shared/data/api/pos_api_client.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/printing/health/pos_printer_failure_text.h"

#include <stdexcept>

namespace quorvale {

namespace {

// A value that cannot be read becomes 0, so a missing id fails the range checks below and a
// missing port compares as 0.
qint64 integerValue(const QJsonValue &value)
{
    return json::intValue(value).value_or(0);
}

// Lower case lets an endpoint match when the service returns it in another case, such as "AB0F"
// for "ab0f".
QString lowerText(const QJsonValue &value)
{
    return json::text(value).toLower();
}

// Compares where two bindings point, not their name, purpose or printer id, so a binding sent
// without an id still matches the record that comes back with one. Only the fields of the shared
// connection type count. For two network bindings, port 9100 against an answer without a port,
// read as 0, is a mismatch even when the hosts agree.
bool samePrinterBinding(const QJsonObject &a, const QJsonObject &b)
{
    const QString type = lowerText(a.value(QLatin1String("connection_type")));
    if (type != lowerText(b.value(QLatin1String("connection_type"))))
        return false;
    const auto same = [&](const char *key) {
        return lowerText(a.value(QLatin1String(key))) == lowerText(b.value(QLatin1String(key)));
    };
    if (type == QLatin1String("network"))
        return same("host")
            && integerValue(a.value(QLatin1String("port")))
                   == integerValue(b.value(QLatin1String("port")));
    if (type == QLatin1String("bluetooth"))
        return same("bluetooth_device_id");
    if (type == QLatin1String("usb"))
        return same("usb_device_id");
    // Another type has no endpoint to compare, so even two identical bindings of it count as
    // different.
    return false;
}

QString adhoc(const QString &langCode, const char *en, const char *es, const char *zh)
{
    return posAdhocTextForLang(langCode, QString::fromUtf8(en), QString::fromUtf8(es),
                               QString::fromUtf8(zh));
}

} // namespace

// The restaurant id and the permission are copied when the service is created, so an existing
// service does not follow a later session change. The provided value is itself a shared_ptr: a
// caller that copies it keeps the service alive during a call even if the scope drops its own
// instance.
const Provider<std::shared_ptr<POSPrinterBindingService>> posPrinterBindingServiceProvider{
    {"posPrinterBindingServiceProvider"}, [](Scope &scope) {
        const PosSessionState &session = scope.read(posSessionStateProvider);
        std::shared_ptr<PosApiClient> client = scope.read(posApiClientProvider);
        const bool mayUpdate =
            session.permissions.contains(QStringLiteral("restaurant.settings.update"));
        return std::make_unique<std::shared_ptr<POSPrinterBindingService>>(
            std::make_shared<POSPrinterBindingService>(session.restaurantId, mayUpdate,
                                                       std::move(client)));
    }};

POSPrinterBindingIssue POSPrinterBindingIssue::fromMap(const QJsonObject &map)
{
    const auto value = [&map](const char *key) { return map.value(QLatin1String(key)); };
    POSPrinterBindingIssue issue;
    issue.printerId = integerValue(value("printer_id"));
    issue.printerName = json::text(value("printer_name"));
    issue.connectionType = json::text(value("connection_type"));
    issue.host = json::text(value("host"));
    issue.port = integerValue(value("port"));
    issue.bluetoothDeviceId = json::text(value("bluetooth_device_id"));
    issue.usbDeviceId = json::text(value("usb_device_id"));
    issue.ownerTerminalId = integerValue(value("owner_terminal_id"));
    issue.ownerTerminalName = json::text(value("owner_terminal_name"));
    // Only a JSON true counts as online; a missing value, the number 1 or the text "true" gives
    // false.
    issue.ownerTerminalOnline = value("owner_terminal_online") == QJsonValue(true);
    issue.pendingPrintJobCount = integerValue(value("pending_print_job_count"));
    return issue;
}

POSPrinterBindingService::POSPrinterBindingService(qint64 restaurantId,
                                                   bool mayUpdateRestaurantSettings,
                                                   std::shared_ptr<PosApiClient> client)
    : m_restaurantId(restaurantId), m_mayUpdateRestaurantSettings(mayUpdateRestaurantSettings),
      m_client(std::move(client))
{
}

QCoro::Task<QList<POSPrinterBindingIssue>> POSPrinterBindingService::loadIssues()
{
    if (!isSignedIn())
        co_return {};
    // The local copy keeps the client alive until the answer arrives, and nothing after the wait
    // reads a member.
    const std::shared_ptr<PosApiClient> client = m_client;
    auto loading = client->getPrinters(m_restaurantId);
    const QJsonObject answer = co_await std::move(loading);
    const QJsonValue listed = answer.value(QLatin1String("binding_issues"));
    QList<POSPrinterBindingIssue> issues;
    // An answer without the list gives no issues, just like an empty list. A failed request is not
    // caught here and reaches the caller.
    if (!listed.isArray())
        co_return issues;
    for (const QJsonValue &element : listed.toArray()) {
        if (!element.isObject())
            continue;
        const POSPrinterBindingIssue issue = POSPrinterBindingIssue::fromMap(element.toObject());
        // takeOver sends both ids, so an entry lacking either could not be acted on. With printer
        // id 7 and no owner terminal, the owner reads as 0 and the entry is dropped.
        if (issue.printerId >= 1 && issue.ownerTerminalId >= 1)
            issues.append(issue);
    }
    co_return issues;
}

// Supplies the ids that printerBindingPayload may name. Failure and an empty list look the same to
// save: the bindings go out without "printer_id".
QCoro::Task<QSet<qint64>> POSPrinterBindingService::currentCloudPrinterIds()
{
    QSet<qint64> ids;
    try {
        const std::shared_ptr<PosApiClient> client = m_client;
        auto loading = client->getPrinters(m_restaurantId);
        const QJsonObject answer = co_await std::move(loading);
        const QJsonValue items = answer.value(QLatin1String("items"));
        if (!items.isArray())
            co_return ids;
        for (const QJsonValue &item : items.toArray()) {
            const qint64 id = integerValue(item.toObject().value(QLatin1String("id")));
            if (id > 0)
                ids.insert(id);
        }
    } catch (...) {
        // Without the current ids no binding names a printer id; the save goes on.
        ids.clear();
    }
    co_return ids;
}

QCoro::Task<POSPrinterBindingSaveResult> POSPrinterBindingService::save(
    NetworkESCPOSPrinterSettings settings)
{
    {
        // Storing before anything is sent keeps the printers whatever the network does. This
        // stands outside the try below, so a failure here ends the call before any request is
        // made.
        auto storing = settings.save();
        co_await std::move(storing);
    }
    POSPrinterBindingSaveResult result;
    result.settings = settings;
    result.status = POSPrinterBindingSaveStatus::localOnlyUnauthenticated;
    if (!isSignedIn())
        co_return result;
    // Copied before the next wait, so that once the ids have arrived the rest of the save works on
    // locals alone.
    const std::shared_ptr<PosApiClient> client = m_client;
    const qint64 restaurantId = m_restaurantId;
    const bool mayUpdate = m_mayUpdateRestaurantSettings;

    auto reading = currentCloudPrinterIds();
    const QSet<qint64> cloudIds = co_await std::move(reading);
    QJsonArray bindings;
    for (const NetworkESCPOSPrinterProfile &profile : settings.profiles) {
        // A profile that cannot print stays in the local settings but is not published.
        if (profile.canPrint())
            bindings.append(printerBindingPayload(profile, cloudIds));
    }
    if (bindings.isEmpty())
        co_return result;

    try {
        auto sending = client->savePrinterBindings(restaurantId, bindings);
        const QJsonObject answer = co_await std::move(sending);
        // An answer without an exception is not enough: if one sent binding is absent, the throw
        // takes the same path as a failed call and nothing is merged.
        if (!cloudContainsEveryBinding(answer, bindings))
            throw std::runtime_error(
                "The server response did not contain every saved printer binding.");
        const NetworkESCPOSPrinterSettings merged = settings.mergeCloudPrinterConfiguration(answer);
        // The synced status is set only after the merged settings are stored, so a failure of this
        // second store also ends in the catch.
        auto storing = merged.save();
        co_await std::move(storing);
        result.settings = merged;
        result.status = POSPrinterBindingSaveStatus::synced;
    } catch (...) {
        // The first local save stands; the record is out of step until the next save.
        result.settings = settings;
        // The permission does not stop the request from being sent; it only selects the status
        // once something has failed.
        result.status = mayUpdate ? POSPrinterBindingSaveStatus::localOnlyRemoteFailed
                                  : POSPrinterBindingSaveStatus::localOnlyPermissionDenied;
        result.message = posPrinterFailureText(std::current_exception());
    }
    co_return result;
}

// Unlike save, this has no status to return, so being signed out and a failed request both reach
// the caller as exceptions.
QCoro::Task<NetworkESCPOSPrinterSettings> POSPrinterBindingService::takeOver(
    POSPrinterBindingIssue issue)
{
    if (!isSignedIn())
        throw std::runtime_error("Printer takeover is unavailable while signed out.");
    const std::shared_ptr<PosApiClient> client = m_client;
    auto moving = client->takeOverPrinterBinding(m_restaurantId, issue.printerId,
                                                 issue.ownerTerminalId);
    const QJsonObject answer = co_await std::move(moving);
    auto merging = NetworkESCPOSPrinterSettings::syncCloudPrinterConfiguration(answer);
    co_return co_await std::move(merging);
}

QJsonObject printerBindingPayload(const NetworkESCPOSPrinterProfile &profile,
                                  const QSet<qint64> &cloudPrinterIds)
{
    QJsonObject binding;
    bool isNumber = false;
    // Text or an out-of-range number leaves isNumber false. With 12 among the restaurant's ids, "
    // 12 " is sent as printer 12, while "bar-12", or 13 when it is not listed, goes out without
    // "printer_id".
    const qint64 id = profile.id.trimmed().toLongLong(&isNumber);
    if (isNumber && cloudPrinterIds.contains(id))
        binding.insert(QStringLiteral("printer_id"), id);
    binding.insert(QStringLiteral("name"), profile.name.trimmed());
    binding.insert(QStringLiteral("purpose"), posPrinterPurposeValue(profile.purpose));
    binding.insert(QStringLiteral("default_for_unmatched"), profile.defaultForUnmatched);
    binding.insert(QStringLiteral("connection_type"),
                   posPrinterConnectionTypeValue(profile.connectionType));
    binding.insert(QStringLiteral("paper_width_mm"),
                   posPrinterPaperWidthMillimeters(profile.paperWidth));
    // Only the endpoint of the current connection type is sent, so a host left over in a USB
    // profile stays out. These are the fields samePrinterBinding compares; a new type needs a case
    // in both places, or its save would be reported as failed.
    switch (profile.connectionType) {
    case POSPrinterConnectionType::network:
        binding.insert(QStringLiteral("host"), profile.host.trimmed());
        binding.insert(QStringLiteral("port"), profile.port);
        break;
    case POSPrinterConnectionType::bluetooth:
        binding.insert(QStringLiteral("bluetooth_device_id"), profile.bluetoothAddress.trimmed());
        break;
    case POSPrinterConnectionType::usb:
        binding.insert(QStringLiteral("usb_device_id"), profile.usbDeviceId.trimmed());
        break;
    }
    return binding;
}

bool cloudContainsEveryBinding(const QJsonObject &answer, const QJsonArray &sent)
{
    const QJsonValue items = answer.value(QLatin1String("items"));
    if (!items.isArray())
        return false;
    const QJsonArray listed = items.toArray();
    // Each sent binding needs a match, but extra printers in the answer are ignored, and two sent
    // bindings with the same endpoint may match the same item.
    for (const QJsonValue &binding : sent) {
        const bool found = std::any_of(listed.begin(), listed.end(), [&](const QJsonValue &item) {
            return item.isObject() && samePrinterBinding(binding.toObject(), item.toObject());
        });
        if (!found)
            return false;
    }
    return true;
}

PrinterBindingSaveStatusPresentation printerBindingSaveStatusMessage(
    const QString &langCode, const POSPrinterBindingSaveResult &result)
{
    // fromRgba reads the alpha from the top byte, so the leading FF makes these colours opaque.
    static const QColor green = QColor::fromRgba(0xFF15803D);
    static const QColor amber = QColor::fromRgba(0xFFB45309);
    static const QColor red = QColor::fromRgba(0xFFB91C1C);
    // The remote failure leaves the switch because its text is put together below. A status added
    // without a case here would end up with that red failure text too.
    switch (result.status) {
    case POSPrinterBindingSaveStatus::synced:
        return {adhoc(langCode, "Printer bindings saved and synced to the restaurant record.",
                      "Impresoras guardadas y sincronizadas con el restaurante.",
                      "打印机绑定已保存，并已生成门店打印机记录。"),
                false, green};
    case POSPrinterBindingSaveStatus::localOnlyUnauthenticated:
        return {adhoc(langCode,
                      "Printer saved locally. Sign in online to sync the restaurant record.",
                      "Impresora guardada localmente. Inicia sesión para sincronizarla.",
                      "打印机已保存在本机；登录联网后再同步门店记录。"),
                false, amber};
    case POSPrinterBindingSaveStatus::localOnlyPermissionDenied:
        return {adhoc(langCode,
                      "Saved locally, but this staff account cannot update restaurant printers.",
                      "Guardada localmente, pero este empleado no puede modificar impresoras.",
                      "已保存在本机，但当前员工没有打印机设置权限，未生成门店记录。"),
                true, amber};
    case POSPrinterBindingSaveStatus::localOnlyRemoteFailed:
        break;
    }
    QString text = adhoc(langCode, "Saved locally, but cloud printer sync failed",
                         "Guardada localmente, pero falló la sincronización",
                         "已保存在本机，但门店打印机记录同步失败");
    const QString message = result.message.trimmed();
    // Without a message the sentence stands alone, with no trailing colon.
    if (!message.isEmpty()) {
        // Chinese joins with the full-width colon; every other language with ": ".
        text += adhoc(langCode, ": ", ": ", "：") + message;
    }
    return {text, true, red};
}

} // namespace quorvale
