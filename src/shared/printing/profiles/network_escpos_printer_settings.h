#pragma once

#include "shared/printing/profiles/pos_printer_profile.h"

#include <QByteArray>
#include <QList>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace quorvale {

class POSPrinterSettingsPersistenceException : public std::exception
{
public:
    explicit POSPrinterSettingsPersistenceException(QString message)
        : m_message(std::move(message)), m_what(m_message.toUtf8())
    {
    }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

    static QString rejectedWriteMessage();
    static QString readBackMessage();

private:
    QString m_message;
    QByteArray m_what;
};

// The terminal's printers, kept in the preferences under "pos.printer.network.".
struct NetworkESCPOSPrinterSettings {
    QList<NetworkESCPOSPrinterProfile> profiles;
    int timeoutMs = 8000;

    static QCoro::Task<NetworkESCPOSPrinterSettings> load();
    // Normalises and writes all keys at once into the settings file, through the preferences
    // store's checked replace (a write that cannot be stored whole changes nothing); completes
    // once the write has been read back.
    QCoro::Task<> save() const;

    // Loads, merges a printer-list answer of the service, saves and gives the result.
    static QCoro::Task<NetworkESCPOSPrinterSettings> syncCloudPrinterConfiguration(
        QJsonObject answer);
    NetworkESCPOSPrinterSettings mergeCloudPrinterConfiguration(const QJsonObject &answer) const;

    bool enabled() const;
    std::optional<NetworkESCPOSPrinterProfile> defaultProfile() const;
    std::optional<NetworkESCPOSPrinterProfile> profileForPurpose(POSPrinterPurpose purpose) const;
    std::optional<NetworkESCPOSPrinterProfile> profileById(const QString &id) const;
    std::optional<NetworkESCPOSPrinterProfile> resolveProfileForPayload(
        const QJsonObject &payload) const;

    bool operator==(const NetworkESCPOSPrinterSettings &) const = default;

    static constexpr const char *profilesKey = "pos.printer.network.profiles_json";
    static constexpr const char *timeoutKey = "pos.printer.network.timeout_ms";
    static constexpr const char *enabledKey = "pos.printer.network.enabled";
    static constexpr const char *hostKey = "pos.printer.network.host";
    static constexpr const char *portKey = "pos.printer.network.port";

private:
    static NetworkESCPOSPrinterSettings loadNow();
    void saveNow() const;
};

QList<NetworkESCPOSPrinterProfile> normalizePrinterProfiles(
    const QList<NetworkESCPOSPrinterProfile> &profiles);
std::optional<POSPrinterPurpose> purposeFromPayload(const QJsonObject &payload);

} // namespace quorvale
