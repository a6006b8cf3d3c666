pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// The module switch of the compact bar: the shown module with a drop-down arrow, and a menu of
// the visible modules.
AbstractButton {
    id: button
    objectName: "pos-shell-module-menu"

    required property PosShellState shell
    // Beside the full bar's tabs, which name the shown module already, the button shows only its
    // icon and arrow.
    property bool labelShown: true
    readonly property real iconOnlyWidth: 20 + face.spacing + 20 + 20
    readonly property real labelledWidth: iconOnlyWidth + face.spacing + name.width

    implicitHeight: 40
    implicitWidth: face.implicitWidth + 20
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.name: shell.moduleLabel(shell.shownModule, shell.langCode)
    ToolTip.text: shell.moduleLabel(shell.shownModule, shell.langCode)
    ToolTip.visible: tipWait.shown

    PosTipDelay {
        id: tipWait
        control: button
        wanted: button.hovered && !menu.visible
    }

    onClicked: menu.open()

    background: Rectangle {
        radius: 10
        color: Qt.rgba(1, 1, 1, button.down ? 0.24 : 0.14)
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
                name: button.shell.moduleIcon(button.shell.shownModule)
                size: 20
                color: "white"
            }
            Text {
                id: name
                anchors.verticalCenter: parent.verticalCenter
                visible: button.labelShown
                width: Math.min(implicitWidth, 122)
                text: button.shell.moduleLabel(button.shell.shownModule, button.shell.langCode)
                color: "white"
                font.pixelSize: 14
                font.weight: Font.Bold
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            PosIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow_drop_down"
                size: 20
                color: "white"
            }
        }
    }

    Menu {
        id: menu
        objectName: "pos-shell-module-menu-popup"
        y: button.height + 4

        Repeater {
            model: button.shell.visibleModules
            delegate: MenuItem {
                id: entry
                required property int modelData
                readonly property bool current: modelData === button.shell.shownModule
                objectName: "pos-shell-module-entry-" + modelData
                implicitHeight: 48
                onTriggered: button.shell.selectModule(modelData)
                background: Rectangle {
                    color: entry.current ? PosTheme.surfaceTint
                                         : (entry.highlighted ? PosTheme.background : "transparent")
                }
                contentItem: Row {
                    spacing: 12
                    leftPadding: 4
                    PosIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: button.shell.moduleIcon(entry.modelData)
                        size: 20
                        color: entry.current ? PosTheme.primary : PosTheme.ink
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: button.shell.moduleLabel(entry.modelData, button.shell.langCode)
                        color: PosTheme.ink
                        font.pixelSize: 15
                        font.weight: entry.current ? 800 : 600
                        textFormat: Text.PlainText
                    }
                    NavigationCountBadge {
                        anchors.verticalCenter: parent.verticalCenter
                        inverted: true
                        visible: entry.modelData === PosShellState.ManualTransferModule
                                 && button.shell.pendingReviewCount > 0
                        count: button.shell.pendingReviewCount
                    }
                }
            }
        }
    }
}
