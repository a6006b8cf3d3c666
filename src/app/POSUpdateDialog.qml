import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The offer of a new version: installed and latest version, the release notes, a reminder to
// finish work in flight, and the shared update controls with "Remind later".
PosStyledDialog {
    id: dialog
    objectName: "pos-update-dialog"

    // A required update is not left by a tap outside; judged once, as the dialog opens.
    property bool requiredAtOpen: false

    maxWidth: 560
    maxHeight: Math.min(700, parent ? parent.height - 2 * screenMargin : 700)
    scrollable: true
    icon: dialogState.headerIcon
    title: dialogState.title
    subtitle: dialogState.subtitle
    accentColor: PosTheme.primary
    closePolicy: (dialogState.escapeCloses ? Popup.CloseOnEscape : Popup.NoAutoClose)
                 | (requiredAtOpen ? Popup.NoAutoClose : Popup.CloseOnPressOutside)

    ColumnLayout {
        spacing: 14

        POSUpdateDialogState {
            id: dialogState
            controller: PosUpdate
            langCode: PosI18n.langCode
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            DialogPreviewAmountCard {
                objectName: "pos-update-current-version"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: dialogState.currentVersionLabel
                amountText: dialogState.currentVersionValue
                color: PosTheme.primaryDeep
            }
            DialogPreviewAmountCard {
                objectName: "pos-update-latest-version"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: dialogState.latestVersionLabel
                amountText: dialogState.latestVersionValue
                color: POSUpdatePalette.latestVersion
            }
        }

        Rectangle {
            objectName: "pos-update-notes"
            Layout.fillWidth: true
            visible: dialogState.notes !== ""
            implicitHeight: notesText.implicitHeight + 24
            radius: 8
            color: POSUpdatePalette.notesFill
            border.color: POSUpdatePalette.notesOutline
            Text {
                id: notesText
                anchors { fill: parent; margins: 12 }
                text: dialogState.notes
                color: PosTheme.ink
                font.pixelSize: 13
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: safetyText.implicitHeight + 24
            radius: 8
            color: POSUpdatePalette.safetyFill
            border.color: POSUpdatePalette.safetyOutline
            Text {
                id: safetyText
                anchors { fill: parent; margins: 12 }
                text: dialogState.safetyNotice
                color: POSUpdatePalette.noticeInk
                font.pixelSize: 13
                font.weight: 700
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }

        POSUpdateControls {
            Layout.fillWidth: true
            allowRemindLater: true
            onRemindLaterDone: dialog.session.dismiss()
        }
    }
}
