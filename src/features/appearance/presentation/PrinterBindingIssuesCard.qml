pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The restaurant's printers still bound to another terminal, each with "Use this POS".
Rectangle {
    id: card

    // {printerId, name, detail, online} per issue.
    property var rows: []
    property int takingOverPrinterId: 0
    property bool locked: false

    signal takeOverRequested(int printerId)

    implicitHeight: column.implicitHeight + 28
    radius: 8
    color: SettingsPalette.amberFill
    border.color: SettingsPalette.amberOutline

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
        spacing: 8
        Text {
            Layout.fillWidth: true
            text: PrinterLabels.t("issues.title", PosI18n.langCode)
            color: SettingsPalette.amberInk
            font.pixelSize: 14
            font.weight: Font.Bold
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        Text {
            Layout.fillWidth: true
            text: PrinterLabels.t("issues.explanation", PosI18n.langCode)
            color: SettingsPalette.brownInk
            font.pixelSize: 12
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        Repeater {
            model: card.rows
            RowLayout {
                id: row
                required property var modelData
                Layout.fillWidth: true
                spacing: 10
                PosIcon {
                    name: row.modelData.online ? "warning" : "print_disabled"
                    size: 22
                    color: SettingsPalette.amber
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData.name
                        color: PosTheme.ink
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                    Text {
                        objectName: "printer-binding-issue-detail-" + row.modelData.printerId
                        Layout.fillWidth: true
                        text: row.modelData.detail
                        color: PosKit.secondaryInk
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                }
                PosDialogButton {
                    objectName: "printer-binding-takeover-" + row.modelData.printerId
                    variant: "filled"
                    enabled: card.takingOverPrinterId === 0 && !card.locked
                    readonly property bool running: card.takingOverPrinterId === row.modelData.printerId
                    text: running ? "" : PrinterLabels.t("issues.use", PosI18n.langCode)
                    onClicked: card.takeOverRequested(row.modelData.printerId)
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        padding: 0
                        visible: parent.running
                        running: visible
                    }
                }
            }
        }
    }
}
