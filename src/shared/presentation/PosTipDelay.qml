import QtQuick

// How long the pointer rests on a control before its tip shows. The control binds its
// `ToolTip.visible` to `shown` and gives the tip no delay of its own: the tip's own timer runs on
// once its control has left the window (a list that replaced its rows keeps the old ones a moment
// before deleting them) and then opens a tip with no window to open in.
Timer {
    id: wait

    // The control the tip belongs to.
    required property Item control
    // The control wants its tip now (hovered, and whatever else it asks).
    property bool wanted: false
    // The pointer rested long enough on a control that is still in a window.
    readonly property bool shown: rested && wanted && control.Window.window !== null
    property bool rested: false

    interval: 500
    running: wanted && !rested
    onTriggered: rested = true
    onWantedChanged: if (!wanted) rested = false
}
