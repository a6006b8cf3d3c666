import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// Stands in for a dialog that is not in this build yet, opened by showPosPlaceholderDialog.
PosStyledDialog {
    id: dialog
    objectName: "pos-placeholder-dialog"

    property string titleKey
    property string messageEn
    property string messageEs
    property string messageZh
    property string subject

    title: PosI18n.t(titleKey)
    maxWidth: 480
    bodyPadding: 18
    scrollable: true

    Text {
        objectName: "pos-placeholder-dialog-message"
        text: PosI18n.adhocText(dialog.messageEn, dialog.messageEs, dialog.messageZh)
                  .replace("{0}", dialog.subject)
        color: PosTheme.ink
        font.pixelSize: 15
        font.weight: 700
        lineHeight: 1.35
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }

    actions: [
        PosDialogButton {
            objectName: "pos-placeholder-dialog-close"
            variant: "filled"
            text: PosI18n.t("common.close")
            onClicked: dialog.session.dismiss()
        }
    ]
}
