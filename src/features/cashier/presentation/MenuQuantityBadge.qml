import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// How many of a dish the ticket holds: plain for the loaded order's, emphasized for the new.
Rectangle {
    id: badge

    property string text
    property bool emphasized

    implicitWidth: Math.min(116, caption.implicitWidth + 14)
    implicitHeight: Math.max(22, caption.implicitHeight + 6)
    radius: 11
    color: emphasized ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.14)
                      : "#F1F3F5"
    border.width: 1
    border.color: emphasized ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.4)
                             : "#DEE2E6"
    Behavior on color { ColorAnimation { duration: 180 } }
    ToolTip.text: text
    ToolTip.visible: hover.hovered
    ToolTip.delay: 500
    HoverHandler { id: hover }

    Text {
        id: caption
        objectName: "menu-quantity-badge-text"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, 116 - 14)
        text: badge.text
        color: badge.emphasized ? PosTheme.primaryDeep : "#495057"
        font.pixelSize: 11
        font.weight: 800
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
}
