pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The second look at the counts before a shift opens or closes, opened by
// showShiftAmountConfirmationDialog. Only its confirm button gives true; a tap outside does not
// close it.
PosStyledDialog {
    id: dialog

    readonly property ShiftAmountConfirmationDialogState confirmation: session

    objectName: "shift-amount-confirmation-dialog"
    icon: "fact_check"
    title: confirmation.title
    maxWidth: 620 + 2 * bodyPadding
    maxHeight: parent ? parent.height * 0.55 + 2 * PosKit.headerHeight : 0
    bodyPadding: 18
    scrollable: true
    closesOnOutsideTap: false

    ColumnLayout {
        spacing: 10

        Binding {
            target: dialog.confirmation
            property: "langCode"
            value: PosI18n.langCode
        }

        Text {
            objectName: "shift-confirmation-explanation"
            Layout.fillWidth: true
            text: dialog.confirmation.explanation
            color: PosTheme.ink
            font.pixelSize: 14
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }

        Repeater {
            model: dialog.confirmation.entries
            ColumnLayout {
                id: entry
                required property var modelData
                required property int index
                objectName: "shift-confirmation-entry-" + index
                Layout.fillWidth: true
                spacing: 6

                Rectangle {
                    objectName: "shift-confirmation-divider"
                    Layout.fillWidth: true
                    visible: entry.index > 0
                    implicitHeight: 1
                    color: PosKit.outline
                }
                Text {
                    Layout.fillWidth: true
                    Layout.topMargin: 10
                    text: entry.modelData.label
                    color: PosKit.valueInk
                    font.pixelSize: 15
                    font.weight: 900
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Flow {
                    Layout.fillWidth: true
                    visible: entry.modelData.counted
                    spacing: 16
                    Repeater {
                        model: entry.modelData.facts
                        ShiftAmountFact {
                            required property var modelData
                            label: modelData.label
                            amount: modelData.value
                            highlighted: modelData.highlighted
                        }
                    }
                }
                Text {
                    Layout.fillWidth: true
                    visible: entry.modelData.note !== ""
                    text: entry.modelData.note
                    color: ShiftPalette.differenceInk
                    font.pixelSize: 12
                    font.weight: 700
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Text {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 10
                    visible: !entry.modelData.counted
                    text: entry.modelData.sharedText
                    color: PosKit.secondaryInk
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }
        }
    }

    actions: [
        PosDialogButton {
            objectName: "shift-confirmation-cancel"
            variant: "text"
            text: PosI18n.t("common.cancel")
            onClicked: dialog.confirmation.cancel()
        },
        PosDialogButton {
            objectName: "confirm-shift-reconciliation"
            variant: "filled"
            text: dialog.confirmation.confirmLabel
            onClicked: dialog.confirmation.confirm()
        }
    ]
}
