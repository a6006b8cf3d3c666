import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// One key of an on-screen keyboard: function keys muted, character keys dark on white. A key
// never takes focus, so the dialog keeps receiving hardware keys.
AbstractButton {
    id: key

    // {label, flex, functionKey, text, icon}, and optionally tooltip.
    property var spec: ({})
    property string keyPrefix: "pos-virtual-key-"

    readonly property bool functionKey: spec.functionKey === true

    objectName: keyPrefix + spec.label
    focusPolicy: Qt.NoFocus
    autoRepeat: spec.label === "back"
    hoverEnabled: true
    ToolTip.text: spec.tooltip || ""
    ToolTip.visible: tipWait.shown
    Accessible.name: spec.tooltip || (spec.text !== "" ? spec.text : spec.label)

    PosTipDelay {
        id: tipWait
        control: key
        wanted: key.hovered && (key.spec.tooltip || "") !== ""
    }

    background: Rectangle {
        radius: 6
        color: key.functionKey ? (key.down ? Qt.darker(PosKit.mutedKeyFace, 1.08) : PosKit.mutedKeyFace)
                               : (key.down ? PosTheme.surfaceTint : "white")
        border.width: 1
        border.color: key.functionKey ? PosTheme.border
                                      : Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.22)
    }
    contentItem: Item {
        PosIcon {
            anchors.centerIn: parent
            visible: key.spec.icon !== ""
            name: key.spec.icon
            size: 22
            color: key.functionKey ? PosKit.mutedKeyLabel : PosKit.valueInk
        }
        Text {
            anchors.fill: parent
            visible: key.spec.icon === ""
            text: key.spec.text
            color: key.functionKey ? PosKit.mutedKeyLabel : PosKit.valueInk
            font.pixelSize: 18
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
        }
    }
}
