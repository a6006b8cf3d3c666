import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quorvale.Pos

// The full-width primary button of the sign-in and activation panels; a progress ring takes the
// icon's place while the session works.
Button {
    id: button

    property string iconName
    property bool busy: false

    implicitHeight: PosAuthStyle.submitHeight
    // The whole height is the button: no inset of the style around it.
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    enabled: !busy
    focusPolicy: Qt.NoFocus
    Accessible.name: text

    background: Rectangle {
        radius: 12
        color: button.enabled ? (button.down ? PosTheme.primaryDeep : PosTheme.primary)
                              : Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.55)
    }
    contentItem: Item {
        implicitHeight: face.implicitHeight
        Row {
            id: face
            anchors.centerIn: parent
            spacing: 10
            Item {
                width: PosAuthStyle.progressRing
                height: PosAuthStyle.progressRing
                anchors.verticalCenter: parent.verticalCenter
                visible: button.busy || button.iconName !== ""
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 26
                    height: 26
                    visible: button.busy
                    running: visible
                    Material.accent: "white"
                }
                PosIcon {
                    anchors.fill: parent
                    visible: !button.busy
                    name: button.iconName
                    size: PosAuthStyle.progressRing
                    color: "white"
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                color: "white"
                font.pixelSize: 16
                font.weight: Font.Bold
                elide: Text.ElideRight
                width: Math.min(implicitWidth, button.availableWidth - 40)
                textFormat: Text.PlainText
            }
        }
    }
}
