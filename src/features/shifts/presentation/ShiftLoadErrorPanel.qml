import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// Why the shift dialog cannot go on, with a button that loads again.
Rectangle {
    id: panel

    property string message
    property string retryLabel
    property bool retryEnabled: true

    signal retry()

    implicitHeight: column.implicitHeight + 32
    color: ShiftPalette.failureFill
    border.color: ShiftPalette.failureRim
    radius: 8

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 12

        Text {
            objectName: "shift-load-error-text"
            Layout.fillWidth: true
            text: panel.message
            color: ShiftPalette.failureInk
            font.pixelSize: 14
            font.weight: 700
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
        }
        PosDialogButton {
            objectName: "shift-load-retry"
            Layout.alignment: Qt.AlignHCenter
            variant: "outlined"
            iconName: "refresh"
            text: panel.retryLabel
            enabled: panel.retryEnabled
            onClicked: panel.retry()
        }
    }
}
