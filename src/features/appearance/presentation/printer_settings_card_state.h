#pragma once

#include "features/appearance/data/pos_printer_binding_service.h"
#include "features/appearance/presentation/printer_profile_form.h"
#include "shared/printing/discovery/printer_discovery_types.h"
#include "shared/printing/profiles/network_escpos_printer_settings.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickItem>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace quorvale {

class Scope;
class NetworkESCPOSPrintAdapter;
class PosDialogSession;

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
    Q_PROPERTY(QQuickItem *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool routeTesting READ routeTesting NOTIFY changed)
    Q_PROPERTY(QString testPrintProfileId READ testPrintProfileId NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool bindingIssuesLoading READ bindingIssuesLoading NOTIFY changed)
    Q_PROPERTY(qint64 takingOverPrinterId READ takingOverPrinterId NOTIFY changed)
    Q_PROPERTY(QVariantList bindingIssueRows READ bindingIssueRows NOTIFY changed)
    Q_PROPERTY(QVariantList addPrinterEntries READ addPrinterEntries NOTIFY entriesChanged)
public:
    // The print time-out of every save from the card.
    static constexpr int printTimeoutMs = 8000;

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

    // Where dialogs and notices appear: the card on screen.
    QQuickItem *context() const { return m_context; }
    void setContext(QQuickItem *context);

    bool saving() const { return m_saving; }
    bool routeTesting() const { return m_routeTesting; }
    QString testPrintProfileId() const { return m_testPrintProfileId; }
    // A save or a takeover replaces the forms when it ends: nothing may be edited meanwhile.
    bool locked() const { return m_saving || m_takingOverPrinterId != 0; }
    bool bindingIssuesLoading() const { return m_bindingIssuesLoading; }
    qint64 takingOverPrinterId() const { return m_takingOverPrinterId; }
    const QList<POSPrinterBindingIssue> &bindingIssues() const { return m_bindingIssues; }
    // One {printerId, name, detail, online} per issue.
    QVariantList bindingIssueRows() const;
    // The add-printer menu: {type, icon, label, line, enabled} for network, Bluetooth and USB.
    QVariantList addPrinterEntries() const;

    QCoro::Task<> load();
    QCoro::Task<> loadSystemPrinters();
    Q_INVOKABLE void refreshSystemPrinters();

    // "Save printers": stores the printers, publishes them as this terminal's bindings and lists
    // what was stored.
    QCoro::Task<> saveOnly();
    Q_INVOKABLE void requestSave();
    // Stores the printers as edited, nothing else; a failure is thrown.
    QCoro::Task<NetworkESCPOSPrinterSettings> saveLocally();
    QCoro::Task<> loadBindingIssues();
    // Asks first; then moves the printer here and lists the forms and the issues again.
    QCoro::Task<> takeOverPrinter(POSPrinterBindingIssue issue);
    Q_INVOKABLE void requestTakeOver(qint64 printerId);
    Q_INVOKABLE void chooseAddPrinterType(int type);

    // "Test print" of one printer: saves every form locally, then prints the test page there.
    QCoro::Task<> testPrintProfile(QPointer<PrinterProfileForm> form);
    Q_INVOKABLE void requestTestPrint(PrinterProfileForm *form);
    // "Test print routing": saves every form locally, then sends one ticket to each
    // destination of the job routing: kitchen, cashier, and the bar when it is another printer.
    QCoro::Task<> testPrintRouting();
    Q_INVOKABLE void requestRouteTest();
    // The LAN search; the picked printer is applied to the forms.
    QCoro::Task<> showDiscoverPrinters();
    Q_INVOKABLE void requestDiscovery();
    // The paired Bluetooth printers, or why Bluetooth cannot be used here.
    QCoro::Task<> showBluetoothPrinters();
    QCoro::Task<> showPrinterTypeUnavailable(POSPrinterConnectionType type);
    // Opens one of this folder's printer-picking dialogs; its answer, none when dismissed.
    QCoro::Task<std::optional<QVariant>> openPrinterPicker(
        std::unique_ptr<PosDialogSession> dialog, QString qmlFile);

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
    // Asks whether to move a printer here; the confirmation dialog unless a test says otherwise.
    std::function<QCoro::Task<bool>(POSPrinterBindingIssue)> confirmTakeOver;

signals:
    void langCodeChanged();
    void contextChanged();
    // The add-printer menu changes with the language and once the scope is known.
    void entriesChanged();
    void formsChanged();
    void changed();

private:
    PrinterProfileForm *adopt(PrinterProfileForm *form);
    void appendForm(const NetworkESCPOSPrinterProfile &profile);
    void shareSystemPrinters();
    void clearDefaults();
    void setFlag(bool &flag, bool value);
    void setTakingOverPrinterId(qint64 printerId);
    // Whatever depends on the stored printers reads them again.
    void printersStored();
    void notify(const QString &text, const QColor &fill);
    QCoro::Task<bool> askToTakeOver(POSPrinterBindingIssue issue);
    QCoro::Task<> sendRouteTest(std::shared_ptr<NetworkESCPOSPrintAdapter> adapter,
                                std::optional<NetworkESCPOSPrinterProfile> profile,
                                QString missingLabel, QString title, QString route,
                                std::shared_ptr<QStringList> missing,
                                std::shared_ptr<QStringList> sent);

    Scope *m_scope = nullptr;
    QString m_langCode = QStringLiteral("en");
    QList<PrinterProfileForm *> m_forms;
    bool m_loading = true;
    bool m_systemPrintersLoading = false;
    QList<SystemPrinterEndpoint> m_systemPrinters;
    QString m_systemPrinterError;
    QString m_status;
    bool m_statusIsError = false;
    QPointer<QQuickItem> m_context;
    bool m_saving = false;
    bool m_routeTesting = false;
    QString m_testPrintProfileId;
    bool m_bindingIssuesLoading = false;
    qint64 m_takingOverPrinterId = 0;
    QList<POSPrinterBindingIssue> m_bindingIssues;
};

} // namespace quorvale
