#pragma once

#include "features/update/presentation/pos_update_view_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace quorvale {

// The Updates pane of the settings dialog: the installed version and where the update stands,
// with the shared update controls (without "Remind later") in between.
class UpdateSettingsPaneState : public POSUpdateViewState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString headingLine READ headingLine NOTIFY changed)
    Q_PROPERTY(QString currentVersionLabel READ currentVersionLabel NOTIFY changed)
    Q_PROPERTY(QString currentVersionValue READ currentVersionValue NOTIFY changed)
    Q_PROPERTY(QString currentVersionDetail READ currentVersionDetail NOTIFY changed)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed)
    Q_PROPERTY(QString statusValue READ statusValue NOTIFY changed)
    Q_PROPERTY(QString statusDetail READ statusDetail NOTIFY changed)
    Q_PROPERTY(bool statusOk READ statusOk NOTIFY changed)
    Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY changed)
public:
    explicit UpdateSettingsPaneState(QObject *parent = nullptr);


    // The settings dialog's label of its Updates tab, which is also the pane's title.
    static QString tabLabel(const QString &langCode);

    QString title() const { return tabLabel(langCode()); }
    QString subtitle() const;
    QString heading() const;
    QString headingLine() const;
    QString currentVersionLabel() const;
    // The installed version, or "Unknown" before a check has read it.
    QString currentVersionValue() const;
    QString currentVersionDetail() const;
    QString statusLabel() const;
    QString statusValue() const;
    // The release notes, or a line on how updates arrive.
    QString statusDetail() const;
    // Green unless an update is on offer or something failed.
    bool statusOk() const;
    QString statusIcon() const;

};

} // namespace quorvale
