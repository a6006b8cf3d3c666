/*
 * Chooses between the phone and the wide cashier layout and keeps the phone layout's selected tab.
 * A new view, window or offered size ends in update, which works the layout out again and emits
 * layoutChanged only when the result differs. The order and tables tabs also switch the
 * controller's right mode, while the ticket tab leaves it alone.
 */
#include "features/cashier/presentation/cashier_workspace.h"

#include "shared/i18n/pos_i18n.h"
#include "shared/platform/pos_device_class_source.h"

#include <QQuickWindow>

namespace quorvale {

CashierWorkspaceLayout cashierWorkspaceLayout(POSDeviceClass deviceClass, qreal availableWidth)
{
    using L = CashierWorkspaceLayout;
    CashierWorkspaceLayout layout;
    if (deviceClass == POSDeviceClass::phone && availableWidth < L::phoneWidthLimit) {
        // The other fields keep their defaults, so resizing within the phone range compares equal
        // in update and signals nothing.
        layout.phone = true;
        return layout;
    }
    layout.width = qMax(availableWidth, L::minimumWidth);
    layout.scrolls = availableWidth < L::minimumWidth;
    // An offered width of 1200 leaves 1200 - 20 - 380 - 10 = 790; a width of 1000 is raised to
    // 1120, which leaves 710 and scrolls.
    layout.rightPanelWidth = layout.width - 2 * L::margin - L::ticketPanelWidth - L::gap;
    return layout;
}

QString cashierTicketLabel(const CashierState &state)
{
    if (state.appendOrderId > 0)
        return state.ticketNo;
    return posT(state.langCode, QStringLiteral("ticket.new"));
}

CashierWorkspaceState::CashierWorkspaceState(QObject *parent) : QObject(parent)
{
    update();
}

void CashierWorkspaceState::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    // The former item's windowChanged must no longer trigger update once another view decides the
    // device class.
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    // The window decides the device class, and an item may be given one later.
    if (view)
        connect(view, &QQuickItem::windowChanged, this, &CashierWorkspaceState::update);
    emit inputsChanged();
    update();
}

void CashierWorkspaceState::setAvailableWidth(qreal width)
{
    if (qFuzzyCompare(m_availableWidth, width))
        return;
    m_availableWidth = width;
    emit inputsChanged();
    update();
}

void CashierWorkspaceState::setAvailableHeight(qreal height)
{
    // The device class follows the window's shortest side.
    if (qFuzzyCompare(m_availableHeight, height))
        return;
    m_availableHeight = height;
    emit inputsChanged();
    update();
}

void CashierWorkspaceState::update()
{
    const POSDeviceClass deviceClass = posDeviceCapabilitiesOf(m_view).deviceClass;
    const CashierWorkspaceLayout next = cashierWorkspaceLayout(deviceClass, m_availableWidth);
    if (next == m_layout)
        return;
    m_layout = next;
    emit layoutChanged();
}

PhoneLightCashierWorkspaceState::PhoneLightCashierWorkspaceState(QObject *parent)
    : CashierViewState(parent)
{
}

QStringList PhoneLightCashierWorkspaceState::tabLabels() const
{
    const QString &lang = cashierState().langCode;
    return {posT(lang, QStringLiteral("ticket.title")),
            posT(lang, QStringLiteral("cashier.menu_mode")),
            posT(lang, QStringLiteral("cashier.table_mode"))};
}

QStringList PhoneLightCashierWorkspaceState::tabIcons()
{
    return {QStringLiteral("receipt"), QStringLiteral("restaurant_menu"),
            QStringLiteral("table_restaurant")};
}

void PhoneLightCashierWorkspaceState::chooseTab(int index)
{
    if (index < 0 || index > 2)
        return;
    // Choosing the current tab again emits nothing but still reaches setRightMode below, which
    // brings the pane back if the controller has switched it meanwhile.
    if (m_selectedTab != index) {
        m_selectedTab = index;
        emit selectedTabChanged();
    }
    if (!cashier() || index == 0)
        return;
    cashier()->setRightMode(index == 1 ? CashierRightMode::menu : CashierRightMode::tables);
}

} // namespace quorvale
