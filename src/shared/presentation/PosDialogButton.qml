import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// A button of the dialog kit: "filled" in the accent colour with white text, "text" (no frame,
// accent text) or "outlined" (skin border, ink text); an optional icon before the label.
Button {
    id: button

    property string variant: "filled"
    property color accent: PosTheme.primary
    // The text and icon of an outlined button (red for a destructive one).
    property color outlinedInk: PosTheme.ink
    property string iconName
    property real iconSize: 18
    // A small progress ring stands in place of the icon while the button's action runs.
    property bool busy: false
    // Where the button may be narrower than its label (half of a narrow card), the label takes
    // a second line, or a third for the longest translations, rather than being cut, and the
    // button grows to hold it.
    property bool wrapsLabel: false

    readonly property color foreground: {
        if (!enabled)
            return PosKit.disabledLabel
        if (variant === "filled")
            return "white"
        return variant === "text" ? accent : outlinedInk
    }

    implicitHeight: Math.max(PosKit.actionButtonHeight,
                             wrapsLabel ? implicitContentHeight + 12 : 0)
    implicitWidth: Math.max(PosTheme.buttonMinimumWidth, implicitContentWidth + leftPadding + rightPadding)
    // A label that may wrap keeps more of a narrow button's width for itself.
    leftPadding: wrapsLabel ? 8 : 16
    rightPadding: wrapsLabel ? 8 : 16
    topPadding: 0
    bottomPadding: 0
    // The whole height is the face: no style insets around it.
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    focusPolicy: Qt.NoFocus
    font.family: PosTheme.buttonFont.family
    font.pixelSize: 14
    font.weight: 800
    font.capitalization: Font.MixedCase

    contentItem: Item {
        id: face
        readonly property real iconPart: button.iconName !== "" || button.busy ? button.iconSize + 8 : 0
        // The label on one line; a wrapping label's own implicit width follows its wrapping.
        readonly property real labelWidth: button.wrapsLabel ? Math.ceil(oneLine.implicitWidth)
                                                             : caption.implicitWidth
        implicitWidth: iconPart + labelWidth
        implicitHeight: Math.max(button.iconSize, caption.implicitHeight)
        Text {
            id: oneLine
            visible: false
            text: button.wrapsLabel ? button.text : ""
            font: button.font
            textFormat: Text.PlainText
        }
        Row {
            anchors.centerIn: parent
            spacing: 8
            PosIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.iconName !== "" && !button.busy
                name: button.iconName
                size: button.iconSize
                color: button.foreground
            }
            // Made only while busy: most buttons never are.
            Loader {
                anchors.verticalCenter: parent.verticalCenter
                active: button.busy
                visible: active
                sourceComponent: BusyIndicator {
                    implicitWidth: button.iconSize
                    implicitHeight: button.iconSize
                    padding: 0
                    running: true
                }
            }
            Text {
                id: caption
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(face.labelWidth, face.width - face.iconPart)
                text: button.text
                font: button.font
                color: button.foreground
                wrapMode: button.wrapsLabel ? Text.WordWrap : Text.NoWrap
                maximumLineCount: button.wrapsLabel ? 3 : 1
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
    }

    background: Rectangle {
        radius: PosTheme.cornerRadius
        color: {
            if (button.variant === "filled")
                return button.enabled ? (button.down ? Qt.darker(button.accent, 1.12) : button.accent)
                                      : PosKit.disabledFill
            return button.down ? Qt.rgba(button.accent.r, button.accent.g, button.accent.b, 0.12)
                               : (button.variant === "outlined" ? "white" : "transparent")
        }
        border.width: button.variant === "outlined" ? 1 : 0
        border.color: PosTheme.border
    }
}
