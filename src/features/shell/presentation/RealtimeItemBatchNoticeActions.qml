import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The buttons of a guest's addition on its notice card: put it aside, or review it. Both are off
// while an action of the order runs.
RowLayout {
    id: row

    required property RealtimeNoticeCardState notice

    spacing: 8

    Item { Layout.fillWidth: true }
    PosDialogButton {
        wrapsLabel: true
        // Short: the button beside it gives way first.
        Layout.minimumWidth: implicitWidth
        objectName: "realtime-notice-later"
        variant: "text"
        enabled: !row.notice.processing
        text: row.notice.texts.later
        onClicked: row.notice.later()
    }
    PosDialogButton {
        wrapsLabel: true
        objectName: "realtime-notice-review-addition"
        Layout.fillWidth: true
        Layout.maximumWidth: implicitWidth
        Layout.minimumWidth: 0
        iconName: "fact_check"
        busy: row.notice.processing
        enabled: !row.notice.processing
        text: row.notice.texts.reviewAddition
        onClicked: row.notice.showItemBatchReview()
    }
}
