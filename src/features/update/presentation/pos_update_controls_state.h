#pragma once

#include "features/update/presentation/pos_update_view_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace quorvale {

// The one block of update controls of every update surface (the update dialog, the Updates pane,
// the sync page): the download's progress, the permission and failure notices, and the buttons.
// Which of them show, what they say and what the primary button does follow the controller's
// state; POSUpdateControls.qml only lays them out.
class POSUpdateControlsState : public POSUpdateViewState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool allowRemindLater READ allowRemindLater WRITE setAllowRemindLater NOTIFY changed)

    Q_PROPERTY(bool showProgress READ showProgress NOTIFY changed)
    Q_PROPERTY(bool progressIndeterminate READ progressIndeterminate NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString progressLine READ progressLine NOTIFY changed)
    Q_PROPERTY(bool showCancel READ showCancel NOTIFY changed)
    Q_PROPERTY(bool showPermissionNotice READ showPermissionNotice NOTIFY changed)
    Q_PROPERTY(QString permissionText READ permissionText NOTIFY changed)
    Q_PROPERTY(bool showErrorNotice READ showErrorNotice NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool showRemindLater READ showRemindLater NOTIFY changed)
    Q_PROPERTY(bool showManualDownload READ showManualDownload NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(QString primaryIcon READ primaryIcon NOTIFY changed)
    Q_PROPERTY(bool primaryEnabled READ primaryEnabled NOTIFY changed)
    Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY changed)
    Q_PROPERTY(QString remindLaterLabel READ remindLaterLabel NOTIFY changed)
    Q_PROPERTY(QString manualDownloadLabel READ manualDownloadLabel NOTIFY changed)
public:
    enum class PrimaryAction { none, checkManually, downloadAndInstall, continueInstall };

    explicit POSUpdateControlsState(QObject *parent = nullptr);

    bool allowRemindLater() const { return m_allowRemindLater; }
    void setAllowRemindLater(bool allow);

    bool showProgress() const;
    bool progressIndeterminate() const { return state().totalBytes < 1; }
    double progress() const { return state().progress(); }
    QString progressLine() const;
    bool showCancel() const { return state().phase == POSUpdatePhase::downloading; }
    bool showPermissionNotice() const;
    QString permissionText() const;
    bool showErrorNotice() const { return state().errorCode != POSUpdateFailureCode::none; }
    QString errorText() const;
    bool showRemindLater() const;
    bool showManualDownload() const;
    QString primaryLabel() const { return primaryLabel(langCode(), state()); }
    QString primaryIcon() const { return primaryIcon(state()); }
    bool primaryEnabled() const { return primaryAction(state()) != PrimaryAction::none; }
    QString cancelLabel() const;
    QString remindLaterLabel() const;
    QString manualDownloadLabel() const;

    Q_INVOKABLE void pressPrimary();
    Q_INVOKABLE void pressCancel();
    // Records the postponed version, then reports remindLaterDone.
    Q_INVOKABLE void pressRemindLater();
    Q_INVOKABLE void pressManualDownload();

    static PrimaryAction primaryAction(const PosUpdateState &state);
    static QString primaryLabel(const QString &langCode, const PosUpdateState &state);
    // An icon name of the terminal, or "spinner" for a small busy indicator.
    static QString primaryIcon(const PosUpdateState &state);
    // "12.5 MB" (mebibytes, one decimal); "0 MB" for nothing.
    static QString formatBytes(qint64 bytes);

signals:
    void remindLaterDone();

private:
    bool m_allowRemindLater = false;
};

} // namespace quorvale
