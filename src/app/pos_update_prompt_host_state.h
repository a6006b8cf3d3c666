#pragma once

#include "features/update/presentation/pos_update_view_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QVariant>

#include <QCoro/QCoroTask>

namespace quorvale {

// The update prompt host around the session gate, for the whole run: it brings the update
// controller to life (its first automatic check), offers each newly available version once in
// the update dialog, and answers the desktop menu's "requestUpdateCheck" with a manual check
// and, when an update is then on offer, its installation (no dialog: the menu updates at once).
class POSUpdatePromptHostState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The item the dialog opens over; the prompt is skipped while it is not shown.
    Q_PROPERTY(QQuickItem *host READ host WRITE setHost NOTIFY hostChanged)
public:
    explicit POSUpdatePromptHostState(QObject *parent = nullptr);
    ~POSUpdatePromptHostState() override;

    QQuickItem *host() const { return m_host; }
    void setHost(QQuickItem *host);

    // Starts watching the controller of `scope` and installs the menu channel's handler; QML
    // does this when the host is complete.
    void attach(Scope &scope);

    bool handlingMenuRequest() const { return m_handlingMenuRequest; }
    const QString &lastPromptedVersion() const { return m_lastPromptedVersion; }

    // The menu channel's handler. A method other than "requestUpdateCheck", or a request while
    // one runs, returns at once; a failure of the controller reaches the caller.
    static QCoro::Task<QVariant> handleUpdateMenuCall(QPointer<POSUpdatePromptHostState> self,
                                                      QString method);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void hostChanged();

private:
    void onUpdateStateChanged();
    void showUpdateDialog();

    Scope *m_scope = nullptr;
    QPointer<PosUpdateController> m_controller;
    QPointer<QQuickItem> m_host;
    bool m_handlingMenuRequest = false;
    QString m_lastPromptedVersion;
};

// The update dialog's texts and the rule for leaving it with Escape.
class POSUpdateDialogState : public POSUpdateViewState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString headerIcon READ headerIcon NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString currentVersionLabel READ currentVersionLabel NOTIFY changed)
    Q_PROPERTY(QString currentVersionValue READ currentVersionValue NOTIFY changed)
    Q_PROPERTY(QString latestVersionLabel READ latestVersionLabel NOTIFY changed)
    Q_PROPERTY(QString latestVersionValue READ latestVersionValue NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(QString safetyNotice READ safetyNotice NOTIFY changed)
    Q_PROPERTY(bool escapeCloses READ escapeCloses NOTIFY changed)
public:
    explicit POSUpdateDialogState(QObject *parent = nullptr);


    QString headerIcon() const;
    QString title() const;
    QString subtitle() const;
    QString currentVersionLabel() const;
    // The installed version, or "Unknown".
    QString currentVersionValue() const;
    QString latestVersionLabel() const;
    QString latestVersionValue() const;
    QString notes() const;
    QString safetyNotice() const;
    // Never for a required update, nor while a check, download, verification or installer
    // opening runs.
    bool escapeCloses() const;

};

} // namespace quorvale
