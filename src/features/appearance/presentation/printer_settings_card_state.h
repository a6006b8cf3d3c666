#pragma once

#include "features/appearance/presentation/printer_profile_form.h"
#include "shared/printing/discovery/printer_discovery_types.h"
#include "shared/printing/profiles/network_escpos_printer_settings.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

#include <QCoro/QCoroTask>

#include <functional>

namespace quorvale {

class Scope;

// A printer picked in the LAN search, with the purpose and paper chosen there.
struct PrinterDiscoveryBinding {
    DiscoveredESCPOSPrinter printer;
    POSPrinterPurpose purpose = POSPrinterPurpose::bar;
    POSPrinterPaperWidth paperWidth = POSPrinterPaperWidth::mm80;
};

// A paired Bluetooth printer picked, with the purpose and paper chosen there.
struct BluetoothPrinterBinding {
    PairedBluetoothPrinterEndpoint device;
    POSPrinterPurpose purpose = POSPrinterPurpose::frontReceipt;
    POSPrinterPaperWidth paperWidth = POSPrinterPaperWidth::mm80;
};

// The rules between the printer forms, on plain profiles.
namespace PrinterFormRules {
// What a terminal without any usable printer shows: one switched-off network receipt printer.
NetworkESCPOSPrinterProfile defaultLocalReceiptProfile(const QString &langCode);
// Every profile switched off and without an endpoint; an empty list too.
bool isEmptyPrinterSetup(const QList<NetworkESCPOSPrinterProfile> &profiles);
// The stored profiles as the card lists them: with an endpoint first, defaults first, by name.
QList<NetworkESCPOSPrinterProfile> initialProfilesForSettings(
    const NetworkESCPOSPrinterSettings &settings, const QString &langCode);
// A profile with an endpoint is saved switched on.
NetworkESCPOSPrinterProfile profileForSave(NetworkESCPOSPrinterProfile profile);
// The profiles worth saving, with one usable default where the list lacks one.
QList<NetworkESCPOSPrinterProfile> profilesForSave(
    const QList<NetworkESCPOSPrinterProfile> &profiles);
} // namespace PrinterFormRules

// The printer settings card of the Printing pane: the terminal's printers as editable forms,
// with the rules between them, the system's printers for the USB pickers, and a status line.
// It loads once it is complete (in QML) or when told (in a test); once it is gone, answers that
// arrive later change nothing.
class PrinterSettingsCardState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY langCodeChanged)
    Q_PROPERTY(QList<QObject *> forms READ formObjects NOTIFY formsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool canRemove READ canRemove NOTIFY formsChanged)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool statusIsError READ statusIsError NOTIFY changed)
    Q_PROPERTY(bool systemPrintersLoading READ systemPrintersLoading NOTIFY changed)
public:
    // For QML: the scope comes from the engine once the item is complete.
    explicit PrinterSettingsCardState(QObject *parent = nullptr);
    // For C++: nothing loads until load() is called.
    explicit PrinterSettingsCardState(Scope &scope, QObject *parent = nullptr);
    ~PrinterSettingsCardState() override;

    void classBegin() override {}
    void componentComplete() override;

    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &langCode);

    const QList<PrinterProfileForm *> &forms() const { return m_forms; }
    QList<QObject *> formObjects() const;
    bool loading() const { return m_loading; }
    bool canRemove() const { return m_forms.size() >= 2; }
    QString status() const { return m_status; }
    bool statusIsError() const { return m_statusIsError; }
    bool systemPrintersLoading() const { return m_systemPrintersLoading; }
    const QList<SystemPrinterEndpoint> &systemPrinters() const { return m_systemPrinters; }
    QString systemPrinterError() const { return m_systemPrinterError; }

    QCoro::Task<> load();
    QCoro::Task<> loadSystemPrinters();
    Q_INVOKABLE void refreshSystemPrinters();

    void setStatus(const QString &status, bool isError = false);
    // Disposes every form and lists one per profile, in order.
    void replaceProfiles(const QList<NetworkESCPOSPrinterProfile> &profiles);
    QList<NetworkESCPOSPrinterProfile> profilesForSave() const;

    // The rules of the profile cards.
    Q_INVOKABLE void setDefault(PrinterProfileForm *form, bool value);
    Q_INVOKABLE void handleProfileChanged(PrinterProfileForm *form);
    Q_INVOKABLE void removePrinter(PrinterProfileForm *form);
    Q_INVOKABLE void addNetworkPrinter();
    // Asks `onTypeUnavailable` when this platform has no USB printers.
    void addUsbPrinter();
    void bindBluetoothPrinter(const BluetoothPrinterBinding &binding);
    void bindDiscoveredPrinter(const PrinterDiscoveryBinding &binding);

    // Shows that a connection type cannot be used here.
    std::function<void(POSPrinterConnectionType)> onTypeUnavailable;

signals:
    void langCodeChanged();
    void formsChanged();
    void changed();

private:
    PrinterProfileForm *adopt(PrinterProfileForm *form);
    void appendForm(const NetworkESCPOSPrinterProfile &profile);
    void shareSystemPrinters();
    void clearDefaults();
    Scope *scope() const { return m_scope; }

    Scope *m_scope = nullptr;
    QString m_langCode = QStringLiteral("en");
    QList<PrinterProfileForm *> m_forms;
    bool m_loading = true;
    bool m_systemPrintersLoading = false;
    QList<SystemPrinterEndpoint> m_systemPrinters;
    QString m_systemPrinterError;
    QString m_status;
    bool m_statusIsError = false;
};

} // namespace quorvale
