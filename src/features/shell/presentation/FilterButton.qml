import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// A selectable chip of a management page's header, followed by a gap of 8. Tapping it runs
// `action` when there is one and nothing else: the page decides `selected`.
Item {
    id: root

    property string label
    property bool selected: false
    // A function, or null for a chip that does nothing.
    property var action: null

    readonly property int gapAfter: 8

    implicitWidth: chip.implicitWidth + gapAfter
    implicitHeight: chip.implicitHeight

    AbstractButton {
        id: chip
        objectName: root.objectName !== "" ? root.objectName + "-chip" : ""
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: Math.ceil(caption.implicitWidth) + 28
        implicitHeight: PosKit.pillHeight
        focusPolicy: Qt.NoFocus
        checkable: false
        Accessible.role: Accessible.CheckBox
        Accessible.checked: root.selected
        Accessible.name: root.label
        onClicked: {
            if (typeof root.action === "function")
                root.action()
        }

        background: Rectangle {
            radius: 6
            color: root.selected ? PosTheme.primary : "white"
            border.color: root.selected ? PosTheme.primary : PosTheme.border
        }
        contentItem: Text {
            id: caption
            text: root.label
            color: root.selected ? "white" : PosTheme.ink
            font.pixelSize: 14
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
        }
    }
}
