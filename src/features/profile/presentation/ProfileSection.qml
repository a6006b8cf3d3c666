import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// A titled section of the profile: a tinted panel with its lines below the title.
Rectangle {
    id: section

    property string title
    default property alias content: body.data

    implicitHeight: body.implicitHeight + heading.implicitHeight + 34
    color: Qt.rgba(PosTheme.surfaceTint.r, PosTheme.surfaceTint.g, PosTheme.surfaceTint.b, 0.45)
    border.color: PosTheme.border
    radius: 8

    Text {
        id: heading
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        text: section.title
        color: PosTheme.ink
        font.pixelSize: 15
        font.weight: Font.Bold
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }
    ColumnLayout {
        id: body
        anchors { left: parent.left; right: parent.right; top: heading.bottom; margins: 12 }
        spacing: 8
    }
}
