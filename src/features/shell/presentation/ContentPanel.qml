import QtQuick
import QtQuick.Shapes
import Quorvale.Pos

// A panel of a management page: a white box with rounded corners and a tinted title bar, the
// optional trailing control at the end of that bar, and the content filling the rest. The
// content is cut to the rounded corners.
Item {
    id: panel

    property string title
    // The panel's content; it takes the whole area under the title bar.
    default property Item child
    // A control at the end of the title bar (a busy spinner, a count), or none.
    property Item trailing: null
    // What lies around the panel: the content's square corners are painted over with it.
    property color outerColor: PosTheme.background

    readonly property int titleBarHeight: 44
    readonly property int cornerRadius: 8

    onChildChanged: {
        if (!child)
            return
        child.parent = body
        child.anchors.fill = body
    }
    onTrailingChanged: {
        if (!trailing)
            return
        trailing.parent = trailingSlot
        trailing.anchors.verticalCenter = trailingSlot.verticalCenter
        trailing.anchors.right = trailingSlot.right
    }

    Rectangle {
        anchors.fill: parent
        color: "white"
        radius: panel.cornerRadius
    }

    Rectangle {
        id: titleBar
        objectName: "content-panel-title-bar"
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: panel.titleBarHeight
        color: PosTheme.surfaceTint
        radius: panel.cornerRadius

        // Square lower corners: only the panel's upper corners are round.
        Rectangle {
            anchors { bottom: parent.bottom; left: parent.left; right: parent.right }
            height: panel.cornerRadius
            color: parent.color
        }

        Text {
            objectName: "content-panel-title"
            anchors {
                left: parent.left
                right: trailingSlot.left
                leftMargin: 14
                rightMargin: 8
                verticalCenter: parent.verticalCenter
            }
            text: panel.title
            color: PosTheme.ink
            font.pixelSize: 15
            font.weight: Font.Bold
            maximumLineCount: 1
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }

        Item {
            id: trailingSlot
            objectName: "content-panel-trailing"
            anchors {
                right: parent.right
                rightMargin: panel.trailing ? 12 : 0
                top: parent.top
                bottom: parent.bottom
            }
            width: panel.trailing ? panel.trailing.width : 0
        }
    }

    Item {
        id: body
        objectName: "content-panel-body"
        anchors {
            top: titleBar.bottom
            left: parent.left
            right: parent.right
            bottom: parent.bottom
        }
        clip: true
    }

    // Qt Quick clips to rectangles only: the corners outside the rounding are covered with
    // what lies around the panel.
    Shape {
        anchors.fill: body
        readonly property real r: panel.cornerRadius
        ShapePath {
            fillColor: panel.outerColor
            strokeColor: "transparent"
            startX: 0; startY: body.height
            PathLine { x: 0; y: body.height - panel.cornerRadius }
            PathArc {
                x: panel.cornerRadius; y: body.height
                radiusX: panel.cornerRadius; radiusY: panel.cornerRadius
                direction: PathArc.Counterclockwise
            }
            PathLine { x: 0; y: body.height }
        }
        ShapePath {
            fillColor: panel.outerColor
            strokeColor: "transparent"
            startX: body.width; startY: body.height
            PathLine { x: body.width - panel.cornerRadius; y: body.height }
            PathArc {
                x: body.width; y: body.height - panel.cornerRadius
                radiusX: panel.cornerRadius; radiusY: panel.cornerRadius
                direction: PathArc.Counterclockwise
            }
            PathLine { x: body.width; y: body.height }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: PosTheme.border
        radius: panel.cornerRadius
    }
}
