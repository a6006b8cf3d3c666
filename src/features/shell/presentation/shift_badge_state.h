#pragma once

#include "features/shell/presentation/pos_shell_frame.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantList>

namespace quorvale {

class CashierController;
class PosSessionController;
class Scope;
class ShiftController;

// The top bar's shift badge: whether a shift is open, loading first; a tap on an open shift
// opens the shift menu, without one the open-shift dialog. It is there only while a staff member
// is signed in (never in the demo phase). `view` is the badge's item, whose window the dialogs
// open over.
class ShiftBadgeState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(QColor fill READ fill NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(bool arrow READ arrow NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    // {action, icon, label, enabled} per entry of the shift menu.
    Q_PROPERTY(QVariantList menu READ menu NOTIFY changed)
public:
    explicit ShiftBadgeState(QObject *parent = nullptr);

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    bool shown() const { return m_shown; }
    const ShiftBadgeLook &look() const { return m_look; }
    QString icon() const { return m_look.icon; }
    QString text() const { return m_look.text; }
    QString tooltip() const { return m_look.tooltip; }
    QColor fill() const { return m_look.fill; }
    QColor ink() const { return m_look.ink; }
    bool arrow() const { return m_look.arrow; }
    bool enabled() const { return m_look.enabled; }
    QVariantList menu() const;
    // The signed-in staff member's role may put cash in or take it out.
    bool mayMoveCash() const;

    // True when the shift menu is to open; without a shift it opens the open-shift dialog, and
    // while loading it does nothing.
    Q_INVOKABLE bool tap();
    // A shift menu entry (ShiftMenuAction); the dialogs are not awaited.
    Q_INVOKABLE void choose(int action);

signals:
    void viewChanged();
    void changed();

private:
    void rebuild();

    QPointer<QQuickItem> m_view;
    QPointer<Scope> m_scope;
    // Taken once: the scope is not read while a session change rebuilds its providers.
    QPointer<ShiftController> m_shift;
    QPointer<PosSessionController> m_session;
    QPointer<CashierController> m_cashier;
    bool m_shown = false;
    QString m_langCode;
    ShiftBadgeLook m_look;
};

} // namespace quorvale
