import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The side pane: caption, title, the restaurant picture and a band of facts at the bottom.
Rectangle {
    id: panel

    property string caption
    property string title
    property string pictureKey
    default property alias facts: factColumn.data

    color: Qt.tint("white", Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.06))
    radius: 15

    // Square off the corners that meet the divider.
    Rectangle {
        anchors.right: parent.right
        width: parent.radius
        height: parent.height
        color: parent.color
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 22
        spacing: 12

        Text {
            Layout.fillWidth: true
            text: panel.caption
            color: PosTheme.primary
            font.pixelSize: 13
            font.weight: Font.Black
            elide: Text.ElideRight
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
        }
        Text {
            objectName: "pos-auth-visual-title"
            Layout.fillWidth: true
            text: panel.title
            color: PosTheme.ink
            font.pixelSize: 26
            font.weight: Font.Black
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
        }
        PosAuthPicture {
            objectName: panel.pictureKey
            Layout.fillWidth: true
            Layout.fillHeight: true
            source: ":/assets/auth/pos_login_restaurant.png"
            focusY: 0.58
            radius: 14
            Accessible.ignored: true
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: factColumn.implicitHeight + 24
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.78)
            Rectangle {
                width: parent.width
                height: 1
                color: PosTheme.border
            }
            ColumnLayout {
                id: factColumn
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10
            }
        }
    }
}
