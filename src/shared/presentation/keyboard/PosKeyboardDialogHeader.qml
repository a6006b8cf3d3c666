import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The header of the keyboard dialogs: an icon tile, the title, extra buttons, and a close button
// that closes without a result.
RowLayout {
    id: header

    property string iconName
    property string title
    property string closeObjectName
    default property alias extraButtons: extras.data

    signal closeRequested()

    spacing: 12

    Rectangle {
        implicitWidth: PosKit.iconTileSize
        implicitHeight: PosKit.iconTileSize
        radius: 8
        color: PosTheme.surfaceTint
        PosIcon {
            anchors.centerIn: parent
            name: header.iconName
            size: 22
            color: PosTheme.primary
        }
    }
    Text {
        Layout.fillWidth: true
        text: header.title
        color: PosTheme.ink
        font.pixelSize: 18
        font.weight: 900
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignLeft
    }
    Row {
        id: extras
        spacing: 4
    }
    PosIconButton {
        objectName: header.closeObjectName
        iconName: "close"
        tooltip: PosI18n.t("common.cancel")
        onClicked: header.closeRequested()
    }
}
