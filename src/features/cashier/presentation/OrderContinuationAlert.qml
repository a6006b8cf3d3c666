import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// A plain question about the loaded order: an optional title, the text, Cancel and a filled
// confirm button. Only the confirm button answers true.
PosModalDialog {
    id: dialog
    objectName: "order-continuation-alert"

    property string title
    property string message
    property string cancelLabel
    property string confirmLabel

    maxWidth: 440

    contentItem: ColumnLayout {
        spacing: 0

        Text {
            objectName: "order-continuation-alert-title"
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            visible: dialog.title !== ""
            text: dialog.title
            color: PosTheme.ink
            font.pixelSize: 20
            font.weight: 800
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        Text {
            objectName: "order-continuation-alert-message"
            Layout.fillWidth: true
            Layout.topMargin: dialog.title !== "" ? 14 : 24
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: dialog.message
            color: PosKit.valueInk
            font.pixelSize: 15
            lineHeight: 1.35
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        PosActionRow {
            Layout.fillWidth: true
            Layout.topMargin: 20
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.bottomMargin: 16
            Layout.preferredHeight: implicitHeight
            spacing: 8

            PosDialogButton {
                objectName: "order-continuation-alert-cancel"
                variant: "text"
                text: dialog.cancelLabel
                onClicked: dialog.session.finish(false)
            }
            PosDialogButton {
                objectName: "order-continuation-alert-confirm"
                variant: "filled"
                text: dialog.confirmLabel
                onClicked: dialog.session.finish(true)
            }
        }
    }
}
