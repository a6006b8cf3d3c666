import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// Stands in for a cashier or checkout dialog that has not arrived yet: it names what it was
// opened for and says what will come. Its openers keep their final signatures, so the real
// dialog replaces it without touching the callers.
PosStyledDialog {
    id: dialog

    property string message

    objectName: "cashier-placeholder-dialog"
    maxWidth: 460
    scrollable: true

    Text {
        objectName: "cashier-placeholder-dialog-message"
        text: dialog.message
        color: PosTheme.ink
        font.pixelSize: 15
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
    }

    actions: [
        PosDialogButton {
            objectName: "cashier-placeholder-dialog-close"
            text: PosI18n.t("common.close")
            onClicked: dialog.session.dismiss()
        }
    ]
}
