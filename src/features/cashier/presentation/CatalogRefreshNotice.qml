import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// A strip under the right panel's header saying that a refresh failed, with a retry button.
Rectangle {
    id: notice

    property string message
    property string noticeKey
    property string retryKey
    property string retryLabel

    signal retry()

    objectName: noticeKey
    implicitHeight: Math.max(40, row.implicitHeight + 8)
    color: PosTheme.surfaceTint

    RowLayout {
        id: row
        anchors { fill: parent; leftMargin: 12; rightMargin: 6 }
        spacing: 8
        PosIcon { name: "sync_problem"; size: 16; color: PosTheme.ink }
        Text {
            Layout.fillWidth: true
            text: notice.message
            color: PosTheme.ink
            font.pixelSize: 12
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
        PosDialogButton {
            objectName: notice.retryKey
            variant: "text"
            iconName: "refresh"
            text: notice.retryLabel
            onClicked: notice.retry()
        }
    }
}
