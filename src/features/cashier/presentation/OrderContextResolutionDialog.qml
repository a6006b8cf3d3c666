import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// A dine-in ticket without a table: take it away, or choose its table. Finishes with
// "takeaway" or "selectTable"; Cancel, the close button and a tap outside give no answer.
PosStyledDialog {
    id: dialog
    objectName: "order-context-dialog"

    property string message
    property string cancelLabel
    property string takeawayLabel
    property string selectTableLabel

    icon: "restaurant"
    maxWidth: 520
    bodyPadding: 18
    scrollable: true

    Rectangle {
        objectName: "order-context-notice"
        implicitHeight: notice.implicitHeight + 28
        color: CashierWorkspacePalette.noticeFill
        border.width: 1
        border.color: CashierWorkspacePalette.noticeBorder
        radius: 8

        RowLayout {
            id: notice
            anchors { fill: parent; margins: 14 }
            spacing: 12
            PosIcon {
                Layout.alignment: Qt.AlignTop
                name: "info"
                size: 22
                color: CashierWorkspacePalette.noticeIcon
            }
            Text {
                objectName: "order-context-message"
                Layout.fillWidth: true
                text: dialog.message
                color: PosTheme.ink
                font.pixelSize: 15
                font.weight: 800
                lineHeight: 1.35
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
    }

    actions: [
        PosDialogButton {
            objectName: "order-context-cancel"
            variant: "text"
            text: dialog.cancelLabel
            onClicked: dialog.session.dismiss()
        },
        PosDialogButton {
            objectName: "order-context-takeaway"
            variant: "outlined"
            iconName: "takeout_dining"
            text: dialog.takeawayLabel
            onClicked: dialog.session.finish("takeaway")
        },
        PosDialogButton {
            objectName: "order-context-select-table"
            variant: "filled"
            accent: PosTheme.primary
            iconName: "table_restaurant"
            text: dialog.selectTableLabel
            onClicked: dialog.session.finish("selectTable")
        }
    ]
}
