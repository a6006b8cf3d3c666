pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// A labelled drop-down of {value, text} choices. It shows the chosen entry, or the hint when
// none is chosen; `chosen` gives the value of a picked entry.
ComboBox {
    id: dropDown

    property string label
    property string hint
    property var options: []

    signal chosen(var value)

    implicitHeight: PosKit.fieldMinHeight + 6
    model: options
    textRole: "text"
    valueRole: "value"
    focusPolicy: Qt.NoFocus
    Accessible.name: label
    onActivated: index => dropDown.chosen(dropDown.options[index].value)

    background: Rectangle {
        radius: 8
        color: dropDown.enabled ? "white" : PosKit.disabledFill
        border.color: dropDown.pressed ? PosTheme.primary : PosTheme.border
    }
    contentItem: ColumnLayout {
        spacing: 0
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            text: dropDown.label
            color: PosKit.secondaryInk
            font.pixelSize: 11
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        Text {
            objectName: dropDown.objectName + "-text"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            text: dropDown.currentIndex >= 0 ? dropDown.displayText : dropDown.hint
            color: dropDown.currentIndex >= 0 ? PosTheme.ink : PosKit.secondaryInk
            font.pixelSize: 14
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
    }
    delegate: ItemDelegate {
        id: option
        required property var modelData
        required property int index
        objectName: dropDown.objectName + "-option-" + index
        width: dropDown.popup.width
        highlighted: dropDown.highlightedIndex === index
        contentItem: Text {
            text: option.modelData.text
            color: PosTheme.ink
            font.pixelSize: 14
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
        }
    }
}
