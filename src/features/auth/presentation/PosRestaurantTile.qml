import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// One restaurant to choose: after a multi-restaurant sign-in (store icon, terminal and currency,
// a check when selected) or in the activation's store list (`radio`: a radio mark, currency).
AbstractButton {
    id: tile

    // A posRestaurantTile() map.
    required property var restaurant
    property bool radio: false
    readonly property bool selected: restaurant.selected === true

    implicitHeight: 64
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.RadioButton
    Accessible.checked: selected
    Accessible.name: restaurant.name

    background: Rectangle {
        radius: 12
        color: tile.selected ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.08)
                             : (tile.down ? PosTheme.surfaceTint : "white")
        border.width: tile.selected ? 2 : 1
        border.color: tile.selected ? PosTheme.primary : PosTheme.border
        Behavior on color { ColorAnimation { duration: PosAuthStyle.tileAnimationMs } }
        Behavior on border.color { ColorAnimation { duration: PosAuthStyle.tileAnimationMs } }
    }
    contentItem: RowLayout {
        spacing: 12
        Item {
            Layout.leftMargin: 6
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            Rectangle {
                visible: tile.radio
                anchors.centerIn: parent
                width: 20
                height: 20
                radius: 10
                border.width: 2
                border.color: tile.selected ? PosTheme.primary : PosAuthStyle.mutedInk
                Rectangle {
                    anchors.centerIn: parent
                    visible: tile.selected
                    width: 10
                    height: 10
                    radius: 5
                    color: PosTheme.primary
                }
            }
            PosIcon {
                visible: !tile.radio
                anchors.fill: parent
                name: "storefront"
                size: 24
                color: tile.selected ? PosTheme.primary : PosAuthStyle.mutedInk
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: tile.restaurant.name
                color: PosTheme.ink
                font.pixelSize: 16
                font.weight: Font.Bold
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
            }
            Text {
                Layout.fillWidth: true
                text: tile.radio ? tile.restaurant.currency : tile.restaurant.detail
                color: PosAuthStyle.mutedInk
                font.pixelSize: 13
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
            }
        }
        PosIcon {
            Layout.rightMargin: 6
            visible: !tile.radio && tile.selected
            name: "check_circle"
            size: 22
            color: PosTheme.primary
        }
    }
}
