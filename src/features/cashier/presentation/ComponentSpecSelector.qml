pragma ComponentBehavior: Bound
import QtQuick
import Quorvale.Pos

// The chosen component's own option groups, under its tile.
Rectangle {
    id: band

    // [{id, heading, options: [...]}]
    required property var groups
    property string keyPrefix

    signal optionTapped(var groupId, var optionId)
    signal optionStepped(var groupId, var optionId, int delta)

    implicitHeight: column.implicitHeight + 16
    color: Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.05)

    Rectangle {
        width: parent.width
        height: 1
        color: PosTheme.border
    }

    Column {
        id: column
        x: 8
        y: 8
        width: band.width - 16

        Repeater {
            model: band.groups

            Column {
                id: group
                required property var modelData
                width: column.width
                bottomPadding: 8
                spacing: 5

                Text {
                    width: parent.width
                    text: group.modelData.heading
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    font.bold: true
                    color: PosTheme.ink
                }
                Flow {
                    width: parent.width
                    spacing: 6

                    Repeater {
                        model: group.modelData.options

                        ComponentSpecOption {
                            required property var modelData
                            objectName: band.keyPrefix + group.modelData.id + "-" + modelData.id
                            option: modelData
                            onTapped: band.optionTapped(group.modelData.id, modelData.id)
                            onStepped: delta => band.optionStepped(group.modelData.id,
                                                                   modelData.id, delta)
                        }
                    }
                }
            }
        }
    }
}
