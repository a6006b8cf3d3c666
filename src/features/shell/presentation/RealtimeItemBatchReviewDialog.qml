import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The review of a guest's addition, opened by showItemBatchReviewDialog: a progress box while
// the addition loads, the failure view when it could not be read, else the review itself. A tap
// outside never closes it.
PosModalDialog {
    id: dialog

    readonly property RealtimeItemBatchReviewDialogState review: session

    objectName: "item-batch-review-popup"
    screenMargin: 16
    maxWidth: 720
    maxHeight: parent ? parent.height * 0.88 : 0
    closesOnOutsideTap: false

    Binding {
        target: dialog.review
        property: "langCode"
        value: PosI18n.langCode
    }

    contentItem: Item {
        implicitHeight: {
            if (dialog.review.view === "content")
                return content.implicitHeight
            return dialog.review.view === "failure" ? failure.implicitHeight : 260
        }

        Item {
            anchors.fill: parent
            visible: dialog.review.view === "progress"
            BusyIndicator {
                objectName: "item-batch-review-progress"
                anchors.centerIn: parent
                running: parent.visible
            }
        }
        ItemBatchReviewLoadFailure {
            id: failure
            anchors.fill: parent
            visible: dialog.review.view === "failure"
            title: dialog.review.texts.failureTitle
            message: dialog.review.failureText
            closeLabel: dialog.review.texts.later
            reloadLabel: dialog.review.texts.reload
            onCloseRequested: dialog.review.close()
            onReloadRequested: dialog.review.reload()
        }
        PosItemBatchReviewContent {
            id: content
            anchors.fill: parent
            visible: dialog.review.view === "content"
            review: dialog.review.review
            busy: dialog.review.busy
            message: dialog.review.message
            stillPending: dialog.review.stillPending
            onCloseRequested: dialog.review.close()
            onRejectRequested: dialog.review.reject(content)
            onAcceptRequested: dialog.review.accept(content)
        }
    }
}
