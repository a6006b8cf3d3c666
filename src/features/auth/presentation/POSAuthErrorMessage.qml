import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// A page's general error; read out by accessibility services when it appears.
Rectangle {
    id: box

    property string text
    // Tighter on a short pane, where it shares the bottom with the submit button.
    property bool compact: false

    implicitHeight: row.implicitHeight + 2 * row.anchors.margins
    radius: 10
    color: PosAuthStyle.errorFill
    border.color: PosAuthStyle.errorBorder
    Accessible.role: Accessible.AlertMessage
    Accessible.name: box.text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: box.compact ? 8 : 12
        spacing: 10
        PosIcon {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            name: "error"
            size: 20
            color: PosAuthStyle.unreachable
        }
        Text {
            objectName: "pos-auth-error-text"
            Layout.fillWidth: true
            text: box.text
            color: PosAuthStyle.unreachable
            font.pixelSize: box.compact ? 13 : 14
            font.weight: Font.Bold
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
        }
    }
}
