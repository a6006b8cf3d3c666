import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The title of a settings pane over its subtitle.
ColumnLayout {
    property string title
    property string subtitle

    spacing: 2
    Text {
        Layout.fillWidth: true
        text: parent.title
        color: PosKit.valueInk
        font.pixelSize: 18
        font.weight: 900
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }
    Text {
        Layout.fillWidth: true
        text: parent.subtitle
        color: PosKit.secondaryInk
        font.pixelSize: 13
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }
}
