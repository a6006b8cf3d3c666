pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The demo phase's split of the ticket, opened by showSplitCheckoutDialog: by item, equally among
// guests, or by a partial amount. Its state computes every amount and chooses every text.
PosModalDialog {
    id: dialog

    readonly property SplitCheckoutPreviewState preview: session
    readonly property var tx: preview.texts

    objectName: "split-preview-dialog"
    maxWidth: 980
    maxHeight: parent ? parent.height * 0.86 : 0
    implicitHeight: maxHeight

    component Note: Text {
        color: PosKit.secondaryInk
        font.pixelSize: 13
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }

    contentItem: ColumnLayout {
        spacing: 0

        Binding {
            target: dialog.preview
            property: "langCode"
            value: PosI18n.langCode
        }

        PosDialogHeader {
            Layout.fillWidth: true
            icon: "call_split"
            title: dialog.tx.title
            subtitle: dialog.preview.subtitle
            color: PosTheme.primary
            onCloseRequested: dialog.preview.close()
        }

        Row {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 14
            spacing: 8
            Repeater {
                model: dialog.preview.modes
                delegate: DialogModePill {
                    required property var modelData
                    objectName: "split-preview-mode-" + modelData.key
                    label: modelData.label
                    icon: modelData.icon
                    selected: modelData.selected
                    action: () => dialog.preview.setMode(modelData.key)
                }
            }
        }

        StackLayout {
            id: body
            readonly property real room: dialog.width - 2 * 16
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 16
            currentIndex: ["byItem", "equal", "amount"].indexOf(dialog.preview.mode)

            // By item.
            RowLayout {
                id: itemMode
                readonly property real share: (body.room - 2 * spacing) / 29
                spacing: 12

                PosDialogPanel {
                    Layout.preferredWidth: itemMode.share * 11
                    Layout.fillHeight: true
                    title: dialog.tx.unassignedItems
                    subtitle: dialog.tx.unassignedItemsHint

                    ListView {
                        objectName: "split-preview-lines"
                        clip: true
                        spacing: 8
                        boundsBehavior: Flickable.StopAtBounds
                        model: dialog.preview.lines
                        ScrollBar.vertical: ScrollBar {}
                        delegate: Rectangle {
                            id: lineRow
                            required property var modelData
                            readonly property bool selected:
                                dialog.preview.selectedLineIds.indexOf(modelData.id) >= 0
                            objectName: "split-preview-line-" + modelData.id
                            width: ListView.view.width
                            height: 48
                            radius: 8
                            color: selected ? PosKit.highlightFill : "#F8FAFC"
                            border.color: selected ? PosKit.danger : PosKit.outline
                            Accessible.role: Accessible.CheckBox
                            Accessible.name: modelData.name
                            Accessible.checked: selected
                            RowLayout {
                                anchors { fill: parent; leftMargin: 10; rightMargin: 12 }
                                spacing: 8
                                PosIcon {
                                    name: lineRow.selected ? "check_box" : "check_box_outline_blank"
                                    size: 22
                                    color: lineRow.selected ? PosKit.danger : PosKit.secondaryInk
                                }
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
                                    text: lineRow.modelData.amount
                                    color: PosKit.valueInk
                                    font.pixelSize: 14
                                    font.weight: 800
                                    textFormat: Text.PlainText
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: dialog.preview.toggleLine(lineRow.modelData.id)
                            }
                        }
                    }
                }

                PosDialogPanel {
                    Layout.preferredWidth: itemMode.share * 9
                    Layout.fillHeight: true
                    title: dialog.tx.billArea
                    subtitle: dialog.tx.billAreaHint

                    ColumnLayout {
                        spacing: 10
                        DialogSplitBillCard {
                            objectName: "split-preview-child-bill"
                            Layout.fillWidth: true
                            highlighted: true
                            title: dialog.tx.childBillA
                            subtitle: dialog.preview.childBillSubtitle
                            amountText: dialog.preview.childBillText
                        }
                        DialogSplitBillCard {
                            objectName: "split-preview-remaining-bill"
                            Layout.fillWidth: true
                            title: dialog.tx.remainingOriginal
                            subtitle: dialog.preview.remainingSubtitle
                            amountText: dialog.preview.remainingText
                        }
                        Item { Layout.fillHeight: true }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: areaNote.implicitHeight + 20
                            radius: 8
                            color: "#F8FAFC"
                            border.color: PosKit.outline
                            Note {
                                id: areaNote
                                anchors { fill: parent; margins: 10 }
                                text: dialog.tx.billAreaNote
                            }
                        }
                    }
                }

                PosDialogPanel {
                    Layout.preferredWidth: itemMode.share * 9
                    Layout.fillHeight: true
                    title: dialog.tx.currentChildBill
                    subtitle: dialog.tx.currentChildBillHint

                    ColumnLayout {
                        spacing: 8
                        Item {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Text {
                                objectName: "split-preview-select-hint"
                                anchors.centerIn: parent
                                width: parent.width
                                visible: !dialog.preview.hasSelection
                                text: dialog.tx.selectOnLeft
                                color: PosKit.secondaryInk
                                font.pixelSize: 14
                                wrapMode: Text.Wrap
                                horizontalAlignment: Text.AlignHCenter
                                textFormat: Text.PlainText
                            }
                            ListView {
                                anchors.fill: parent
                                visible: dialog.preview.hasSelection
                                clip: true
                                boundsBehavior: Flickable.StopAtBounds
                                model: dialog.preview.childBillRows
                                delegate: DialogCheckoutRow {
                                    required property var modelData
                                    width: ListView.view.width
                                    label: modelData.label
                                    valueText: modelData.amount
                                }
                            }
                        }
                        PosDialogTotalRow {
                            objectName: "split-preview-child-due"
                            Layout.fillWidth: true
                            label: dialog.tx.childBillDue
                            valueText: dialog.preview.childBillText
                            emphasized: true
                        }
                        PosDialogButton {
                            objectName: "split-preview-create-child"
                            Layout.fillWidth: true
                            variant: "filled"
                            iconName: "save"
                            text: dialog.tx.createChildBill
                            enabled: dialog.preview.hasSelection
                            onClicked: dialog.preview.createChildBill()
                        }
                        PosDialogButton {
                            objectName: "split-preview-settle-now"
                            Layout.fillWidth: true
                            variant: "outlined"
                            iconName: "payments"
                            text: dialog.tx.settleNow
                            enabled: dialog.preview.hasSelection
                            onClicked: dialog.preview.settleNow()
                        }
                    }
                }
            }

            // Equal split.
            RowLayout {
                id: equalMode
                readonly property real half: (body.room - spacing) / 2
                spacing: 12

                PosDialogPanel {
                    Layout.preferredWidth: equalMode.half
                    Layout.fillHeight: true
                    title: dialog.tx.equal
                    subtitle: dialog.tx.equalHint

                    ColumnLayout {
                        spacing: 12
                        DialogPreviewAmountCard {
                            Layout.fillWidth: true
                            label: dialog.tx.tableDue
                            amountText: dialog.preview.dueText
                            color: PosKit.danger
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            Text {
                                Layout.fillWidth: true
                                text: dialog.tx.guests
                                color: PosKit.valueInk
                                font.pixelSize: 15
                                font.weight: 800
                                elide: Text.ElideRight
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                            }
                            PosIconButton {
                                objectName: "split-preview-guests-minus"
                                iconName: "remove"
                                enabled: dialog.preview.canRemoveGuest
                                onClicked: dialog.preview.removeGuest()
                            }
                            Text {
                                objectName: "split-preview-guests"
                                Layout.minimumWidth: 40
                                text: dialog.preview.guestCount
                                color: PosKit.valueInk
                                font.pixelSize: 26
                                font.weight: 900
                                horizontalAlignment: Text.AlignHCenter
                                textFormat: Text.PlainText
                            }
                            PosIconButton {
                                objectName: "split-preview-guests-plus"
                                iconName: "add"
                                onClicked: dialog.preview.addGuest()
                            }
                        }
                        Note {
                            Layout.fillWidth: true
                            text: dialog.tx.equalNote
                        }
                        Item { Layout.fillHeight: true }
                        PosDialogButton {
                            objectName: "split-preview-create-equal"
                            Layout.fillWidth: true
                            variant: "filled"
                            iconName: "people"
                            text: dialog.tx.createEqualBills
                            onClicked: dialog.preview.createEqualBills()
                        }
                    }
                }

                PosDialogPanel {
                    Layout.preferredWidth: equalMode.half
                    Layout.fillHeight: true
                    title: dialog.tx.preview
                    subtitle: dialog.tx.previewHint

                    ListView {
                        objectName: "split-preview-equal-bills"
                        clip: true
                        spacing: 8
                        boundsBehavior: Flickable.StopAtBounds
                        model: dialog.preview.equalBills
                        ScrollBar.vertical: ScrollBar {}
                        delegate: DialogSplitBillCard {
                            required property var modelData
                            required property int index
                            objectName: "split-preview-equal-bill-" + index
                            width: ListView.view.width
                            title: modelData.title
                            subtitle: modelData.subtitle
                            amountText: modelData.amount
                            highlighted: modelData.highlighted
                        }
                    }
                }
            }

            // By amount.
            RowLayout {
                id: amountMode
                readonly property real half: (body.room - spacing) / 2
                spacing: 12

                PosDialogPanel {
                    Layout.preferredWidth: amountMode.half
                    Layout.fillHeight: true
                    title: dialog.tx.payByAmount
                    subtitle: dialog.tx.payByAmountHint

                    ColumnLayout {
                        spacing: 12
                        DialogPreviewAmountCard {
                            objectName: "split-preview-this-payment"
                            Layout.fillWidth: true
                            label: dialog.tx.thisPayment
                            amountText: dialog.preview.amountText
                            color: PosTheme.strong
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 8
                            Repeater {
                                model: dialog.preview.quickChoices
                                delegate: DialogQuickChoice {
                                    required property string modelData
                                    required property int index
                                    objectName: "split-preview-quick-" + index
                                    label: modelData
                                    action: () => dialog.preview.chooseQuick(index)
                                }
                            }
                        }
                        Item { Layout.fillHeight: true }
                        PosDialogButton {
                            objectName: "split-preview-pay-amount"
                            Layout.fillWidth: true
                            variant: "filled"
                            iconName: "payments"
                            text: dialog.tx.payByAmount
                            enabled: dialog.preview.canPayAmount
                            onClicked: dialog.preview.payByAmount()
                        }
                    }
                }

                PosDialogPanel {
                    Layout.preferredWidth: amountMode.half
                    Layout.fillHeight: true
                    title: dialog.tx.billChanges
                    subtitle: dialog.tx.billChangesHint

                    ColumnLayout {
                        spacing: 6
                        PosDialogTotalRow {
                            Layout.fillWidth: true
                            label: dialog.tx.tableDue
                            valueText: dialog.preview.dueText
                        }
                        PosDialogTotalRow {
                            Layout.fillWidth: true
                            label: dialog.tx.thisPayment
                            valueText: dialog.preview.amountText
                        }
                        PosDialogTotalRow {
                            objectName: "split-preview-remaining-due"
                            Layout.fillWidth: true
                            label: dialog.tx.remainingDue
                            valueText: dialog.preview.remainingDueText
                            emphasized: true
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 1
                            color: PosKit.outline
                        }
                        Note {
                            Layout.fillWidth: true
                            text: dialog.tx.billChangesNote
                        }
                        Item { Layout.fillHeight: true }
                    }
                }
            }
        }
    }
}
