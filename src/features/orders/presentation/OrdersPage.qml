pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The order list module of the shell: type chips and the search in the header, refresh and the
// open bills at its end, four counters, the list and the selected order. OrdersPageState
// decides everything; this file lays it out.
ManagementPage {
    id: page

    // Staff started appending items to an order from the open bills: the shell shows the
    // cashier.
    signal appendStarted()

    readonly property OrdersPageState orders: pageState

    objectName: "orders-page"
    title: pageState.title
    subtitle: pageState.subtitle

    OrdersPageState {
        id: pageState
        context: page
        onAppendStarted: page.appendStarted()
    }
    Component.onDestruction: pageState.leave()

    filters: [
        Repeater {
            model: pageState.filters
            FilterButton {
                required property var modelData
                objectName: "orders-filter-" + modelData.value
                label: modelData.label
                selected: modelData.selected
                action: () => pageState.setTypeFilter(modelData.value)
            }
        },
        PosVirtualInputField {
            objectName: "orders-search"
            Layout.preferredWidth: 230
            Layout.alignment: Qt.AlignVCenter
            controller: pageState.searchController
            keyboardType: "search"
            hint: pageState.searchHint
            leadingIcon: "search"
            maxLength: 200
            maxLines: 1
        }
    ]

    actions: [
        PosIconButton {
            objectName: "orders-refresh"
            Layout.alignment: Qt.AlignVCenter
            iconName: "refresh"
            tooltip: pageState.refreshTooltip
            enabled: !pageState.loading
            opacity: enabled ? 1 : 0.4
            onClicked: pageState.reload()
        },
        PosDialogButton {
            objectName: "orders-open-bills"
            Layout.alignment: Qt.AlignVCenter
            // A long translation takes a second line rather than the filters' whole room.
            Layout.maximumWidth: 210
            wrapsLabel: true
            iconName: "receipt_long"
            text: pageState.openBillsLabel
            onClicked: pageState.openBills()
        }
    ]

    metrics: [
        MetricData {
            label: pageState.metrics[0].label
            value: pageState.metrics[0].value
            icon: pageState.metrics[0].icon
        },
        MetricData {
            label: pageState.metrics[1].label
            value: pageState.metrics[1].value
            icon: pageState.metrics[1].icon
        },
        MetricData {
            label: pageState.metrics[2].label
            value: pageState.metrics[2].value
            icon: pageState.metrics[2].icon
        },
        MetricData {
            label: pageState.metrics[3].label
            value: pageState.metrics[3].value
            icon: pageState.metrics[3].icon
        }
    ]

    mainPanel: ContentPanel {
        objectName: "orders-list-panel"
        title: pageState.listTitle
        trailing: BusyIndicator {
            objectName: "orders-list-busy"
            width: 22
            height: 22
            padding: 0
            running: pageState.loading
            visible: running
        }

        OrderList {
            orders: pageState
        }
    }

    sidePanel: ContentPanel {
        objectName: "orders-detail-panel"
        title: pageState.detailTitle

        OrderDetailPanel {
            orders: pageState
        }
    }
}
