import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// Why a connection type cannot be used on this platform, and where it can.
PosModalDialog {
    id: dialog

    property int connectionType: 0

    objectName: "printer-type-unavailable-dialog"
    maxWidth: 520
    implicitHeight: column.implicitHeight + 36

    contentItem: Item {
        ColumnLayout {
            id: column
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 18 }
            spacing: 12
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                PosIcon {
                    name: "info"
                    size: 22
                    color: PosTheme.primary
                }
                Text {
                    objectName: "printer-type-unavailable-title"
                    Layout.fillWidth: true
                    text: PrinterLabels.connectionTypeLabel(dialog.connectionType, PosI18n.langCode)
                    color: PosTheme.ink
                    font.pixelSize: 17
                    font.weight: 800
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }
            Text {
                objectName: "printer-type-unavailable-text"
                Layout.fillWidth: true
                text: PrinterLabels.unavailableText(dialog.connectionType, PosI18n.langCode)
                color: PosKit.secondaryInk
                font.pixelSize: 14
                lineHeight: 1.35
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            PosDialogButton {
                objectName: "printer-type-unavailable-close"
                Layout.alignment: Qt.AlignRight
                variant: "filled"
                text: PosI18n.t("common.close")
                onClicked: dialog.session.dismiss()
            }
        }
    }
}
