pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The demo phase's settlement of the ticket, opened by showSettlementDialog: the bill on one side,
// the methods and the cash on the other. Its state holds every text and amount.
PosModalDialog {
    id: dialog

    readonly property SettlementPreviewState preview: session
    readonly property var tx: preview.texts

    objectName: "settlement-preview-dialog"
    maxWidth: 920
    maxHeight: parent ? parent.height * 0.86 : 0
    implicitHeight: maxHeight

    contentItem: ColumnLayout {
        spacing: 0

        Binding {
            target: dialog.preview
            property: "langCode"
            value: PosI18n.langCode
        }

        PosDialogHeader {
            Layout.fillWidth: true
            icon: "payments"
            title: dialog.tx.settle
            subtitle: dialog.preview.subtitle
            color: PosTheme.primary
            onCloseRequested: dialog.preview.close()
        }

        RowLayout {
            id: panels
            // From the dialog's width, not the row's own: the row's width follows its children.
            readonly property real share: (dialog.width - 2 * 16 - spacing) / 21
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 16
            spacing: 12

            // The bill.
            PosDialogPanel {
                Layout.preferredWidth: panels.share * 11
                Layout.fillHeight: true
                title: dialog.tx.tableBill
                subtitle: dialog.tx.tableBillHint

                ColumnLayout {
                    spacing: 8
                    ListView {
                        objectName: "settlement-preview-lines"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        model: dialog.preview.lines
                        delegate: Item {
                            id: lineRow
                            required property var modelData
                            required property int index
                            width: ListView.view.width
                            height: 40
                            Rectangle {
                                visible: lineRow.index > 0
                                anchors { left: parent.left; right: parent.right; top: parent.top }
                                height: 1
                                color: PosKit.outline
                            }
                            RowLayout {
                                anchors.fill: parent
                                spacing: 8
                                Text {
                                    Layout.fillWidth: true
                                    text: lineRow.modelData.name
                                    color: PosKit.valueInk
                                    font.pixelSize: 14
                                    font.weight: 800
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    horizontalAlignment: Text.AlignLeft
                                    textFormat: Text.PlainText
                                }
                                Text {
                                    text: lineRow.modelData.gift ? dialog.tx.gift : lineRow.modelData.amount
                                    color: lineRow.modelData.gift ? PosKit.danger : PosKit.valueInk
                                    font.pixelSize: 14
                                    font.weight: 800
                                    textFormat: Text.PlainText
                                }
                            }
                        }
                        ScrollBar.vertical: ScrollBar {}
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: PosKit.outline
                    }
                    Repeater {
                        model: dialog.preview.totals
                        delegate: PosDialogTotalRow {
                            required property var modelData
                            required property int index
                            objectName: "settlement-preview-total-" + index
                            Layout.fillWidth: true
                            label: modelData.label
                            valueText: modelData.value
                            emphasized: modelData.emphasized
                        }
                    }
                }
            }

            // The payment.
            PosDialogPanel {
                id: paymentPanel
                Layout.preferredWidth: panels.share * 10
                Layout.fillHeight: true
                title: dialog.tx.payment
                subtitle: dialog.tx.paymentHint

                Flickable {
                    id: paymentScroller
                    clip: true
                    contentWidth: width
                    contentHeight: payment.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {
                        policy: paymentScroller.contentHeight > paymentScroller.height
                                ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
                    }

                    ColumnLayout {
                        id: payment
                        width: paymentScroller.width
                        spacing: 12

                        DialogPreviewAmountCard {
                            objectName: "settlement-preview-due"
                            Layout.fillWidth: true
                            label: dialog.tx.amountDue
                            amountText: dialog.preview.dueText
                            color: PosKit.danger
                        }

                        Flow {
                            id: tiles
                            Layout.fillWidth: true
                            spacing: 10
                            Repeater {
                                model: dialog.preview.methods
                                delegate: Rectangle {
                                    id: tile
                                    required property var modelData
                                    objectName: "settlement-preview-method-" + modelData.code
                                    width: dialog.preview.tileWidth(tiles.width)
                                    height: 48
                                    radius: 8
                                    color: modelData.selected ? modelData.color : "#F8FAFC"
                                    border.color: modelData.selected ? modelData.color : PosKit.outline
                                    Accessible.role: Accessible.Button
                                    Accessible.name: modelData.label
                                    Row {
                                        anchors.centerIn: parent
                                        spacing: 8
                                        width: Math.min(implicitWidth, tile.width - 16)
                                        PosIcon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: tile.modelData.icon
                                            size: 20
                                            color: tile.modelData.selected ? "white" : tile.modelData.color
                                        }
                                        Text {
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: Math.min(implicitWidth, tile.width - 44)
                                            text: tile.modelData.label
                                            color: tile.modelData.selected ? "white" : PosKit.valueInk
                                            font.pixelSize: 14
                                            font.weight: 800
                                            elide: Text.ElideRight
                                            textFormat: Text.PlainText
                                        }
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        onClicked: dialog.preview.selectMethod(tile.modelData.code)
                                    }
                                }
                            }
                        }

                        Flow {
                            Layout.fillWidth: true
                            visible: dialog.preview.cashSelected
                            spacing: 8
                            Repeater {
                                model: dialog.preview.quickChoices
                                delegate: DialogQuickChoice {
                                    required property string modelData
                                    required property int index
                                    objectName: "settlement-preview-quick-" + index
                                    label: modelData
                                    action: () => dialog.preview.chooseQuick(index)
                                }
                            }
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            visible: dialog.preview.cashSelected
                            spacing: 0
                            DialogCheckoutRow {
                                objectName: "settlement-preview-received"
                                Layout.fillWidth: true
                                label: dialog.tx.cashReceived
                                valueText: dialog.preview.receivedText
                            }
                            DialogCheckoutRow {
                                objectName: "settlement-preview-change"
                                Layout.fillWidth: true
                                label: dialog.tx.change
                                valueText: dialog.preview.changeText
                            }
                        }

                        Item {
                            objectName: "settlement-preview-print-receipt"
                            Layout.fillWidth: true
                            implicitHeight: 36
                            Accessible.role: Accessible.CheckBox
                            Accessible.name: dialog.tx.printReceipt
                            Accessible.checked: dialog.preview.printReceipt
                            RowLayout {
                                anchors.fill: parent
                                spacing: 8
                                PosIcon {
                                    name: dialog.preview.printReceipt ? "check_circle" : "radio_button_unchecked"
                                    size: 22
                                    color: dialog.preview.printReceipt ? PosTheme.primary : PosKit.secondaryInk
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: dialog.tx.printReceipt
                                    color: PosKit.valueInk
                                    font.pixelSize: 14
                                    font.weight: 700
                                    elide: Text.ElideRight
                                    horizontalAlignment: Text.AlignLeft
                                    textFormat: Text.PlainText
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: dialog.preview.togglePrintReceipt()
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            id: buttons
            readonly property real share: (dialog.width - 2 * 16 - spacing) / 3
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            spacing: 12
            PosDialogButton {
                objectName: "settlement-preview-cancel"
                Layout.preferredWidth: buttons.share
                Layout.preferredHeight: 52
                variant: "outlined"
                text: dialog.tx.cancel
                onClicked: dialog.preview.close()
            }
            PosDialogButton {
                objectName: "settlement-preview-confirm"
                Layout.preferredWidth: buttons.share * 2
                Layout.preferredHeight: 52
                variant: "filled"
                accent: PosKit.danger
                iconName: "payments"
                text: dialog.tx.confirm
                enabled: dialog.preview.canConfirm
                onClicked: dialog.preview.confirm()
            }
        }
    }
}
