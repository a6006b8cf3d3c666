pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The split by orderer of the split dialog: one card per guest, the shared items, and the bills
// that will result.
ColumnLayout {
    id: pane

    required property SplitDialogState split
    readonly property string mode: split.mode

    objectName: "split-orderer-picker"
    visible: pane.mode === "byOrderer" && pane.split.ordererUnavailableText === ""
    spacing: 10
    Text {
        Layout.fillWidth: true
        text: PosI18n.t("split.orderer_hint")
        color: PosKit.secondaryInk
        font.pixelSize: 13
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: pane.mode === "byOrderer" ? pane.split.ordererPersons : []
            Rectangle {
                id: personCard
                required property var modelData
                required property int index
                objectName: "split-person-" + index
                width: 235
                implicitHeight: personColumn.implicitHeight + 20
                radius: 8
                color: "white"
                border.color: PosTheme.border
                ColumnLayout {
                    id: personColumn
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        PosIcon {
                            name: "person"
                            size: 18
                            color: PosTheme.primaryDeep
                        }
                        Text {
                            Layout.fillWidth: true
                            text: personCard.modelData.label
                            color: PosTheme.ink
                            font.pixelSize: 15
                            font.weight: 800
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                        }
                        Rectangle {
                            visible: personCard.modelData.left
                            implicitWidth: leftTag.implicitWidth + 10
                            implicitHeight: leftTag.implicitHeight + 4
                            radius: 4
                            color: CheckoutPalette.noticeFill
                            Text {
                                id: leftTag
                                anchors.centerIn: parent
                                text: PosI18n.t("split.person_left")
                                color: CheckoutPalette.noticeInk
                                font.pixelSize: 11
                                font.weight: 700
                                textFormat: Text.PlainText
                            }
                        }
                    }
                    Repeater {
                        model: personCard.modelData.lines
                        Text {
                            required property string modelData
                            Layout.fillWidth: true
                            text: modelData
                            color: PosKit.secondaryInk
                            font.pixelSize: 13
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                        }
                    }
                    Text {
                        text: personCard.modelData.estimate
                        color: PosTheme.primaryDeep
                        font.pixelSize: 15
                        font.weight: 800
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
    Text {
        Layout.fillWidth: true
        text: PosI18n.t("split.shared_items")
        color: PosTheme.ink
        font.pixelSize: 15
        font.weight: 800
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }
    Rectangle {
        Layout.fillWidth: true
        visible: pane.split.sharedItemRows.length === 0
        implicitHeight: noShared.implicitHeight + 20
        radius: 8
        color: CheckoutPalette.paidShareFill
        border.color: CheckoutPalette.success
        Text {
            id: noShared
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 10 }
            text: PosI18n.t("split.no_shared_items")
            color: CheckoutPalette.exactInk
            font.pixelSize: 13
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
    }
    Repeater {
        model: pane.mode === "byOrderer" ? pane.split.sharedItemRows : []
        GridLayout {
            id: sharedRow
            required property var modelData
            required property int index
            objectName: "split-shared-" + index
            Layout.fillWidth: true
            columns: width >= 570 ? 2 : 1
            columnSpacing: 10
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: sharedRow.modelData.text
                    color: PosTheme.ink
                    font.pixelSize: 14
                    font.weight: 800
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Text {
                    text: sharedRow.modelData.amount
                    color: PosKit.secondaryInk
                    font.pixelSize: 13
                    textFormat: Text.PlainText
                }
            }
            ComboBox {
                objectName: "split-shared-choice-" + sharedRow.index
                Layout.preferredWidth: sharedRow.columns === 2 ? 290 : -1
                Layout.fillWidth: sharedRow.columns === 1
                model: sharedRow.modelData.choices
                textRole: "label"
                valueRole: "value"
                currentIndex: sharedRow.modelData.current
                onActivated: pane.split.assignSharedItem(sharedRow.index, currentValue)
            }
        }
    }
    Rectangle {
        objectName: "split-orderer-summary"
        Layout.fillWidth: true
        implicitHeight: summaryColumn.implicitHeight + 20
        radius: 8
        color: PosKit.disabledFill
        Column {
            id: summaryColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
            spacing: 4
            Repeater {
                model: pane.mode === "byOrderer" ? pane.split.ordererSummary : []
                Text {
                    required property var modelData
                    width: summaryColumn.width
                    text: modelData.text
                    color: PosKit.valueInk
                    font.pixelSize: 14
                    font.weight: 700
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
