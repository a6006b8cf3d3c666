pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The manager approval dialog, opened by requestManagerApproval. Its state decides every text
// and what each key does; this file only lays them out.
PosStyledDialog {
    id: dialog

    readonly property ManagerApprovalDialogState approval: session

    objectName: "manager-approval-dialog"
    icon: "admin_panel_settings"
    title: PosI18n.t("approval.manager_title")
    subtitle: approval.subtitle
    maxWidth: 420
    bodyPadding: 18
    scrollable: true
    closesOnOutsideTap: false

    onOpened: dialog.approval.start()

    ColumnLayout {
        spacing: 12

        Binding {
            target: dialog.approval
            property: "langCode"
            value: PosI18n.langCode
        }

        Text {
            objectName: "discount-limit-explanation"
            Layout.fillWidth: true
            visible: text !== ""
            text: dialog.approval.explanation
            color: PosTheme.ink
            font.pixelSize: 14
            font.bold: true
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }

        Text {
            Layout.fillWidth: true
            text: PosI18n.t("approval.instructions")
            color: PosKit.secondaryInk
            font.pixelSize: 14
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }

        AbstractButton {
            id: staffField
            objectName: "manager-approval-staff-number"
            Layout.fillWidth: true
            enabled: !dialog.approval.processing
            focusPolicy: Qt.NoFocus
            Accessible.role: Accessible.Button
            Accessible.name: PosI18n.t("approval.staff_no")
            Accessible.description: dialog.approval.staffNo
            onClicked: {
                staffField.forceActiveFocus()
                dialog.approval.chooseStaffNumber(staffField)
            }
            contentItem: PosOutlinedBox {
                label: PosI18n.t("approval.staff_no")
                hint: "001 / A01"
                empty: dialog.approval.staffNo === ""
                leadingIcon: "badge"
                enabled: staffField.enabled
                Text {
                    // A staff number reads left to right in every language (its characters are
                    // Latin letters and digits); it stands at the leading side, clear of the
                    // keyboard icon.
                    anchors {
                        left: parent ? parent.left : undefined
                        right: parent ? parent.right : undefined
                        rightMargin: 28
                    }
                    text: dialog.approval.staffNo
                    color: PosTheme.ink
                    font.pixelSize: 18
                    font.weight: 900
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                PosIcon {
                    anchors.right: parent ? parent.right : undefined
                    name: "keyboard"
                    size: 20
                    color: PosKit.secondaryInk
                }
            }
            background: Item {}
        }

        Row {
            objectName: "manager-approval-pin"
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            Repeater {
                model: 6
                Rectangle {
                    required property int index
                    width: 14
                    height: 14
                    radius: 7
                    color: index < dialog.approval.pinLength ? PosTheme.primary : "transparent"
                    border.width: index < dialog.approval.pinLength ? 0 : 2
                    border.color: CashierAdjustmentPalette.pinEmpty
                }
            }
        }

        Column {
            id: keypad
            objectName: "manager-approval-keypad"
            Layout.fillWidth: true
            spacing: 8
            // Digits keep their telephone order in right-to-left languages, as every keypad does.
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true

            // A touch on the keypad first takes the focus from whatever holds it.
            TapHandler {
                onPressedChanged: if (pressed) keypad.forceActiveFocus()
            }

            Repeater {
                model: dialog.approval.keyRows
                Row {
                    id: keyRow
                    required property var modelData
                    width: keypad.width
                    spacing: 8
                    Repeater {
                        model: keyRow.modelData
                        PosDialogButton {
                            id: key
                            required property string modelData
                            objectName: "manager-approval-key-" + modelData
                            width: (keyRow.width - 16) / 3
                            implicitHeight: 44
                            variant: "outlined"
                            opacity: modelData === "" ? 0 : 1
                            enabled: modelData !== "" && !dialog.approval.processing
                            text: modelData === "back" ? "" : modelData
                            iconName: modelData === "back" ? "backspace" : ""
                            font.pixelSize: 20
                            Accessible.name: modelData === "back" ? PosI18n.t("common.back") : modelData
                            onClicked: {
                                keypad.forceActiveFocus()
                                dialog.approval.pressKey(modelData)
                            }
                        }
                    }
                }
            }
        }

        Text {
            objectName: "manager-approval-error"
            Layout.fillWidth: true
            visible: text !== ""
            text: dialog.approval.errorText
            color: CashierAdjustmentPalette.errorInk
            font.pixelSize: 14
            font.bold: true
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
        }
    }

    actions: [
        PosDialogButton {
            objectName: "manager-approval-cancel"
            variant: "text"
            text: dialog.approval.cancelLabel
            enabled: !dialog.approval.processing
            onClicked: dialog.approval.cancel()
        },
        PosDialogButton {
            objectName: "manager-approval-confirm"
            iconName: "verified"
            text: dialog.approval.confirmLabel
            enabled: dialog.approval.canConfirm
            onClicked: dialog.approval.confirm()
        }
    ]
}
