import QtQuick
import Quorvale.Pos

// The outlined box of input fields and keyboard displays: a label on the outline, a hint while
// empty, an optional icon at the start and text at the end (a counter), and an error text below.
Item {
    id: box

    property string label
    property string hint
    property bool focused: false
    property bool empty: false
    property string errorText
    property string leadingIcon
    property string trailingText
    property real minimumContentHeight: 24
    default property alias content: holder.data

    readonly property real hPadding: PosTheme.inputHorizontalPadding
    readonly property real vPadding: 12
    readonly property color outlineColor: {
        if (errorText !== "")
            return PosKit.danger
        if (!enabled)
            return PosKit.disabledOutline
        return focused ? PosTheme.primary : PosTheme.border
    }

    implicitHeight: frame.y + frame.height + (error.visible ? error.implicitHeight + 4 : 0)
    implicitWidth: 200

    Rectangle {
        id: frame
        width: parent.width
        height: Math.max(PosKit.fieldMinHeight,
                         Math.max(holder.childrenRect.height, box.minimumContentHeight) + 2 * box.vPadding)
        // Room above for the label that sits on the outline.
        y: box.label !== "" ? Math.ceil(labelText.implicitHeight / 2) : 0
        radius: PosTheme.cornerRadius
        color: box.enabled ? "white" : PosKit.disabledFill
        border.width: box.focused ? 2 : 1
        border.color: box.outlineColor

        PosIcon {
            id: icon
            visible: box.leadingIcon !== ""
            anchors { left: parent.left; leftMargin: box.hPadding; verticalCenter: parent.verticalCenter }
            name: box.leadingIcon
            size: 20
            color: box.focused ? PosTheme.primary : PosKit.secondaryInk
        }
        Text {
            id: trailing
            visible: box.trailingText !== ""
            anchors { right: parent.right; rightMargin: box.hPadding; verticalCenter: parent.verticalCenter }
            text: box.trailingText
            color: PosKit.secondaryInk
            font.pixelSize: 12
            textFormat: Text.PlainText
        }
        Text {
            visible: box.empty && box.hint !== ""
            anchors { left: holder.left; right: holder.right; verticalCenter: parent.verticalCenter }
            text: box.hint
            color: PosKit.disabledLabel
            font.pixelSize: 16
            elide: Text.ElideRight
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
        }
        Item {
            id: holder
            anchors {
                left: icon.visible ? icon.right : parent.left
                right: trailing.visible ? trailing.left : parent.right
                leftMargin: icon.visible ? 10 : box.hPadding
                rightMargin: trailing.visible ? 10 : box.hPadding
                verticalCenter: parent.verticalCenter
            }
            height: Math.max(childrenRect.height, box.minimumContentHeight)
        }
    }

    // The label sits on the outline; below the line its gap takes the box's fill, above it the
    // page shows through.
    Item {
        objectName: "pos-outlined-box-label"
        visible: box.label !== ""
        // At the start of the outline: the right end when the layout runs right to left.
        x: LayoutMirroring.enabled ? box.width - width - (box.hPadding - 4) : box.hPadding - 4
        y: frame.y - height / 2
        width: labelText.width + 8
        height: labelText.implicitHeight
        Rectangle {
            y: parent.height / 2
            width: parent.width
            height: parent.height / 2
            color: frame.color
        }
        Text {
            id: labelText
            anchors.centerIn: parent
            width: Math.min(implicitWidth, box.width - 2 * box.hPadding)
            text: box.label
            color: box.errorText !== "" ? PosKit.danger
                                        : (box.focused ? PosTheme.primary : PosKit.secondaryInk)
            font.pixelSize: 12
            font.weight: 700
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }

    Text {
        id: error
        objectName: "pos-input-error"
        visible: box.errorText !== ""
        anchors { left: parent.left; right: parent.right; top: frame.bottom; topMargin: 4; leftMargin: box.hPadding }
        text: box.errorText
        color: PosKit.danger
        font.pixelSize: 12
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignLeft
    }
}
