pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The detail of one transfer request: the warning, the figures to check against the bank, the
// proofs, and the decisions when the screen offers them.
ContentPanel {
    id: pane

    required property ManualTransferDetailPane detail

    objectName: "manual-transfer-detail"
    title: detail.title
    trailing: detail.showsBack ? backButton : null

    // Only the narrow page goes back to its list.
    readonly property Item backButton: PosIconButton {
        objectName: "manual-transfer-back"
        visible: pane.detail.showsBack
        iconName: "arrow_back"
        tooltip: pane.detail.backLabel
        onClicked: pane.detail.back()
    }

    Item {
        Text {
            objectName: "manual-transfer-select-one"
            anchors.centerIn: parent
            width: parent.width - 32
            visible: !pane.detail.hasRequest
            text: pane.detail.emptyText
            color: PosKit.secondaryInk
            font.pixelSize: 14
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
        }

        Flickable {
            id: scroller
            anchors.fill: parent
            visible: pane.detail.hasRequest
            contentWidth: width
            contentHeight: column.height + 28
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            // Positioners, not layouts: the rows and proofs are rebuilt with every new record.
            Column {
                id: column
                x: 14
                y: 14
                width: scroller.width - 28
                spacing: 10

                ManualTransferNotice {
                    width: column.width
                    text: pane.detail.warningText
                }

                Item {
                    width: column.width
                    height: Math.max(statusIcon.height, rows.height)
                    ManualTransferStatusIcon {
                        id: statusIcon
                        icon: pane.detail.statusIcon
                        tint: pane.detail.statusColor
                    }
                    Column {
                        id: rows
                        x: statusIcon.width + 10
                        width: parent.width - x
                        spacing: 6
                        Repeater {
                            model: pane.detail.rows
                            ManualTransferDetailRow {
                                required property var modelData
                                required property int index
                                objectName: "manual-transfer-row-" + index
                                width: rows.width
                                label: modelData.label
                                value: modelData.value
                                emphasised: modelData.emphasised
                            }
                        }
                    }
                }

                Text {
                    width: column.width
                    topPadding: 6
                    text: pane.detail.proofsHeading
                    color: PosKit.valueInk
                    font.pixelSize: 15
                    font.weight: 800
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Flow {
                    width: column.width
                    spacing: 8
                    visible: pane.detail.proofs.length > 0
                    Repeater {
                        model: pane.detail.proofs
                        ManualTransferProofThumbnailView {
                            required property var modelData
                            required property int index
                            objectName: "manual-transfer-proof-" + index
                            proof: modelData
                            onOpen: pane.detail.openProof(pane, modelData)
                        }
                    }
                }
                Text {
                    width: column.width
                    visible: pane.detail.proofs.length === 0
                    text: pane.detail.noProofText
                    color: PosKit.secondaryInk
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }

                Row {
                    id: decisions
                    width: column.width
                    topPadding: 6
                    visible: pane.detail.showsDecisions
                    spacing: 10
                    readonly property real half: (width - spacing) / 2
                    PosDialogButton {
                        objectName: "manual-transfer-reject"
                        width: decisions.half
                        variant: "outlined"
                        iconName: "close"
                        text: pane.detail.rejectLabel
                        enabled: !pane.detail.busy
                        onClicked: pane.detail.reject(pane)
                    }
                    PosDialogButton {
                        objectName: "manual-transfer-confirm"
                        width: decisions.half
                        variant: "filled"
                        iconName: pane.detail.busy ? "" : "verified"
                        text: pane.detail.confirmLabel
                        enabled: !pane.detail.busy
                        onClicked: pane.detail.confirm(pane)

                        BusyIndicator {
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.left: parent.left
                            anchors.leftMargin: 8
                            width: 22
                            height: 22
                            visible: pane.detail.busy
                            running: visible
                        }
                    }
                }
            }
        }
    }
}
