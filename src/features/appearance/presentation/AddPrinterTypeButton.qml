pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// "Add printer": a menu of the connection types; a type this platform cannot use is greyed,
// with the reason under its name.
AbstractButton {
    id: button

    // {type, name, icon, label, line, enabled} per connection type.
    property var entries: []

    signal chosen(int type)

    objectName: "add-printer-type-button"
    implicitWidth: row.implicitWidth + 28
    implicitHeight: PosKit.actionButtonHeight
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    ToolTip.text: PrinterLabels.t("settings.addTooltip", PosI18n.langCode)
    ToolTip.visible: hovered
    Accessible.name: ToolTip.text
    onClicked: menu.open()

    background: Rectangle {
        radius: PosTheme.cornerRadius
        color: button.down ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.12)
                           : "white"
        border.color: button.enabled ? PosTheme.border : PosKit.disabledOutline
    }
    contentItem: RowLayout {
        id: row
        spacing: 6
        PosIcon {
            Layout.leftMargin: 14
            name: "add"
            size: 18
            color: button.enabled ? PosTheme.ink : PosKit.disabledIcon
        }
        Text {
            text: PrinterLabels.t("settings.add", PosI18n.langCode)
            color: button.enabled ? PosTheme.ink : PosKit.disabledLabel
            font.pixelSize: 14
            font.weight: 800
            textFormat: Text.PlainText
        }
        PosIcon {
            Layout.rightMargin: 10
            name: "arrow_drop_down"
            size: 18
            color: button.enabled ? PosTheme.ink : PosKit.disabledIcon
        }
    }

    Menu {
        id: menu
        y: button.height
        width: 340
        Repeater {
            model: button.entries
            MenuItem {
                id: entry
                required property var modelData
                objectName: "printer-type-menu-" + modelData.name
                implicitHeight: 48
                enabled: modelData.enabled
                onTriggered: button.chosen(modelData.type)
                contentItem: RowLayout {
                    spacing: 10
                    opacity: entry.enabled ? 1 : 0.5
                    PosIcon {
                        name: entry.modelData.icon
                        size: 20
                        color: PosTheme.primary
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            Layout.fillWidth: true
                            text: entry.modelData.label
                            color: PosTheme.ink
                            font.pixelSize: 14
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                        }
                        Text {
                            objectName: entry.objectName + "-line"
                            Layout.fillWidth: true
                            text: entry.modelData.line
                            color: PosKit.secondaryInk
                            font.pixelSize: 11
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }
    }
}
