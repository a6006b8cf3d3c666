import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// Why the request could not be loaded, with a button that tries again.
Item {
    id: failure

    property string message
    property string retryLabel
    property bool retrying: false
    property bool canRetry: true

    signal retry()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(480, parent.width - 48)
        spacing: 12

        PosIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "error"
            size: 38
            color: PosKit.danger
        }
        Text {
            objectName: "manual-transfer-load-failure-text"
            Layout.fillWidth: true
            text: failure.message
            color: PosKit.valueInk
            font.pixelSize: 15
            font.weight: 800
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
        }
        PosDialogButton {
            objectName: "manual-transfer-retry"
            Layout.alignment: Qt.AlignHCenter
            variant: "outlined"
            iconName: failure.retrying ? "" : "refresh"
            text: failure.retryLabel
            enabled: failure.canRetry && !failure.retrying
            onClicked: failure.retry()
        }
    }
}
