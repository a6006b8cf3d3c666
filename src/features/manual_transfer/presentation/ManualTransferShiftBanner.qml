import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// Asks for an open shift before a decision; narrow banners put the button under the text.
Rectangle {
    id: banner

    property string text
    property string buttonLabel
    property bool canOpen: false

    signal openShift()

    readonly property bool stacked: ManualTransferLayout.shiftBannerStacks(width)

    objectName: "manual-transfer-shift-banner"
    implicitHeight: grid.implicitHeight + 20
    color: ManualTransferPalette.noticeFill
    border.color: ManualTransferPalette.noticeRim
    radius: 8

    GridLayout {
        id: grid
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
        columns: banner.stacked ? 1 : 2
        columnSpacing: 12
        rowSpacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            PosIcon {
                Layout.alignment: Qt.AlignTop
                name: "info"
                size: 20
                color: ManualTransferPalette.noticeInk
            }
            Text {
                Layout.fillWidth: true
                text: banner.text
                color: ManualTransferPalette.noticeInk
                font.pixelSize: 13
                font.weight: 700
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
        PosDialogButton {
            objectName: "manual-transfer-open-shift"
            Layout.fillWidth: banner.stacked
            variant: "outlined"
            iconName: "play_arrow"
            text: banner.buttonLabel
            enabled: banner.canOpen
            onClicked: banner.openShift()
        }
    }
}
