import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// An addition under review, as given: the header, its facts, its lines, the totals, the
// message of the decision and the buttons. It keeps no state; the decisions are the caller's.
ColumnLayout {
    id: content
    objectName: "item-batch-review-dialog"

    // As itemBatchReviewView gives a review.
    property var review: ({})
    property bool busy: false
    property string message
    property bool stillPending: true

    signal closeRequested()
    signal rejectRequested()
    signal acceptRequested()

    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 16
        Layout.leftMargin: 20
        Layout.rightMargin: 12
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 44
            implicitHeight: 44
            radius: 12
            color: PosTheme.surfaceTint
            PosIcon {
                anchors.centerIn: parent
                name: "fact_check"
                size: 24
                color: PosTheme.primaryDeep
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: content.review.title ?? ""
                color: PosKit.valueInk
                font.pixelSize: 19
                font.weight: 900
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Text {
                Layout.fillWidth: true
                text: content.review.subtitle ?? ""
                color: PosKit.secondaryInk
                font.pixelSize: 13
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
        PosIconButton {
            objectName: "item-batch-review-close"
            Layout.alignment: Qt.AlignTop
            iconName: "close"
            tooltip: content.review.later ?? ""
            enabled: !content.busy
            onClicked: content.closeRequested()
        }
    }

    Flow {
        objectName: "item-batch-review-chips"
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        spacing: 8
        Repeater {
            model: content.review.chips ?? []
            delegate: ReviewMetaChip {
                required property var modelData
                icon: modelData.icon
                text: modelData.text
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: PosKit.outline
    }

    Flickable {
        objectName: "item-batch-review-lines"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Layout.preferredHeight: contentHeight
        Layout.minimumHeight: Math.min(contentHeight, 96)
        contentHeight: lines.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: lines
            width: parent.width
            spacing: 8
            Repeater {
                model: content.review.lines ?? []
                delegate: BatchReviewLineCard {
                    required property var modelData
                    objectName: modelData.key
                    Layout.fillWidth: true
                    line: modelData
                }
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        implicitHeight: totals.implicitHeight + 24
        radius: 12
        color: PosTheme.surfaceTint
        ColumnLayout {
            id: totals
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 14 }
            spacing: 6
            ReviewTotalRow {
                objectName: "item-batch-review-addition-total"
                Layout.fillWidth: true
                label: content.review.additionTotalLabel ?? ""
                amount: content.review.additionTotal ?? ""
            }
            ReviewTotalRow {
                objectName: "item-batch-review-order-total"
                Layout.fillWidth: true
                label: content.review.orderTotalLabel ?? ""
                amount: content.review.orderTotal ?? ""
                emphasised: true
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        visible: content.message !== ""
        implicitHeight: messageText.implicitHeight + 20
        radius: 10
        color: ShellPalette.errorFill
        border.color: ShellPalette.errorRim
        RowLayout {
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
            spacing: 8
            PosIcon {
                Layout.alignment: Qt.AlignTop
                name: "error"
                size: 18
                color: PosKit.danger
            }
            Text {
                id: messageText
                objectName: "item-batch-review-message-text"
                Layout.fillWidth: true
                text: content.message
                color: PosKit.danger
                font.pixelSize: 13
                font.weight: 700
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 20
        Layout.rightMargin: 20
        Layout.bottomMargin: 16
        spacing: 10
        Item { Layout.fillWidth: true }
        PosDialogButton {
            objectName: "item-batch-review-later"
            variant: "text"
            enabled: !content.busy
            text: content.review.later ?? ""
            onClicked: content.closeRequested()
        }
        PosDialogButton {
            objectName: "item-batch-review-reject"
            Layout.minimumWidth: 0
            variant: "outlined"
            outlinedInk: PosKit.danger
            accent: PosKit.danger
            enabled: !content.busy && content.stillPending
            text: content.review.reject ?? ""
            onClicked: content.rejectRequested()
        }
        PosDialogButton {
            objectName: "item-batch-review-accept"
            Layout.minimumWidth: 0
            iconName: "send"
            busy: content.busy
            enabled: !content.busy && content.stillPending
            text: content.review.accept ?? ""
            onClicked: content.acceptRequested()
        }
    }
}
