pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// A wrapping row of choice chips, one per {value, text}, after an optional bold label; the
// chip of `value` is chosen. A tap hands the chip's value to `picked`.
Flow {
    id: chips

    property string label
    property var options: []
    property int value: 0
    property string namePrefix

    signal picked(int value)

    spacing: 8

    Text {
        visible: chips.label !== ""
        height: 34
        text: chips.label
        color: PosKit.secondaryInk
        font.pixelSize: 13
        font.weight: Font.Bold
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
    }
    Repeater {
        model: chips.options
        AbstractButton {
            id: chip
            required property var modelData
            readonly property bool chosen: modelData.value === chips.value
            objectName: chips.namePrefix + modelData.value
            implicitWidth: row.implicitWidth + 24
            implicitHeight: 34
            focusPolicy: Qt.NoFocus
            onClicked: chips.picked(modelData.value)
            background: Rectangle {
                radius: 17
                color: chip.chosen ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.14)
                                   : "white"
                border.color: chip.chosen ? PosTheme.primary : PosTheme.border
            }
            contentItem: RowLayout {
                id: row
                spacing: 4
                PosIcon {
                    Layout.leftMargin: 12
                    visible: chip.chosen
                    name: "check"
                    size: 16
                    color: PosTheme.primary
                }
                Text {
                    Layout.leftMargin: chip.chosen ? 0 : 12
                    Layout.rightMargin: 12
                    text: chip.modelData.text
                    color: chip.chosen ? PosTheme.primaryDeep : PosTheme.ink
                    font.pixelSize: 13
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
