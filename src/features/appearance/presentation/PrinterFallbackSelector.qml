import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// Whether a printer is the default cashier printer; a tap asks for the opposite.
AbstractButton {
    id: selector

    property bool selected: false
    property string help

    signal requested(bool value)

    implicitHeight: row.implicitHeight + 20
    focusPolicy: Qt.NoFocus
    onClicked: selector.requested(!selector.selected)

    background: Rectangle {
        radius: 8
        color: selector.selected
               ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.08)
               : Qt.rgba(1, 1, 1, 0.72)
        border.color: selector.selected
                      ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.42)
                      : Qt.rgba(PosTheme.border.r, PosTheme.border.g, PosTheme.border.b, 0.82)
    }
    contentItem: RowLayout {
        id: row
        spacing: 10
        PosIcon {
            Layout.leftMargin: 12
            Layout.alignment: Qt.AlignTop
            name: selector.selected ? "check_circle" : "radio_button_unchecked"
            size: 20
            color: selector.selected ? PosTheme.primary : PosKit.secondaryInk
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.rightMargin: 12
            spacing: 2
            Text {
                objectName: selector.objectName + "-title"
                Layout.fillWidth: true
                text: PrinterLabels.t(selector.selected ? "card.defaultOn" : "card.defaultOff",
                                      PosI18n.langCode)
                color: PosTheme.ink
                font.pixelSize: 13
                font.weight: Font.Bold
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Text {
                Layout.fillWidth: true
                text: selector.help
                color: PosKit.secondaryInk
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
    }
}
