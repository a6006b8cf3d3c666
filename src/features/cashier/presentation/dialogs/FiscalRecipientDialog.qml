pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// Who the invoice of a payment is for: Final Consumer or a named buyer. Opened by
// showFiscalRecipientDialog; its state decides and answers, this file lays it out.
PosModalDialog {
    id: dialog

    readonly property FiscalRecipientDialogState recipient: session

    objectName: "fiscal-recipient-dialog"
    maxWidth: 680
    closesOnOutsideTap: false

    contentItem: Flickable {
        id: scroller
        implicitHeight: column.implicitHeight + 36
        contentWidth: width
        contentHeight: column.implicitHeight + 36
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            x: 18
            y: 18
            width: scroller.width - 36
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                PosIcon {
                    name: "receipt_long"
                    size: 24
                    color: PosTheme.primary
                }
                Text {
                    Layout.fillWidth: true
                    text: PosI18n.t("fiscal.recipient_title")
                    color: PosKit.valueInk
                    font.pixelSize: 18
                    font.weight: 800
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                PosIconButton {
                    objectName: "fiscal-recipient-close"
                    iconName: "close"
                    tooltip: PosI18n.t("common.close")
                    onClicked: dialog.recipient.cancel()
                }
            }

            Text {
                objectName: "fiscal-recipient-help"
                Layout.fillWidth: true
                text: dialog.recipient.helpText
                color: PosKit.secondaryInk
                font.pixelSize: 14
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }

            RowLayout {
                Layout.fillWidth: true
                visible: !dialog.recipient.identityRequired
                spacing: 10
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        width: parent.width
                        text: PosI18n.t("fiscal.customer_requests_invoice")
                        color: PosKit.valueInk
                        font.pixelSize: 15
                        font.weight: 700
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                    Text {
                        width: parent.width
                        text: PosI18n.t("fiscal.customer_requests_invoice_help")
                        color: PosKit.secondaryInk
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                }
                Switch {
                    objectName: "fiscal-recipient-named"
                    checked: dialog.recipient.namedInvoice
                    focusPolicy: Qt.NoFocus
                    onToggled: dialog.recipient.namedInvoice = checked
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: dialog.recipient.namedInvoice
                spacing: 10

                Text {
                    text: PosI18n.t("fiscal.identifier_type")
                    color: PosKit.secondaryInk
                    font.pixelSize: 13
                    font.weight: 700
                    textFormat: Text.PlainText
                }
                Flow {
                    objectName: "fiscal-recipient-types"
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: dialog.recipient.identifierTypes
                        DialogModePill {
                            required property var modelData
                            required property int index
                            objectName: "fiscal-type-" + modelData.code
                            label: modelData.label
                            selected: index === dialog.recipient.identifierTypeIndex
                            action: () => dialog.recipient.chooseIdentifierType(index)
                        }
                    }
                }
                PosVirtualInputField {
                    objectName: "fiscal-recipient-name"
                    Layout.fillWidth: true
                    controller: dialog.recipient.nameField
                    keyboardType: "text"
                    label: PosI18n.t("fiscal.recipient_name")
                    maxLength: 220
                }
                PosVirtualInputField {
                    objectName: "fiscal-recipient-identifier"
                    Layout.fillWidth: true
                    controller: dialog.recipient.identifierField
                    keyboardType: "code"
                    label: PosI18n.t("fiscal.identifier")
                    maxLength: 24
                }
                PosVirtualInputField {
                    objectName: "fiscal-recipient-email"
                    Layout.fillWidth: true
                    controller: dialog.recipient.emailField
                    keyboardType: "email"
                    label: PosI18n.t("fiscal.invoice_email_optional")
                    maxLength: 190
                }
                PosVirtualInputField {
                    objectName: "fiscal-recipient-address"
                    Layout.fillWidth: true
                    controller: dialog.recipient.addressField
                    keyboardType: "text"
                    label: PosI18n.t("fiscal.address_optional")
                    maxLength: 250
                }
            }

            Text {
                objectName: "fiscal-recipient-error"
                Layout.fillWidth: true
                visible: text !== ""
                text: dialog.recipient.errorText
                color: PosKit.danger
                font.pixelSize: 14
                font.weight: 700
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }

            PosActionRow {
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                spacing: 8
                PosDialogButton {
                    objectName: "fiscal-recipient-cancel"
                    variant: "text"
                    text: PosI18n.t("common.cancel")
                    onClicked: dialog.recipient.cancel()
                }
                PosDialogButton {
                    objectName: "fiscal-recipient-confirm"
                    variant: "filled"
                    iconName: "check"
                    text: dialog.recipient.confirmText
                    onClicked: dialog.recipient.confirm()
                }
            }
        }
    }
}
