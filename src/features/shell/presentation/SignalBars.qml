import QtQuick
import Quorvale.Pos

// The realtime connection as four bars of rising height: all green while connected, only the
// first, amber, while reconnecting.
Item {
    id: bars

    property bool connected: false

    implicitWidth: 22
    implicitHeight: 18

    Repeater {
        model: 4
        Rectangle {
            required property int index
            objectName: "signal-bar-" + index
            // Four bars 3.5 wide share the 22 evenly.
            x: index * (bars.width - 3.5) / 3
            y: bars.height - height
            width: 3.5
            height: 5 + 4 * index
            radius: 1
            color: ShellLook.signalBarColor(bars.connected, index)
        }
    }
}
