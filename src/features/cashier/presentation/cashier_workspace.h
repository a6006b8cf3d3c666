#pragma once

#include "features/cashier/presentation/cashier_view_state.h"
#include "shared/platform/pos_device_capabilities.h"

#include <QPointer>
#include <QQuickItem>
#include <QStringList>

namespace quorvale {

// Where the cashier screen puts its panels for the width its parent offers. A phone-class
// screen narrower than 700 shows one pane at a time; everything else shows the ticket panel
// (380 wide) beside the right work panel inside a workspace at least 1120 wide, which scrolls
// sideways in a narrower window rather than shrink.
struct CashierWorkspaceLayout {
    static constexpr qreal phoneWidthLimit = 700;
    static constexpr qreal minimumWidth = 1120;
    static constexpr qreal margin = 10;
    static constexpr qreal gap = 10;
    static constexpr qreal ticketPanelWidth = 380;

    bool phone = false;
    // The wide layout: the workspace, the right panel, and whether it overflows the window.
    qreal width = 0;
    qreal rightPanelWidth = 0;
    bool scrolls = false;

    bool operator==(const CashierWorkspaceLayout &) const = default;
};

CashierWorkspaceLayout cashierWorkspaceLayout(POSDeviceClass deviceClass, qreal availableWidth);

// The label of the current ticket: the loaded order's ticket number (even when empty), else
// "New ticket", always in the state's own language.
QString cashierTicketLabel(const CashierState &state);

// The cashier screen's layout choice, made again whenever the offered size changes. `view` is the
// screen's item: its window decides the device class.
class CashierWorkspaceState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY inputsChanged)
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY inputsChanged)
    Q_PROPERTY(qreal availableHeight READ availableHeight WRITE setAvailableHeight NOTIFY inputsChanged)
    Q_PROPERTY(bool phone READ phone NOTIFY layoutChanged)
    Q_PROPERTY(qreal workspaceWidth READ workspaceWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal rightPanelWidth READ rightPanelWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool scrolls READ scrolls NOTIFY layoutChanged)
    Q_PROPERTY(qreal ticketPanelWidth READ ticketPanelWidth CONSTANT)
    Q_PROPERTY(qreal margin READ margin CONSTANT)
    Q_PROPERTY(qreal gap READ gap CONSTANT)
public:
    explicit CashierWorkspaceState(QObject *parent = nullptr);

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    qreal availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(qreal width);
    qreal availableHeight() const { return m_availableHeight; }
    void setAvailableHeight(qreal height);

    const CashierWorkspaceLayout &layout() const { return m_layout; }
    bool phone() const { return m_layout.phone; }
    qreal workspaceWidth() const { return m_layout.width; }
    qreal rightPanelWidth() const { return m_layout.rightPanelWidth; }
    bool scrolls() const { return m_layout.scrolls; }
    static qreal ticketPanelWidth() { return CashierWorkspaceLayout::ticketPanelWidth; }
    static qreal margin() { return CashierWorkspaceLayout::margin; }
    static qreal gap() { return CashierWorkspaceLayout::gap; }

signals:
    void inputsChanged();
    void layoutChanged();

private:
    void update();

    QPointer<QQuickItem> m_view;
    qreal m_availableWidth = 0;
    qreal m_availableHeight = 0;
    CashierWorkspaceLayout m_layout;
};

// The phone layout's one piece of state: the tab the cashier chose (0 ticket, 1 order, 2
// tables). It starts at 0 each time the phone layout is made and follows only the cashier's
// choices, never the right mode that the controller sets by itself.
class PhoneLightCashierWorkspaceState : public CashierViewState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(QStringList tabLabels READ tabLabels NOTIFY viewChanged)
    Q_PROPERTY(QStringList tabIcons READ tabIcons CONSTANT)
public:
    static constexpr qreal navigationHeight = 62;
    static constexpr qreal pageMargin = 8;

    explicit PhoneLightCashierWorkspaceState(QObject *parent = nullptr);

    int selectedTab() const { return m_selectedTab; }
    QStringList tabLabels() const;
    static QStringList tabIcons();

    // Stores the tab first; the order and tables tabs then set the right pane's mode.
    Q_INVOKABLE void chooseTab(int index);

signals:
    void selectedTabChanged();

private:
    int m_selectedTab = 0;
};

} // namespace quorvale
