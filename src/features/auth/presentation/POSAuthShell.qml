pragma ComponentBehavior: Bound
import QtQuick
import Quorvale.Pos

// The frame of the screens before sign-in: the top bar with brand, service status and language,
// and one card with the side pane (two-pane mode only) and the page's main pane.
Item {
    id: shell

    property string langCode
    // The login environment of the session's address, as PosAuthEnvironmentStatus reads it.
    property var environment: ({ loading: true })
    property Component sidePane
    property Component mainPane

    signal languageChosen(string code)

    PosAuthShellLayout {
        id: layout
        screenWidth: shell.Window.width > 0 ? shell.Window.width : shell.width
        screenHeight: shell.Window.height > 0 ? shell.Window.height : shell.height
        availableWidth: shell.width
        availableHeight: shell.height
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.tint(PosTheme.background, Qt.rgba(PosTheme.primary.r, PosTheme.primary.g,
                                                    PosTheme.primary.b, 0.07))
    }

    POSAuthUtilityBar {
        id: bar
        x: (shell.width - width) / 2
        y: layout.margin
        width: layout.contentWidth
        height: layout.topBarHeight
        langCode: shell.langCode
        environment: shell.environment
        showIndicator: layout.serviceIndicatorVisible
        onLanguageChosen: code => shell.languageChosen(code)
    }

    Item {
        id: cardArea
        x: bar.x
        y: bar.y + bar.height + layout.topBarGap
        width: layout.contentWidth
        height: Math.max(0, shell.height - y - layout.margin)

        // A soft shadow under the card.
        Repeater {
            model: 3
            delegate: Rectangle {
                required property int index
                x: card.x - index
                y: card.y + 2 + index
                width: card.width + 2 * index
                height: card.height + index
                radius: card.radius + index
                color: Qt.rgba(0.06, 0.09, 0.16, 0.035)
            }
        }

        Rectangle {
            id: card
            objectName: "pos-auth-card"
            width: parent.width
            height: layout.cardHeight
            y: (parent.height - height) / 2
            radius: 16
            color: "white"
            border.color: PosTheme.border

            Row {
                anchors.fill: parent
                anchors.margins: 1

                Loader {
                    id: side
                    objectName: "pos-auth-side-pane"
                    active: layout.twoPane
                    visible: active
                    width: active ? layout.sidePaneWidth : 0
                    height: parent.height
                    sourceComponent: shell.sidePane
                }
                Rectangle {
                    visible: side.active
                    width: 1
                    height: parent.height
                    color: PosTheme.border
                }
                Loader {
                    objectName: "pos-auth-main-pane"
                    width: parent.width - (side.active ? side.width + 1 : 0)
                    height: parent.height
                    sourceComponent: shell.mainPane
                }
            }
        }
    }
}
