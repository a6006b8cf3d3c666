import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The reason a proof is rejected with, opened by rejectManualTransferProof. Reject closes it
// only with a reason that is not blank.
PosStyledDialog {
    id: dialog

    readonly property ManualTransferRejectDialogState reject: session

    objectName: "manual-transfer-reject-dialog"
    icon: "cancel"
    title: PosI18n.t("manual_transfer.reject_title")
    accentColor: PosKit.danger
    maxWidth: 460 + 2 * bodyPadding
    scrollable: true

    ColumnLayout {
        spacing: 0
        PosVirtualInputField {
            objectName: "manual-transfer-reject-reason"
            Layout.fillWidth: true
            controller: dialog.reject.reasonField
            keyboardType: "text"
            label: PosI18n.t("manual_transfer.reject_reason")
            hint: PosI18n.t("manual_transfer.reject_hint")
            autofocus: true
            maxLength: 200
            maxLines: 1
        }
    }

    actions: [
        PosDialogButton {
            objectName: "manual-transfer-reject-cancel"
            variant: "text"
            accent: PosKit.danger
            text: PosI18n.t("common.cancel")
            onClicked: dialog.session.dismiss()
        },
        PosDialogButton {
            objectName: "manual-transfer-reject-submit"
            variant: "filled"
            accent: PosKit.danger
            iconName: "close"
            text: PosI18n.t("manual_transfer.reject")
            onClicked: dialog.reject.submit()
        }
    ]
}
