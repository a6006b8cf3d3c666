pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The open-shift and close-shift dialog, opened by showOpenShiftDialog and showCloseShiftDialog.
// Its state decides every text and what the buttons do; once a shift is closed it shows the
// Z report in place of the counts.
PosStyledDialog {
    id: dialog

    readonly property ShiftReconciliationDialogState shiftDialog: session
    readonly property bool zReport: shiftDialog.showsZReport

    objectName: "shift-reconciliation-dialog"
    icon: zReport ? "assessment" : shiftDialog.icon
    title: zReport ? shiftDialog.zReportTitle : shiftDialog.title
    subtitle: zReport ? shiftDialog.zReportSubtitle : shiftDialog.subtitle
    maxWidth: zReport ? 520 : 720
    bodyPadding: 18
    scrollable: true

    onOpened: dialog.shiftDialog.start()

    ColumnLayout {
        spacing: 12

        Binding {
            target: dialog.shiftDialog
            property: "langCode"
            value: PosI18n.langCode
        }

        BusyIndicator {
            objectName: "shift-reconciliation-progress"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 48
            Layout.bottomMargin: 48
            visible: dialog.shiftDialog.loading
            running: visible
        }

        ShiftLoadErrorPanel {
            objectName: "shift-load-error"
            Layout.fillWidth: true
            visible: dialog.shiftDialog.showsLoadError && !dialog.zReport
            message: dialog.shiftDialog.loadErrorText
            retryLabel: dialog.shiftDialog.retryLabel
            retryEnabled: !dialog.shiftDialog.busy
            onRetry: dialog.shiftDialog.reload()
        }

        Repeater {
            model: dialog.shiftDialog.showsCards ? dialog.shiftDialog.cards : []
            ShiftPaymentBalanceInputCard {
                required property var modelData
                Layout.fillWidth: true
                balance: modelData
            }
        }

        RowLayout {
            objectName: "shift-submit-error"
            Layout.fillWidth: true
            visible: dialog.shiftDialog.showsSubmitError
            spacing: 8
            Text {
                objectName: "shift-submit-error-text"
                Layout.fillWidth: true
                text: dialog.shiftDialog.submitError
                color: PosKit.danger
                font.pixelSize: 14
                font.weight: 700
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            PosDialogButton {
                objectName: "shift-reload-amounts"
                variant: "text"
                iconName: "refresh"
                text: dialog.shiftDialog.reloadAmountsLabel
                enabled: !dialog.shiftDialog.busy
                onClicked: dialog.shiftDialog.reload()
            }
        }

        ZReportDialog {
            objectName: "z-report"
            Layout.fillWidth: true
            visible: dialog.zReport
            cashRows: dialog.shiftDialog.zReportCashRows
            summaryRows: dialog.shiftDialog.zReportSummaryRows
            emptyText: dialog.shiftDialog.zReportEmptyText
        }
    }

    actions: [
        PosDialogButton {
            objectName: "shift-reconciliation-cancel"
            visible: !dialog.zReport
            variant: "text"
            text: PosI18n.t("common.cancel")
            enabled: !dialog.shiftDialog.busy
            onClicked: dialog.session.dismiss()
        },
        PosDialogButton {
            objectName: "review-shift-reconciliation"
            visible: !dialog.zReport
            variant: "filled"
            text: dialog.shiftDialog.submitLabel
            enabled: dialog.shiftDialog.canSubmit
            onClicked: dialog.shiftDialog.review(dialog.contentItem)
        },
        PosDialogButton {
            objectName: "z-report-done"
            visible: dialog.zReport
            variant: "filled"
            iconName: "check"
            text: PosI18n.t("common.done")
            onClicked: dialog.session.finish(true)
        }
    ]
}
