import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The review of one transfer request, opened by showManualTransferReviewDialog. A tap outside
// never closes it, nor does its close button while a decision runs.
PosModalDialog {
    id: dialog

    readonly property ManualTransferReviewDialogState review: session

    objectName: "manual-transfer-review-dialog"
    screenMargin: 18
    maxWidth: 820
    implicitHeight: parent ? Math.max(480, Math.min(760, parent.height - 36)) : 480
    closesOnOutsideTap: false

    Binding {
        target: dialog.review
        property: "langCode"
        value: PosI18n.langCode
    }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 10
            PosIcon {
                name: "account_balance"
                size: 26
                color: ManualTransferPalette.submitted
            }
            Text {
                Layout.fillWidth: true
                text: dialog.review.title
                color: PosKit.valueInk
                font.pixelSize: 20
                font.weight: 900
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            PosIconButton {
                objectName: "manual-transfer-review-close"
                iconName: "close"
                tooltip: dialog.review.closeLabel
                enabled: dialog.review.canClose
                onClicked: dialog.review.close()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: PosKit.outline
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 12
            spacing: 8

            ManualTransferShiftBanner {
                Layout.fillWidth: true
                visible: dialog.review.showsShiftBanner
                text: dialog.review.shiftBannerText
                buttonLabel: dialog.review.shiftBannerButton
                canOpen: dialog.review.canOpenShift
                onOpenShift: dialog.review.openShift(dialog.contentItem)
            }
            ManualTransferNotice {
                objectName: "manual-transfer-review-error"
                Layout.fillWidth: true
                visible: dialog.review.errorText !== "" && dialog.review.view === "detail"
                icon: "error"
                text: dialog.review.errorText
                fill: ManualTransferPalette.errorFill
                rim: ManualTransferPalette.errorRim
                ink: ManualTransferPalette.errorInk
            }

            ManualTransferDetail {
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: dialog.review.view === "detail"
                detail: dialog.review.detail
                outerColor: "white"
            }
            ManualTransferLoadFailure {
                objectName: "manual-transfer-load-failure"
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: dialog.review.view === "failure"
                message: dialog.review.errorText
                retryLabel: dialog.review.retryLabel
                retrying: dialog.review.retrying
                onRetry: dialog.review.retry()
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: dialog.review.view === "progress"
                BusyIndicator {
                    objectName: "manual-transfer-review-progress"
                    anchors.centerIn: parent
                    running: parent.visible
                }
            }
        }
    }
}
