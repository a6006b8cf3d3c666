import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The standard confirmation, opened by showPosConfirmDialog. It finishes with true only from the
// confirm button; everything else that closes it gives false.
PosStyledDialog {
    id: dialog

    property string message
    property string confirmLabel
    property string cancelLabel
    property string confirmIcon: "check_circle"
    property bool destructive: false
    property Component extraContent: null

    objectName: "pos-confirm-dialog"
    accentColor: destructive ? PosKit.danger : PosTheme.primary
    maxWidth: 520
    bodyPadding: 18
    scrollable: true

    ColumnLayout {
        spacing: 12

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: messageRow.implicitHeight + 28
            color: PosKit.messageFill
            border.color: PosTheme.border
            radius: 8

            RowLayout {
                id: messageRow
                anchors { fill: parent; margins: 14 }
                spacing: 12
                PosIcon {
                    objectName: "pos-confirm-dialog-icon"
                    Layout.alignment: Qt.AlignTop
                    // No icon leaves no empty slot.
                    visible: dialog.icon !== ""
                    name: dialog.icon
                    size: 22
                    color: dialog.accentColor
                }
                Text {
                    objectName: "pos-confirm-dialog-message"
                    Layout.fillWidth: true
                    text: dialog.message
                    color: PosTheme.ink
                    font.pixelSize: 15
                    font.weight: 800
                    lineHeight: 1.35
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }

        Loader {
            Layout.fillWidth: true
            active: dialog.extraContent !== null
            visible: active
            sourceComponent: dialog.extraContent
        }
    }

    actions: [
        PosDialogButton {
            objectName: "pos-confirm-dialog-cancel"
            variant: "text"
            accent: dialog.accentColor
            text: dialog.cancelLabel
            onClicked: dialog.session.finish(false)
        },
        PosDialogButton {
            objectName: "pos-confirm-dialog-confirm"
            variant: "filled"
            accent: dialog.accentColor
            iconName: dialog.confirmIcon
            text: dialog.confirmLabel
            onClicked: dialog.session.finish(true)
        }
    ]
}
