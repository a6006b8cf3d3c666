import QtQuick
import QtQuick.Shapes
import Quorvale.Pos

// A panel of the cashier screen and the checkout dialogs: a white surface with a skin border
// and rounded corners; its contents fill it and are cut to the rounding.
Item {
    id: panel

    // The column of the panel's contents.
    default property Item child
    // What lies around the panel: the contents' square corners are painted over with it.
    property color outerColor: PosTheme.background

    readonly property int cornerRadius: 8

    onChildChanged: {
        if (!child)
            return
        child.parent = body
        child.anchors.fill = body
    }

    Rectangle {
        anchors.fill: parent
        color: "white"
        radius: panel.cornerRadius
    }

    Item {
        id: body
        objectName: "cashier-panel-body"
        anchors.fill: parent
        clip: true
    }

    // Qt Quick clips to rectangles only: each corner outside the rounding is covered with what
    // lies around the panel.
    Repeater {
        model: 4
        delegate: Shape {
            id: corner
            required property int index
            readonly property real r: panel.cornerRadius
            readonly property bool atRight: index === 1 || index === 2
            readonly property bool atBottom: index >= 2
            x: atRight ? panel.width - r : 0
            y: atBottom ? panel.height - r : 0
            width: r
            height: r
            // Drawn for the top-left corner and turned into place.
            transform: Rotation {
                origin.x: corner.r / 2
                origin.y: corner.r / 2
                angle: corner.index * 90
            }
            ShapePath {
                fillColor: panel.outerColor
                strokeColor: "transparent"
                startX: 0; startY: 0
                PathLine { x: corner.r; y: 0 }
                PathArc {
                    x: 0; y: corner.r
                    radiusX: corner.r; radiusY: corner.r
                    direction: PathArc.Counterclockwise
                }
                PathLine { x: 0; y: 0 }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: PosTheme.border
        radius: panel.cornerRadius
    }
}
