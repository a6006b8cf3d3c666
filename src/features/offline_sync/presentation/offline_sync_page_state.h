#pragma once

#include "features/realtime/domain/pos_realtime_models.h"
#include "features/update/domain/pos_update_models.h"
#include "shared/local_queue/pos_local_queue_types.h"
#include "shared/printing/adapter/pos_print_adapter_providers.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantList>

namespace quorvale {

class Scope;

// A value the page waits for: not there yet, there, or not readable.
enum class OfflineSyncRead { loading, ready, failed };

// Everything the sync and updates page shows comes from these.
struct OfflineSyncInputs {
    PosRealtimeState realtime;
    PosUpdateState update;
    OfflineSyncRead summaryRead = OfflineSyncRead::loading;
    POSLocalQueueSummary summary; // all 0 unless read
    POSPrintAdapterStatus adapter; // not available unless read
};

// One metric or status tile of the page.
struct OfflineSyncTile {
    QString icon;
    QString title;
    QString value;
    QString detail;
    bool healthy = true;

    bool operator==(const OfflineSyncTile &) const = default;
};

struct OfflineSyncView {
    QList<OfflineSyncTile> metrics; // title, value and icon
    QList<OfflineSyncTile> syncTiles;
    QList<OfflineSyncTile> updateTiles;
};

OfflineSyncView offlineSyncView(const OfflineSyncInputs &inputs, const QString &langCode);

// The shell's sync and updates page: the realtime link, the event catch-up position, the local
// queue, the open alerts and the version as metrics, the status of the queues and the channel,
// and the update's state. It only reads; the update controls start update operations.
class OfflineSyncPageState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString syncPanelTitle READ syncPanelTitle NOTIFY changed)
    Q_PROPERTY(QString updatePanelTitle READ updatePanelTitle NOTIFY changed)
    Q_PROPERTY(QString offlineNote READ offlineNote NOTIFY changed)
    // One {icon, title, value, detail, healthy} per tile.
    Q_PROPERTY(QVariantList metrics READ metrics NOTIFY changed)
    Q_PROPERTY(QVariantList syncTiles READ syncTiles NOTIFY changed)
    Q_PROPERTY(QVariantList updateTiles READ updateTiles NOTIFY changed)
public:
    explicit OfflineSyncPageState(QObject *parent = nullptr);

    void classBegin() override {}
    void componentComplete() override;
    void attach(Scope &scope);

    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &code);
    const OfflineSyncInputs &inputs() const { return m_inputs; }
    OfflineSyncView view() const { return offlineSyncView(m_inputs, m_langCode); }

    QString title() const;
    QString subtitle() const;
    QString syncPanelTitle() const;
    QString updatePanelTitle() const;
    QString offlineNote() const;
    QVariantList metrics() const;
    QVariantList syncTiles() const;
    QVariantList updateTiles() const;

signals:
    void changed();

private:
    QString text(const char *en, const char *es, const char *zh) const;
    QCoro::Task<> readSummary();
    QCoro::Task<> readAdapterStatus();
    void refreshWatched();

    Scope *m_scope = nullptr;
    QString m_langCode = QStringLiteral("en");
    OfflineSyncInputs m_inputs;
};

} // namespace quorvale
