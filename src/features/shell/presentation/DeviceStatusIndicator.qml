import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// The end of the top bar: the realtime connection as signal bars and, while the battery can be
// read, its glyph; the tooltip says both in words.
Control {
    id: indicator

    property string langCode
    property bool connected: false
    // From DeviceStatus: the level (undefined while none), charging and availability.
    property var batteryLevel: undefined
    property bool batteryCharging: false
    property bool batteryAvailable: true

    readonly property string tooltipText: ShellLook.deviceStatusTooltip(
        langCode, batteryLevel, batteryCharging, batteryAvailable, connected)

    implicitHeight: 38
    leftPadding: 10
    rightPadding: 10
    hoverEnabled: true
    Accessible.name: tooltipText
    ToolTip.text: tooltipText
    ToolTip.visible: hovered
    ToolTip.delay: 300

    background: Rectangle {
        radius: 10
        color: Qt.rgba(1, 1, 1, 0.14)
        border.color: Qt.rgba(1, 1, 1, 0.3)
    }

    contentItem: Row {
        spacing: 8

        SignalBars {
            anchors.verticalCenter: parent.verticalCenter
            connected: indicator.connected
        }
        BatteryIndicator {
            objectName: "device-status-battery"
            anchors.verticalCenter: parent.verticalCenter
            visible: indicator.batteryAvailable
            level: indicator.batteryLevel
            charging: indicator.batteryCharging
        }
    }
}
