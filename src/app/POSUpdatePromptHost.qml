import QtQuick
import Quorvale.Pos

// Wraps the session gate for the whole run: offers new versions in the update dialog and answers
// the desktop menu's update request. Its child is shown unchanged.
Item {
    id: host
    objectName: "pos-update-prompt-host"

    default property alias content: holder.data

    POSUpdatePromptHostState {
        objectName: "pos-update-prompt-host-state"
        host: host
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
