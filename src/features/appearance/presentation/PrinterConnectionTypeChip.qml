import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// A pill that names a printer's connection type; it only shows it.
Rectangle {
    id: chip

    property int connectionType: 0

    implicitWidth: row.implicitWidth + 20
    implicitHeight: 30
    radius: height / 2
    color: Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.12)

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 6
        PosIcon {
            name: PrinterLabels.connectionTypeIcon(chip.connectionType)
            size: 16
            color: PosTheme.primary
        }
        Text {
            text: PrinterLabels.connectionTypeLabel(chip.connectionType, PosI18n.langCode)
            color: PosTheme.primary
            font.pixelSize: 12
            font.weight: Font.Bold
            textFormat: Text.PlainText
        }
    }
}
