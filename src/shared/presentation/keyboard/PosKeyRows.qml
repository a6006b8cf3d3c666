import QtQuick
import Quorvale.Pos

// Rows of keys, each key as wide as its share (flex) of the row, 3 on each side of a key and 6
// below each row. Always left to right, also in right-to-left languages.
Column {
    id: keys

    // Rows of {label, flex, functionKey, text, icon}.
    property var rows: []
    property real keyHeight: 46
    property string keyPrefix: "pos-virtual-key-"

    signal pressed(string label)

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Repeater {
        model: keys.rows
        delegate: Row {
            id: keyRow
            required property var modelData
            readonly property real flexTotal: modelData.reduce((sum, spec) => sum + spec.flex, 0)
            width: keys.width
            height: keys.keyHeight + PosKit.keyRowGap

            Repeater {
                model: keyRow.modelData
                delegate: Item {
                    id: slot
                    required property var modelData
                    width: keyRow.width * modelData.flex / keyRow.flexTotal
                    height: keys.keyHeight
                    VirtualKeyButton {
                        anchors { fill: parent; leftMargin: PosKit.keySideGap; rightMargin: PosKit.keySideGap }
                        spec: slot.modelData
                        keyPrefix: keys.keyPrefix
                        onClicked: keys.pressed(slot.modelData.label)
                    }
                }
            }
        }
    }
}
