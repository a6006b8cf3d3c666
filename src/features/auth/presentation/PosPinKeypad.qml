pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// Digits, "clear" and "back"; never disabled, also while a sign-in runs.
GridLayout {
    id: keypad

    property bool compact: false

    signal keyPressed(string key)

    columns: 3
    rowSpacing: 8
    columnSpacing: 8
    LayoutMirroring.enabled: false

    Repeater {
        model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "clear", "0", "back"]
        delegate: AbstractButton {
            id: key
            required property string modelData
            readonly property bool digit: modelData !== "clear" && modelData !== "back"

            objectName: "pos-pin-key-" + modelData
            Layout.fillWidth: true
            Layout.preferredHeight: PosAuthStyle.pinKeyHeight(keypad.compact)
            focusPolicy: Qt.NoFocus
            hoverEnabled: true
            ToolTip.text: modelData === "clear" ? PosI18n.t("login.pin_clear") : ""
            ToolTip.visible: tipWait.shown
            Accessible.name: modelData === "clear" ? PosI18n.t("login.pin_clear") : modelData
            onClicked: keypad.keyPressed(modelData)

            PosTipDelay {
                id: tipWait
                control: key
                wanted: key.hovered && key.modelData === "clear"
            }

            background: Rectangle {
                radius: 10
                color: key.down ? PosTheme.surfaceTint : (key.digit ? "white" : PosKit.mutedKeyFace)
                border.color: key.digit ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g,
                                                  PosTheme.primary.b, 0.28)
                                        : PosTheme.border
            }
            contentItem: Item {
                Text {
                    anchors.centerIn: parent
                    visible: key.digit
                    text: key.modelData
                    color: PosTheme.ink
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    textFormat: Text.PlainText
                }
                PosIcon {
                    anchors.centerIn: parent
                    visible: !key.digit
                    // Clearing shows a circled cross: the stacked lines of a clear-all icon read
                    // as a menu on a keypad.
                    name: key.modelData === "back" ? "backspace" : "cancel"
                    size: 22
                    color: PosKit.mutedKeyLabel
                }
            }
        }
    }
}
