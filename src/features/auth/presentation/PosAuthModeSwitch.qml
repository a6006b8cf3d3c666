pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// Two segments, exactly one selected; choosing the other reports its key. A disabled switch
// refuses changes. Segments are named after the switch: "<objectName>-<key>".
Rectangle {
    id: root

    // [{key, label, icon}]
    property var segments: []
    property string current

    signal chosen(string key)

    implicitHeight: PosAuthStyle.segmentHeight
    radius: 12
    color: "white"
    border.color: PosTheme.border
    opacity: enabled ? 1 : 0.6

    RowLayout {
        anchors.fill: parent
        anchors.margins: 3
        spacing: 3
        Repeater {
            model: root.segments
            delegate: AbstractButton {
                id: segment
                required property var modelData
                readonly property bool selected: modelData.key === root.current

                objectName: root.objectName + "-" + modelData.key
                Layout.fillWidth: true
                Layout.fillHeight: true
                focusPolicy: Qt.NoFocus
                checkable: false
                Accessible.role: Accessible.RadioButton
                Accessible.checked: selected
                Accessible.name: modelData.label
                onClicked: if (root.enabled && !selected) root.chosen(modelData.key)

                background: Rectangle {
                    radius: 9
                    color: segment.selected ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g,
                                                      PosTheme.primary.b, 0.12)
                                            : (segment.down ? PosTheme.surfaceTint : "transparent")
                    border.width: segment.selected ? 1 : 0
                    border.color: PosTheme.primary
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        width: Math.min(implicitWidth, segment.width - 12)
                        PosIcon {
                            id: icon
                            anchors.verticalCenter: parent.verticalCenter
                            name: segment.modelData.icon
                            size: 18
                            color: segment.selected ? PosTheme.primary : PosAuthStyle.mutedInk
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, segment.width - 40)
                            text: segment.modelData.label
                            color: segment.selected ? PosTheme.primary : PosTheme.ink
                            font.pixelSize: 15
                            font.weight: segment.selected ? Font.Bold : Font.Medium
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }
    }
}
