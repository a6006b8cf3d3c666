pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The Updates tab of the settings dialog: the pane title, then a box with the update heading,
// the shared update controls and two status cards (installed version, update status).
Flickable {
    id: pane
    objectName: "update-settings-pane"

    contentWidth: width
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    UpdateSettingsPaneState {
        id: paneState
        controller: PosUpdate
        langCode: PosI18n.langCode
    }

    component StatusCard: Rectangle {
        id: card
        property string icon
        property string label
        property string value
        property string detail
        property bool ok: true
        readonly property color tone: ok ? POSUpdatePalette.good : POSUpdatePalette.attention
        implicitHeight: cardRow.implicitHeight + 28
        radius: 8
        color: "white"
        border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.28)
        RowLayout {
            id: cardRow
            anchors { fill: parent; margins: 14 }
            spacing: 12
            PosIcon {
                Layout.alignment: Qt.AlignTop
                name: card.icon
                size: 28
                color: card.tone
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: card.label
                    color: PosKit.secondaryInk
                    font.pixelSize: 13
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: card.objectName + "-value"
                    Layout.fillWidth: true
                    text: card.value
                    color: PosTheme.ink
                    font.pixelSize: 18
                    font.weight: 900
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                Text {
                    Layout.fillWidth: true
                    text: card.detail
                    color: PosKit.secondaryInk
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
            }
        }
    }

    ColumnLayout {
        id: column
        width: pane.width
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: paneState.title
                color: POSUpdatePalette.titleInk
                font.pixelSize: 18
                font.weight: 900
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Text {
                Layout.fillWidth: true
                text: paneState.subtitle
                color: PosKit.secondaryInk
                font.pixelSize: 13
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: box.implicitHeight + 36
            radius: 8
            color: "white"
            border.color: PosTheme.border

            ColumnLayout {
                id: box
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 18 }
                spacing: 16

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    PosIcon {
                        name: "system_update"
                        size: 28
                        color: PosTheme.primary
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: paneState.heading
                            color: PosTheme.ink
                            font.pixelSize: 16
                            font.weight: 800
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                        }
                        Text {
                            Layout.fillWidth: true
                            text: paneState.headingLine
                            color: PosKit.secondaryInk
                            font.pixelSize: 13
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                        }
                    }
                }

                POSUpdateControls {
                    Layout.fillWidth: true
                    allowRemindLater: false
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    StatusCard {
                        objectName: "update-settings-current-version"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.fillHeight: true
                        icon: "verified_user"
                        label: paneState.currentVersionLabel
                        value: paneState.currentVersionValue
                        detail: paneState.currentVersionDetail
                        ok: true
                    }
                    StatusCard {
                        objectName: "update-settings-status"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.fillHeight: true
                        icon: paneState.statusIcon
                        label: paneState.statusLabel
                        value: paneState.statusValue
                        detail: paneState.statusDetail
                        ok: paneState.statusOk
                    }
                }
            }
        }
    }
}
