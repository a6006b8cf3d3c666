#pragma once

#include "shared/local_queue/pos_local_queue_types.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <optional>

class QQuickItem;

namespace quorvale {

class Scope;
class POSProfileController;
class PosRealtimeController;
class PosSessionController;
struct PosSessionState;
struct POSProfileState;

// The lenient readers of the profile page: any value but absent or null as trimmed text, and
// whole numbers from numbers or digit texts.
QString profileString(const QJsonObject &object, const char *key, const QString &fallback = {});
qint64 profileInt(const QJsonObject &object, const char *key);
// The service's staff and terminal sections, or the signed-in session's when a section is empty.
QJsonObject profileMergedStaff(const QJsonObject &staff, const PosSessionState &session);
QJsonObject profileMergedTerminal(const QJsonObject &terminal, const PosSessionState &session);
QStringList profilePermissions(const QJsonObject &staff);
QStringList profileRoles(const QJsonObject &staff);
// The first user-perceived character of a name.
QString profileAvatarLetter(const QString &name);
// "HH:MM" of a local time.
QString profileTimeLabel(const QDateTime &time);
// The pending-sync tile: pending work and failures, 0 and 0 while counting, "--" when the count
// failed.
QString profilePendingSyncText(
    const QString &langCode, const std::optional<POSLocalQueueSummary> &summary, bool failed);
// Whether a printer is set up: the terminal's own printer settings once read, else what the
// service's device status says.
bool profilePrinterConfigured(
    const std::optional<bool> &printersCanPrint, const std::optional<QJsonObject> &answer);

// The staff profile module: who is signed in, the terminal's shift and its takings, the
// terminal's health and the staff actions. Every figure and every guard is derived here from
// the profile answer, completed by the signed-in session; the QML only lays it out. The printer
// settings and the queue summary are values that load beside the profile and announce
// themselves when they arrive.
class ProfilePageState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString refreshLabel READ refreshLabel NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QString updatedText READ updatedText NOTIFY changed)
    // {label, value, icon} per metric tile.
    Q_PROPERTY(QVariantList metrics READ metrics NOTIFY changed)
    Q_PROPERTY(QString mainTitle READ mainTitle NOTIFY changed)
    Q_PROPERTY(QString sideTitle READ sideTitle NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY changed)
    Q_PROPERTY(QString staffLine READ staffLine NOTIFY changed)
    Q_PROPERTY(QStringList roles READ roles NOTIFY changed)
    Q_PROPERTY(QString identityTitle READ identityTitle NOTIFY changed)
    // {label, value} per line.
    Q_PROPERTY(QVariantList identityRows READ identityRows NOTIFY changed)
    Q_PROPERTY(QString shiftTitle READ shiftTitle NOTIFY changed)
    // "" when shift rows are shown, else the notice and its icon.
    Q_PROPERTY(QString shiftNotice READ shiftNotice NOTIFY changed)
    Q_PROPERTY(QString shiftNoticeIcon READ shiftNoticeIcon NOTIFY changed)
    Q_PROPERTY(QVariantList shiftRows READ shiftRows NOTIFY changed)
    Q_PROPERTY(QString paymentTitle READ paymentTitle NOTIFY changed)
    // {name, counts, amount} per payment method.
    Q_PROPERTY(QVariantList paymentLines READ paymentLines NOTIFY changed)
    Q_PROPERTY(QString paymentEmptyText READ paymentEmptyText NOTIFY changed)
    // {icon, title, value} per health tile.
    Q_PROPERTY(QVariantList healthTiles READ healthTiles NOTIFY changed)
    // {key, label, icon, enabled, filled} per action button, in order.
    Q_PROPERTY(QVariantList actions READ actions NOTIFY changed)
public:
    explicit ProfilePageState(QObject *parent = nullptr);

    // Starts the page on the scope of the terminal: QML does this once the page is built.
    void attach(Scope &scope);
    void classBegin() override {}
    void componentComplete() override;

    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &langCode);
    QString title() const;
    QString subtitle() const;
    QString refreshLabel() const;
    bool loading() const;
    bool refreshing() const;
    QString updatedText() const;
    QVariantList metrics() const;
    QString mainTitle() const;
    QString sideTitle() const;
    QString errorText() const;
    QString displayName() const;
    QString avatarLetter() const;
    QString staffLine() const;
    QStringList roles() const;
    QString identityTitle() const;
    QVariantList identityRows() const;
    QString shiftTitle() const;
    QString shiftNotice() const;
    QString shiftNoticeIcon() const;
    QVariantList shiftRows() const;
    QString paymentTitle() const;
    QVariantList paymentLines() const;
    QString paymentEmptyText() const;
    QVariantList healthTiles() const;
    QVariantList actions() const;

    // What the page decides from, exposed for checks.
    QJsonObject staff() const;
    QJsonObject terminal() const;
    std::optional<QJsonObject> shift() const;
    QString currency() const;
    bool hasPermission(const QString &permission) const;
    bool canOpenShift() const;
    bool canManageCash() const;
    bool canPreviewXReport() const;
    bool canCloseShift() const;
    bool printerConfigured() const;
    QString pendingSyncText() const;
    QString versionLabel() const { return m_versionLabel; }

    // Reloads the profile, then counts the queue and reads the printer settings again.
    Q_INVOKABLE void refreshAll();
    QCoro::Task<> refreshEverything();
    // The actions of the side panel, by key: "openShift", "cash", "xReport", "closeShift",
    // "settings", "lock".
    Q_INVOKABLE void act(const QString &key, QQuickItem *context);
    // Asks before locking; true when the terminal was locked.
    QCoro::Task<bool> confirmLock(QPointer<QQuickItem> context);

signals:
    void changed();

private:
    QString t4(const char *en, const char *es, const char *zhCN, const char *zhTW) const;
    const POSProfileState &profileState() const;
    const PosSessionState &session() const;
    QString shiftNumberText() const;
    void countQueue();
    void readPrinters();
    QCoro::Task<> afterDialog(QCoro::Task<> dialog, bool reload);

    Scope *m_scope = nullptr;
    QPointer<POSProfileController> m_profile;
    QPointer<PosRealtimeController> m_realtime;
    QPointer<PosSessionController> m_session;
    QString m_langCode = QStringLiteral("en");
    QString m_versionLabel;
    // The queue summary: none while it is being counted; `m_queueFailed` once counting failed.
    std::optional<POSLocalQueueSummary> m_queue;
    bool m_queueFailed = false;
    quint64 m_queueRead = 0;
    // Whether any of the terminal's printers can print; none while loading or after a failure.
    std::optional<bool> m_printersCanPrint;
    quint64 m_printerRead = 0;
};

} // namespace quorvale
