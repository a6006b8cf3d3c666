import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The message at the foot of the window that showPosSnackBar opens: a dark bar over the screen
// that takes no focus and blocks nothing around it. It never stands over an open dialog: it goes
// beside it, or waits out of sight until the dialog closes. It closes when its message ends
// (showPosSnackBar sees to it); the message decides when.
Popup {
    id: bar

    required property PosSnackBarMessage message

    // A notice may carry its own colour (green, amber, red); the dark bar otherwise.
    readonly property color fill: message.fill.a > 0 ? message.fill : "#1F2933"
    readonly property color ink: "white"
    readonly property color actionInk: PosTheme.surfaceTint

    // At the foot of the window, beside or above what the screen keeps clear there (the
    // ticket's submit bar).
    PosSnackBarPlacement {
        id: placement
        area: bar.parent
        barHeight: bar.height
    }

    // Opened (showPosSnackBar calls this first) unless the placement finds no room; then out
    // of sight, its time-out held, until there is room again.
    function follow() {
        if (!message.open)
            return
        message.setWaiting(placement.waits)
        if (placement.waits)
            close()
        else
            open()
    }
    readonly property bool waiting: placement.waits
    onWaitingChanged: follow()

    x: Math.round(placement.x)
    y: Math.round(placement.y)
    width: placement.width
    // Above the dim of an open modal dialog, so that it stays within reach beside the dialog.
    z: 1000
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 0

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 }
    }

    background: Rectangle {
        color: bar.fill
        radius: 6
    }

    contentItem: RowLayout {
        spacing: 4

        Text {
            objectName: "pos-snack-bar-text"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: bar.message.hasAction ? 4 : 16
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            text: bar.message.text
            color: bar.ink
            font.pixelSize: 14
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }

        AbstractButton {
            id: actionButton
            objectName: "pos-snack-bar-action"
            visible: bar.message.hasAction
            Layout.preferredHeight: PosKit.iconButtonSize
            Layout.maximumWidth: bar.width / 2
            implicitWidth: actionLabel.implicitWidth + 24
            focusPolicy: Qt.NoFocus
            Accessible.name: bar.message.actionLabel
            onClicked: bar.message.triggerAction()

            background: Rectangle {
                radius: 4
                color: Qt.rgba(1, 1, 1, actionButton.down ? 0.16 : 0)
            }
            contentItem: Text {
                id: actionLabel
                objectName: "pos-snack-bar-action-label"
                text: bar.message.actionLabel
                color: bar.actionInk
                font.pixelSize: 14
                font.weight: Font.Bold
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                textFormat: Text.PlainText
            }
        }

        // A message that stays needs a way out that is not its action.
        AbstractButton {
            id: dismissButton
            objectName: "pos-snack-bar-dismiss"
            visible: bar.message.hasAction
            Layout.preferredWidth: PosKit.iconButtonSize
            Layout.preferredHeight: PosKit.iconButtonSize
            Layout.rightMargin: 6
            focusPolicy: Qt.NoFocus
            Accessible.name: PosI18n.t("common.close")
            onClicked: bar.message.dismiss()

            background: Rectangle {
                radius: width / 2
                color: Qt.rgba(1, 1, 1, dismissButton.down ? 0.16 : 0)
            }
            contentItem: Item {
                PosIcon {
                    anchors.centerIn: parent
                    name: "close"
                    size: 18
                    color: bar.ink
                }
            }
        }
    }
}
