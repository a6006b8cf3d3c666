pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// The shift badge of the top bar: loading, a shift open (a tap opens the shift menu) or none (a
// tap opens the open-shift dialog). Present only while a staff member is signed in.
AbstractButton {
    id: badge
    objectName: "pos-shell-shift-badge"

    // The bar's select-module action runs through the badge state.
    ShiftBadgeState {
        id: view
        view: badge
    }

    visible: view.shown
    enabled: view.enabled
    implicitHeight: 36
    implicitWidth: face.implicitWidth + 24
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.name: view.tooltip
    ToolTip.text: view.tooltip
    ToolTip.visible: hovered && !menu.visible
    ToolTip.delay: 300
    onClicked: {
        if (view.tap())
            menu.open()
    }

    background: Rectangle {
        objectName: "pos-shell-shift-pill"
        radius: height / 2
        color: view.fill
        border.color: Qt.rgba(1, 1, 1, 0.4)
        border.width: view.arrow ? 1 : 0
    }
    contentItem: Item {
        implicitWidth: face.implicitWidth
        implicitHeight: face.implicitHeight
        Row {
            id: face
            anchors.centerIn: parent
            spacing: 6
            PosIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: view.icon
                size: 18
                color: view.ink
            }
            Text {
                objectName: "pos-shell-shift-text"
                anchors.verticalCenter: parent.verticalCenter
                text: view.text
                color: view.ink
                font.pixelSize: 14
                font.weight: Font.Bold
                textFormat: Text.PlainText
            }
            PosIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: view.arrow
                name: "arrow_drop_down"
                size: 18
                color: view.ink
            }
        }
    }

    Menu {
        id: menu
        objectName: "pos-shell-shift-menu"
        y: badge.height + 4

        Repeater {
            model: view.menu
            delegate: MenuItem {
                id: entry
                required property var modelData
                objectName: "pos-shell-shift-entry-" + modelData.action
                enabled: modelData.enabled
                implicitHeight: 48
                onTriggered: view.choose(modelData.action)
                contentItem: Row {
                    spacing: 12
                    leftPadding: 4
                    // Greyed out where the role may not use it, as on the staff page.
                    opacity: entry.enabled ? 1 : 0.4
                    PosIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: entry.modelData.icon
                        size: 20
                        color: PosTheme.primary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData.label
                        color: PosTheme.ink
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
}
