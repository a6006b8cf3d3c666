import QtQuick
import Quorvale.Pos

// A choice among modes (payment method, split kind). Without an action it is grey and ignores
// taps, but for `disabledAction` (telling why it is grey); a selected pill keeps its selected
// look either way.
Rectangle {
    id: pill

    property string label
    property string icon
    property bool selected: false
    // Run on a tap; null makes the pill disabled.
    property var action: null
    // Run on a tap of the disabled pill; null: such a tap does nothing.
    property var disabledAction: null

    readonly property bool actionable: typeof action === "function"

    signal clicked()

    implicitHeight: PosKit.pillHeight
    implicitWidth: face.implicitWidth + 28
    radius: 6
    color: selected ? PosTheme.primary
                    : (actionable ? (tap.pressed ? PosTheme.surfaceTint : "white") : PosKit.disabledFill)
    border.color: selected ? PosTheme.primary : (actionable ? PosTheme.border : PosKit.disabledOutline)

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected

    Row {
        id: face
        anchors.centerIn: parent
        spacing: 6
        PosIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: pill.icon !== ""
            name: pill.icon
            size: 17
            color: pill.selected ? "white" : (pill.actionable ? PosTheme.primaryDeep : PosKit.disabledIcon)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.label
            color: pill.selected ? "white" : (pill.actionable ? PosTheme.ink : PosKit.disabledLabel)
            font.pixelSize: 14
            font.weight: 800
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        enabled: pill.actionable || typeof pill.disabledAction === "function"
        onClicked: {
            if (!pill.actionable) {
                pill.disabledAction()
                return
            }
            pill.clicked()
            pill.action()
        }
    }
}
