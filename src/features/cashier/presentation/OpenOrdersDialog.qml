pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The open orders of a table session or of the restaurant, opened by showOpenOrdersDialog. Its
// state decides the rows, their buttons and what each does; this file lays them out.
PosModalDialog {
    id: dialog
    objectName: "open-orders-dialog"

    readonly property OpenOrdersDialogState orders: session

    maxWidth: 760
    maxHeight: parent ? parent.height * 0.84 : 0
    implicitHeight: maxHeight
    // While an action runs only the header's close button closes it.
    closesOnOutsideTap: !orders.busy

    onOpened: orders.start()

    component ActionButton: PosDialogButton {
        id: button
        required property var spec
        required property int orderId
        // A decision slot of a row without decisions gets an empty spec.
        objectName: spec.objectName ?? ""
        variant: spec.filled ? "filled" : "outlined"
        accent: spec.destructive ? PosKit.danger : PosTheme.primary
        iconName: spec.icon ?? ""
        text: spec.spinning ? "" : (spec.label ?? "")
        enabled: spec.enabled ?? false
        onClicked: dialog.orders.act(orderId, spec.id)
        BusyIndicator {
            anchors.centerIn: parent
            width: 22
            height: 22
            visible: button.spec.spinning ?? false
            running: visible
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        PosDialogHeader {
            Layout.fillWidth: true
            icon: "receipt_long"
            title: dialog.orders.title
            subtitle: dialog.orders.subtitle
            color: PosTheme.primary
            onCloseRequested: dialog.orders.close()
        }

        // The filter pills and the refresh button: one row from 520 wide, else they wrap.
        Flow {
            id: filterBar
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            spacing: 8
            Repeater {
                model: dialog.orders.filters
                delegate: DialogModePill {
                    required property var modelData
                    objectName: "open-orders-filter-" + modelData.value
                    label: modelData.label
                    icon: modelData.icon
                    selected: modelData.selected
                    action: () => dialog.orders.setFilter(modelData.value)
                }
            }
            Item {
                // Pushes the refresh button to the far end of a wide bar.
                width: filterBar.width >= 520
                       ? Math.max(0, filterBar.width - filterBar.pillsWidth - refresh.width - 8 * 4)
                       : 0
                height: 1
            }
            PosIconButton {
                id: refresh
                objectName: "open-orders-refresh"
                iconName: "refresh"
                tooltip: dialog.orders.refreshText
                enabled: !dialog.orders.loading
                onClicked: dialog.orders.refresh()
            }
            readonly property real pillsWidth: {
                let sum = 0
                for (let i = 0; i < children.length; ++i) {
                    const child = children[i]
                    if (child.objectName && child.objectName.startsWith("open-orders-filter-"))
                        sum += child.width
                }
                return sum
            }
        }

        Text {
            objectName: "open-orders-error"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            visible: dialog.orders.errorText !== ""
            text: dialog.orders.errorText
            color: "#B42318"
            font.pixelSize: 13
            font.weight: 800
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                anchors.centerIn: parent
                visible: dialog.orders.loading
                running: visible
            }
            Text {
                objectName: "open-orders-empty"
                anchors.centerIn: parent
                visible: !dialog.orders.loading && dialog.orders.rows.length === 0
                text: dialog.orders.emptyText
                color: PosKit.secondaryInk
                font.pixelSize: 15
                textFormat: Text.PlainText
            }

            ListView {
                id: list
                objectName: "open-orders-list"
                anchors { fill: parent; margins: 16 }
                visible: !dialog.orders.loading
                clip: true
                spacing: 8
                boundsBehavior: Flickable.StopAtBounds
                model: dialog.orders.rows
                ScrollBar.vertical: ScrollBar {}

                delegate: Rectangle {
                    id: row
                    required property var modelData
                    objectName: "open-orders-row-" + modelData.id
                    width: ListView.view.width
                    height: rowColumn.implicitHeight + 24
                    radius: 8
                    color: "white"
                    border.color: PosKit.outline

                    ColumnLayout {
                        id: rowColumn
                        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                        spacing: 8

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 4
                                Flow {
                                    Layout.fillWidth: true
                                    spacing: 6
                                    Text {
                                        width: Math.min(implicitWidth, row.width - 160)
                                        text: row.modelData.label
                                        color: PosKit.valueInk
                                        font.pixelSize: 16
                                        font.weight: 900
                                        elide: Text.ElideRight
                                        textFormat: Text.PlainText
                                    }
                                    Tag { label: row.modelData.source }
                                    Tag { label: row.modelData.payment; tint: row.modelData.paymentColor }
                                    OrderConfirmationPrintStatusChip {
                                        visible: row.modelData.showsPrintChip
                                        orderConfirmationPrint: row.modelData.confirmationPrint
                                    }
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: row.modelData.statusLine
                                    color: PosKit.secondaryInk
                                    font.pixelSize: 12
                                    elide: Text.ElideRight
                                    horizontalAlignment: Text.AlignLeft
                                    textFormat: Text.PlainText
                                }
                            }
                            Text {
                                text: row.modelData.total
                                color: PosKit.valueInk
                                font.pixelSize: 20
                                font.weight: 900
                                textFormat: Text.PlainText
                            }
                        }

                        // Accept or reject, collect or cancel: the decision layout.
                        PosDecisionActionLayout {
                            id: decision
                            Layout.fillWidth: true
                            Layout.preferredHeight: implicitHeight
                            visible: row.modelData.decision
                            breakpoint: 720
                            spacing: 6
                            first: row.modelData.decision ? decisionLeading : null
                            second: row.modelData.decision ? decisionSecond : null
                            third: row.modelData.decision ? decisionThird : null
                            ActionButton {
                                id: decisionLeading
                                orderId: row.modelData.id
                                spec: row.modelData.actions[0] ?? ({})
                            }
                            ActionButton {
                                id: decisionSecond
                                orderId: row.modelData.id
                                spec: row.modelData.actions[1] ?? ({})
                            }
                            ActionButton {
                                id: decisionThird
                                orderId: row.modelData.id
                                spec: row.modelData.actions[2] ?? ({})
                            }
                        }

                        PosActionRow {
                            Layout.fillWidth: true
                            Layout.preferredHeight: implicitHeight
                            visible: !row.modelData.decision
                            spacing: 6
                            Repeater {
                                model: row.modelData.decision ? [] : row.modelData.actions
                                delegate: ActionButton {
                                    required property var modelData
                                    orderId: row.modelData.id
                                    spec: modelData
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    component Tag: Rectangle {
        id: tag
        property string label
        property color tint: PosKit.secondaryInk
        implicitWidth: tagText.implicitWidth + 12
        implicitHeight: 20
        radius: 4
        color: Qt.rgba(tint.r, tint.g, tint.b, 0.1)
        Text {
            id: tagText
            anchors.centerIn: parent
            text: tag.label
            color: tag.tint
            font.pixelSize: 10
            font.weight: 900
            textFormat: Text.PlainText
        }
    }
}
