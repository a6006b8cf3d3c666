import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// Why an addition could not be reviewed, with a way out and a way to try again.
Item {
    id: failure
    objectName: "item-batch-review-failure"

    property string title
    property string message
    property string closeLabel
    property string reloadLabel

    signal closeRequested()
    signal reloadRequested()

    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 24 }
        spacing: 12

        PosIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "error"
            size: 40
            color: PosKit.danger
        }
        Text {
            Layout.fillWidth: true
            text: failure.title
            color: PosKit.valueInk
            font.pixelSize: 18
            font.weight: 900
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
        }
        Text {
            objectName: "item-batch-review-failure-text"
            Layout.fillWidth: true
            text: failure.message
            color: PosKit.secondaryInk
            font.pixelSize: 14
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            spacing: 10
            PosDialogButton {
                objectName: "item-batch-review-failure-later"
                variant: "text"
                text: failure.closeLabel
                onClicked: failure.closeRequested()
            }
            PosDialogButton {
                objectName: "item-batch-review-reload"
                variant: "outlined"
                iconName: "refresh"
                text: failure.reloadLabel
                onClicked: failure.reloadRequested()
            }
        }
    }
}
