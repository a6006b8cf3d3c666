import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// One notice of the benefits dialog: an icon and a text on a tinted box. `tone` picks the
// colours: "amber" (locks and warnings), "green" (a valid outcome), "red" (an error), "info"
// (the skin's tint). Without text it takes no room.
Rectangle {
    id: notice

    property string icon: "info"
    property string text
    property string tone: "amber"

    readonly property color ink: tone === "green" ? "#1B5E20"
                                : tone === "red" ? "#B71C1C"
                                : tone === "info" ? PosTheme.primaryDeep : "#7A4F01"

    visible: text !== ""
    implicitHeight: visible ? row.implicitHeight + 16 : 0
    radius: 8
    color: tone === "green" ? "#E8F5E9" : tone === "red" ? "#FDECEA"
         : tone === "info" ? PosTheme.surfaceTint : "#FFF8E1"
    border.color: tone === "green" ? "#81C784" : tone === "red" ? "#EF9A9A"
                : tone === "info" ? PosTheme.border : "#FFCA28"

    Accessible.role: Accessible.StaticText
    // Follows the text, so a screen reader hears each new outcome.
    Accessible.name: text

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                  leftMargin: 12; rightMargin: 12 }
        spacing: 10
        PosIcon {
            Layout.alignment: Qt.AlignTop
            name: notice.icon
            size: 20
            color: notice.ink
        }
        Text {
            Layout.fillWidth: true
            text: notice.text
            color: notice.ink
            font.pixelSize: 14
            font.weight: 600
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
    }
}
