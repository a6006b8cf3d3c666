#pragma once

#include "shared/presentation/pos_text_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class QQuickItem;

namespace quorvale {

class Scope;
struct POSReceiptSettings;

// The Receipts pane's fields as one record.
struct ReceiptSettingsPaneFields {
    bool loading = true;
    bool saving = false;
    QString error;
    bool canUpdate = false;
    bool footerEnabled = false;
    bool reprintEnabled = true;
    bool customerReceiptRouteReady = false;
    bool guestCheckRouteReady = false;
    bool productionRouteReady = false;
    bool refundReceiptRouteReady = false;

    bool operator==(const ReceiptSettingsPaneFields &) const = default;
};

// The Receipts pane of the settings dialog: the restaurant's receipt settings from the service
// and this terminal's reprint switch. Nothing is stored while the switches and the note change;
// "Save receipt settings" writes the service first and the local switch only after it, and the
// route fix writes the service at once. Lives as long as the dialog; `isShown` says whether the
// dialog is still open, and nothing changes or is said once it is not.
class ReceiptSettingsPaneState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the settings dialog")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool canUpdate READ canUpdate NOTIFY changed)
    Q_PROPERTY(bool footerEnabled READ footerEnabled WRITE setFooterEnabled NOTIFY changed)
    Q_PROPERTY(bool reprintEnabled READ reprintEnabled WRITE setReprintEnabled NOTIFY changed)
    Q_PROPERTY(bool customerReceiptRouteReady READ customerReceiptRouteReady NOTIFY changed)
    Q_PROPERTY(bool guestCheckRouteReady READ guestCheckRouteReady NOTIFY changed)
    Q_PROPERTY(bool productionRouteReady READ productionRouteReady NOTIFY changed)
    Q_PROPERTY(bool refundReceiptRouteReady READ refundReceiptRouteReady NOTIFY changed)
    Q_PROPERTY(PosTextController *footer READ footer CONSTANT)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(bool showsRouteFix READ showsRouteFix NOTIFY changed)
    Q_PROPERTY(bool footerFieldEnabled READ footerFieldEnabled NOTIFY changed)
    Q_PROPERTY(QString noteName READ noteName NOTIFY changed)
public:
    using Say = std::function<void(const QString &)>;

    // `langCode` gives the language of the messages when they are made; `say` shows one.
    ReceiptSettingsPaneState(Scope &scope, std::function<bool()> isShown,
                             std::function<QString()> langCode, Say say,
                             QObject *parent = nullptr);

    const ReceiptSettingsPaneFields &fields() const { return m_fields; }
    bool loading() const { return m_fields.loading; }
    bool saving() const { return m_fields.saving; }
    QString error() const { return m_fields.error; }
    bool canUpdate() const { return m_fields.canUpdate; }
    bool footerEnabled() const { return m_fields.footerEnabled; }
    // Only staff who may change the restaurant's settings move the footer switch.
    void setFooterEnabled(bool enabled);
    bool reprintEnabled() const { return m_fields.reprintEnabled; }
    void setReprintEnabled(bool enabled);
    bool customerReceiptRouteReady() const { return m_fields.customerReceiptRouteReady; }
    bool guestCheckRouteReady() const { return m_fields.guestCheckRouteReady; }
    bool productionRouteReady() const { return m_fields.productionRouteReady; }
    bool refundReceiptRouteReady() const { return m_fields.refundReceiptRouteReady; }
    PosTextController *footer() { return &m_footer; }

    bool canSave() const { return !m_fields.saving && m_fields.error.isEmpty(); }
    bool showsRouteFix() const
    {
        return !m_fields.refundReceiptRouteReady && m_fields.canUpdate;
    }
    bool footerFieldEnabled() const { return m_fields.canUpdate && m_fields.footerEnabled; }
    // The settings text under the list: view only, or where the rest is managed.
    QString noteName() const;

    // The first load; Retry runs it again with the progress shown at once.
    QCoro::Task<> load();
    Q_INVOKABLE void retry();
    QCoro::Task<> save();
    QCoro::Task<> enableRefundReceiptRoute();
    Q_INVOKABLE void requestSave();
    Q_INVOKABLE void requestRefundReceiptRoute();

signals:
    void changed();

private:
    void setFields(ReceiptSettingsPaneFields fields);
    void takeAnswer(ReceiptSettingsPaneFields &into, const POSReceiptSettings &answer);
    QString text(const char *name) const;
    void sayIfShown(const QString &message);

    Scope &m_scope;
    std::function<bool()> m_isShown;
    std::function<QString()> m_langCode;
    Say m_say;
    ReceiptSettingsPaneFields m_fields;
    PosTextController m_footer;
    quint64 m_loadSequence = 0;
};

} // namespace quorvale
