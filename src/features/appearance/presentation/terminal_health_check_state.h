#pragma once

#include "features/update/domain/pos_update_models.h"
#include "shared/local_queue/pos_local_queue_types.h"
#include "shared/printing/profiles/network_escpos_printer_settings.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantList>

#include <exception>

namespace quorvale {

class Scope;

// One result of the terminal health check.
struct TerminalHealthItem {
    QString icon;
    QString label;
    QString value;
    QString detail;
    bool healthy = false;

    bool operator==(const TerminalHealthItem &) const = default;
};

// What a failed check shows as its detail: the error's own text.
QString terminalHealthErrorText(std::exception_ptr failure);

// The results of the checks that read a value, as the card shows them.
TerminalHealthItem printingHealthItem(const NetworkESCPOSPrinterSettings &settings,
                                      const QString &langCode);
TerminalHealthItem queueHealthItem(const POSLocalQueueSummary &summary, const QString &langCode);
TerminalHealthItem realtimeHealthItem(bool connected, const QString &langCode);
TerminalHealthItem versionHealthItem(const PosUpdateState &state, const QString &langCode);
TerminalHealthItem failedHealthItem(const QString &icon, const QString &label,
                                    std::exception_ptr failure, const QString &langCode);

// The Sync status tab's health check: five checks run one after another (API session, realtime,
// local printing, pending queue, version), each ending in its item whatever happens; a run starts
// when the card is created and on "Recheck", and the earlier items stay until it ends.
class TerminalHealthCheckState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY langCodeChanged)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    // One {icon, label, value, detail, healthy} per check, in order.
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY langCodeChanged)
    Q_PROPERTY(QString recheckLabel READ recheckLabel NOTIFY langCodeChanged)
public:
    explicit TerminalHealthCheckState(QObject *parent = nullptr);
    ~TerminalHealthCheckState() override;

    void classBegin() override {}
    void componentComplete() override;
    // Starts the first run against `scope`.
    void attach(Scope &scope);

    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &code);
    bool running() const { return m_running; }
    QList<TerminalHealthItem> itemList() const { return m_items; }
    QVariantList items() const;
    QString title() const;
    QString recheckLabel() const;

    // Runs the checks; nothing while a run is going.
    Q_INVOKABLE void recheck();
    QCoro::Task<> run();

signals:
    void langCodeChanged();
    void changed();

private:
    QString text(const char *en, const char *es, const char *zh) const;

    Scope *m_scope = nullptr;
    QString m_langCode = QStringLiteral("en");
    bool m_running = true;
    bool m_inRun = false;
    QList<TerminalHealthItem> m_items;
};

} // namespace quorvale
