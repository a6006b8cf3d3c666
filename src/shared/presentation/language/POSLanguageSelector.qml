import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// The language button of the sign-in, activation and shell screens. It reports the chosen code
// through `selected` and changes nothing itself; dismissing the menu reports nothing.
AbstractButton {
    id: selector

    property string currentCode
    // "onPrimary" on a coloured bar, "surface" on a light background.
    property string variant: "surface"

    signal selected(string code)

    readonly property color faceColor: logic.onPrimary ? "white" : PosTheme.ink

    objectName: "pos-language-selector"
    implicitHeight: PosKit.selectorHeight
    implicitWidth: face.implicitWidth + 24
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    ToolTip.text: logic.tooltip
    ToolTip.visible: tipWait.shown
    Accessible.name: logic.tooltip
    Accessible.description: logic.currentName

    PosTipDelay {
        id: tipWait
        control: selector
        wanted: selector.hovered && !menu.visible
    }

    onClicked: menu.open()

    POSLanguageSelectorState {
        id: logic
        currentCode: selector.currentCode
        variant: selector.variant
    }

    background: Item {
        // A soft shadow below the light variant.
        Repeater {
            model: logic.onPrimary ? 0 : 3
            delegate: Rectangle {
                required property int index
                x: -index * 1.5
                y: 3 + index * 1.5 - index * 1.5 / 2
                width: selector.width + index * 3
                height: selector.height + index * 1.5
                radius: 6 + index * 1.5
                color: PosKit.softShadow
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: logic.onPrimary ? height / 2 : 6
            color: logic.onPrimary ? Qt.rgba(1, 1, 1, selector.down ? 0.24 : 0.14)
                                   : (selector.down ? PosTheme.surfaceTint : "white")
            border.width: 1
            border.color: logic.onPrimary ? "white" : PosTheme.border
        }
    }

    contentItem: Item {
        Row {
            id: face
            anchors.centerIn: parent
            spacing: 6
            PosIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "language"
                size: 18
                color: logic.onPrimary ? "white" : PosTheme.primary
            }
            Text {
                objectName: "pos-language-selector-name"
                anchors.verticalCenter: parent.verticalCenter
                text: logic.currentName
                color: selector.faceColor
                font.pixelSize: 14
                font.weight: 800
                textFormat: Text.PlainText
            }
            PosIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow_drop_down"
                size: 18
                color: selector.faceColor
            }
        }
    }

    Popup {
        id: menu
        objectName: "pos-language-menu"
        y: selector.height + 4
        width: Math.max(220, selector.width)
        height: Math.min(420, entries.contentHeight + topPadding + bottomPadding)
        padding: 4
        margins: 8
        focus: true

        background: Rectangle {
            color: "white"
            radius: 8
            border.color: PosTheme.border
        }

        contentItem: ListView {
            id: entries
            clip: true
            model: logic.options
            currentIndex: logic.currentIndex
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            delegate: ItemDelegate {
                id: entry
                required property var modelData
                required property int index
                readonly property bool current: index === logic.currentIndex

                objectName: "pos-language-option-" + modelData.code
                width: ListView.view.width
                height: PosKit.menuRowHeight
                // Room on both sides: the scroll bar stands at one of them.
                leftPadding: 16
                rightPadding: 16
                focusPolicy: Qt.NoFocus
                background: Rectangle {
                    radius: 6
                    color: entry.current ? PosTheme.shadow
                                         : (entry.down || entry.hovered ? PosTheme.surfaceTint : "transparent")
                }
                contentItem: Row {
                    spacing: 8
                    Text {
                        width: 42
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData.shortLabel
                        color: entry.current ? PosTheme.primary : PosTheme.ink
                        font.pixelSize: 14
                        font.weight: 900
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.PlainText
                    }
                    Text {
                        width: entry.availableWidth - 50
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData.name
                        color: PosTheme.ink
                        font.pixelSize: 15
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        // Beside the code in both directions, whatever the name's script.
                        horizontalAlignment: Text.AlignLeft
                    }
                }
                onClicked: {
                    menu.close()
                    selector.selected(entry.modelData.code)
                }
            }
        }

        onOpened: entries.positionViewAtIndex(logic.currentIndex, ListView.Center)
    }
}
