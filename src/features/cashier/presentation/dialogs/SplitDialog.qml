pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The split of one order's bill, opened by showRealSplitDialog. Its state decides each view,
// every text and every amount; this file only lays them out.
PosStyledDialog {
    id: dialog

    readonly property SplitDialogState split: session
    readonly property string view: split.view

    objectName: "split-dialog"
    icon: "call_split"
    title: PosI18n.t("split.title")
    subtitle: split.subtitle
    maxWidth: 820
    maxHeight: parent ? parent.height * 0.94 : 0
    scrollable: true
    closesOnOutsideTap: false

    onOpened: dialog.split.start()

    ColumnLayout {
        spacing: 14

        Binding {
            target: dialog.split
            property: "langCode"
            value: PosI18n.langCode
        }

        // Preparing.
        ColumnLayout {
            objectName: "split-progress"
            Layout.fillWidth: true
            visible: dialog.view === "preparing"
            spacing: 12
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 20
                running: parent.visible
            }
            Text {
                objectName: "split-progress-text"
                Layout.fillWidth: true
                Layout.bottomMargin: 20
                text: dialog.split.progressText
                color: PosTheme.ink
                font.pixelSize: 15
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
            }
        }

        // Configuration.
        ColumnLayout {
            objectName: "split-configure"
            Layout.fillWidth: true
            visible: dialog.view === "configure"
            spacing: 12

            GridLayout {
                objectName: "split-mode-pills"
                Layout.fillWidth: true
                columns: dialog.width >= 660 ? 4 : 2
                columnSpacing: 8
                rowSpacing: 8
                Repeater {
                    model: dialog.split.modePills
                    DialogModePill {
                        required property var modelData
                        required property int index
                        objectName: "split-mode-" + modelData.key
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: modelData.label
                        selected: modelData.selected
                        action: modelData.enabled ? (() => dialog.split.selectMode(index)) : null
                        disabledAction: modelData.key === "byOrderer"
                                        ? (() => dialog.split.explainOrdererMode()) : null
                    }
                }
            }

            Text {
                objectName: "split-orderer-unavailable"
                Layout.fillWidth: true
                visible: dialog.split.ordererReasonShown
                text: dialog.split.ordererUnavailableText
                color: PosKit.secondaryInk
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }

            SplitPayerShares {
                Layout.fillWidth: true
                split: dialog.split
            }

            SplitItemPicker {
                Layout.fillWidth: true
                split: dialog.split
            }

            SplitOrdererPicker {
                Layout.fillWidth: true
                split: dialog.split
            }

            Text {
                id: configureError
                objectName: "split-error"
                Layout.fillWidth: true
                visible: text !== ""
                // A refusal below the fold on a short screen comes into view.
                onTextChanged: function() {
                    if (configureError.text !== "")
                        Qt.callLater(dialog.reveal, configureError)
                }
                text: dialog.view === "configure" ? dialog.split.errorText : ""
                color: PosKit.danger
                font.pixelSize: 14
                font.weight: 800
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }

        // A failed preparation.
        ColumnLayout {
            Layout.fillWidth: true
            visible: dialog.view === "error"
            spacing: 10
            PosIcon {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                name: "error"
                size: 48
                color: PosKit.danger
            }
            Text {
                objectName: "split-error-text"
                Layout.fillWidth: true
                text: dialog.view === "error" ? dialog.split.errorText : ""
                color: PosKit.danger
                font.pixelSize: 15
                font.weight: 800
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
            }
        }

        // Collecting the current share; while its payment waits for the guest, the code to pay.
        ColumnLayout {
            id: collectingView
            readonly property bool waiting: dialog.view === "pending"
            objectName: "split-collecting"
            Layout.fillWidth: true
            visible: dialog.view === "collecting" || waiting
            spacing: 12

            Flow {
                objectName: "split-share-chips"
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: collectingView.visible ? dialog.split.shareChips : []
                    Rectangle {
                        id: chip
                        required property var modelData
                        required property int index
                        objectName: "split-chip-" + index
                        implicitWidth: chipText.implicitWidth + 24
                        implicitHeight: 32
                        radius: 16
                        color: modelData.paid ? CheckoutPalette.paidShareFill
                             : modelData.current ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.12)
                             : PosKit.disabledFill
                        border.color: modelData.paid ? CheckoutPalette.success
                                    : modelData.current ? PosTheme.primary : PosKit.disabledOutline
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            text: chip.modelData.text
                            color: PosKit.valueInk
                            font.pixelSize: 13
                            font.weight: 700
                            textFormat: Text.PlainText
                        }
                    }
                }
            }

            Rectangle {
                objectName: "split-partial"
                Layout.fillWidth: true
                visible: dialog.split.partialText !== ""
                implicitHeight: partialLine.implicitHeight + 20
                radius: 8
                color: CheckoutPalette.partialFill
                border.color: CheckoutPalette.partialBorder
                Text {
                    id: partialLine
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
                    text: dialog.split.partialText
                    color: CheckoutPalette.partialInk
                    font.pixelSize: 14
                    font.weight: 700
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }

            DialogPreviewAmountCard {
                objectName: "split-share-due"
                Layout.fillWidth: true
                visible: !collectingView.waiting
                label: dialog.split.shareDueLabel
                amountText: dialog.split.shareDueAmount
                color: PosTheme.primaryDeep
            }

            FiscalRecipientCard {
                Layout.fillWidth: true
                visible: dialog.split.showsInvoice && !collectingView.waiting
                line: dialog.split.invoiceLine
                highlighted: dialog.split.invoiceHighlighted
                enabled: !dialog.split.collecting
                onEditRequested: dialog.split.editInvoice()
            }

            Flow {
                objectName: "split-methods"
                Layout.fillWidth: true
                visible: !collectingView.waiting
                spacing: 8
                Repeater {
                    model: dialog.split.methods
                    CheckoutPaymentMethodCard {
                        required property var modelData
                        required property int index
                        methodId: modelData.id
                        name: modelData.name
                        iconName: modelData.icon
                        selected: modelData.selected
                        enabled: !dialog.split.collecting
                        onClicked: dialog.split.chooseMethod(index)
                    }
                }
            }

            CashTenderPanel {
                id: cashPanel
                Layout.fillWidth: true
                visible: dialog.view === "collecting" && dialog.split.cashSelected
                tender: dialog.split.cashPanel
                onRevealRequested: dialog.reveal(cashPanel)
            }

            Text {
                id: collectError
                objectName: "split-collect-error"
                Layout.fillWidth: true
                visible: text !== ""
                // A refusal below the fold on a short screen comes into view.
                onTextChanged: function() {
                    if (collectError.text !== "")
                        Qt.callLater(dialog.reveal, collectError)
                }
                text: dialog.view === "collecting" ? dialog.split.errorText : ""
                color: PosKit.danger
                font.pixelSize: 14
                font.weight: 800
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }

            DeunaPendingPaymentPanel {
                Layout.fillWidth: true
                visible: collectingView.waiting
                facts: dialog.split.pendingPanel
                accentColor: PosTheme.primary
                // Under the share chips and above Pause, "Check payment" stays in view.
                qrSize: dialog.height >= 640 ? 260 : 150
                onPrintRequested: dialog.split.printQr()
                onCheckRequested: dialog.split.checkPayment()
            }
        }

        // A share paid.
        ColumnLayout {
            objectName: "split-payment-complete"
            Layout.fillWidth: true
            visible: dialog.view === "paymentComplete"
            spacing: 12
            PosIcon {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                name: "check_circle"
                size: 52
                color: CheckoutPalette.success
            }
            Text {
                objectName: "split-paid-with"
                Layout.fillWidth: true
                text: dialog.split.paidWithText
                color: PosKit.valueInk
                font.pixelSize: 17
                font.weight: 800
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
            }
            Text {
                objectName: "split-all-paid"
                Layout.fillWidth: true
                visible: dialog.split.allPaid
                text: dialog.split.allPaidText
                color: PosKit.secondaryInk
                font.pixelSize: 15
                font.weight: 800
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
            }
            Rectangle {
                objectName: "split-final-change"
                Layout.fillWidth: true
                visible: dialog.split.changeText !== ""
                implicitHeight: changeRow.implicitHeight + 24
                radius: 10
                color: CheckoutPalette.noticeFill
                border.color: CheckoutPalette.noticeBorder
                RowLayout {
                    id: changeRow
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 14 }
                    spacing: 10
                    PosIcon {
                        name: "payments"
                        size: 28
                        color: CheckoutPalette.noticeInk
                    }
                    Text {
                        Layout.fillWidth: true
                        text: PosI18n.t("settlement.change")
                        color: CheckoutPalette.noticeInk
                        font.pixelSize: 16
                        font.weight: 800
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                    Text {
                        objectName: "split-change-amount"
                        text: dialog.split.changeText
                        color: CheckoutPalette.noticeInk
                        font.pixelSize: 32
                        font.weight: 900
                        textFormat: Text.PlainText
                    }
                }
            }
            PosDialogButton {
                objectName: "split-acknowledge-payment"
                Layout.fillWidth: true
                implicitHeight: Math.max(46, PosKit.actionButtonHeight)
                variant: "filled"
                iconName: "check_circle"
                text: dialog.split.acknowledgeText
                onClicked: dialog.split.acknowledge()
            }
        }

        // Everything collected.
        ColumnLayout {
            objectName: "split-done"
            Layout.fillWidth: true
            visible: dialog.view === "done"
            spacing: 10
            PosIcon {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                name: "check_circle"
                size: 52
                color: CheckoutPalette.success
            }
            Text {
                Layout.fillWidth: true
                text: PosI18n.t("split.done")
                color: PosKit.valueInk
                font.pixelSize: 17
                font.weight: 800
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
            }
            Repeater {
                model: dialog.view === "done" ? dialog.split.doneRows : []
                DialogCheckoutRow {
                    required property var modelData
                    Layout.fillWidth: true
                    label: modelData.label
                    valueText: modelData.value
                }
            }
            PosDialogButton {
                objectName: "split-done-close"
                Layout.fillWidth: true
                implicitHeight: Math.max(44, PosKit.actionButtonHeight)
                variant: "filled"
                text: PosI18n.t("common.done")
                onClicked: dialog.split.close()
            }
        }
    }

    actions: [
        PosDialogButton {
            objectName: "split-cancel"
            visible: dialog.view === "configure"
            variant: "text"
            text: PosI18n.t("split.cancel_keep_bill")
            onClicked: dialog.split.close()
        },
        PosDialogButton {
            objectName: "split-start"
            visible: dialog.view === "configure"
            enabled: dialog.split.canStart
            implicitHeight: Math.max(46, PosKit.actionButtonHeight)
            variant: "filled"
            iconName: "check_circle"
            text: dialog.split.startText
            onClicked: dialog.split.startCollection()
        },
        PosDialogButton {
            objectName: "split-return-to-edit"
            visible: dialog.view === "collecting" && dialog.split.showsReturnToEdit
            enabled: dialog.split.canReturnToEdit
            variant: "outlined"
            iconName: "undo"
            text: PosI18n.t("split.return_to_edit")
            onClicked: dialog.split.returnToEdit()
        },
        PosDialogButton {
            objectName: "split-pause"
            visible: dialog.view === "collecting" || dialog.view === "pending"
            enabled: !dialog.split.collecting
            variant: "text"
            text: PosI18n.t("split.pause")
            onClicked: dialog.split.close()
        },
        PosDialogButton {
            objectName: "split-confirm-payment"
            visible: dialog.view === "collecting"
            enabled: dialog.split.canConfirm
            implicitHeight: Math.max(46, PosKit.actionButtonHeight)
            variant: "filled"
            iconName: "check_circle"
            text: dialog.split.confirmText
            onClicked: dialog.split.confirmShare()
        },
        PosDialogButton {
            objectName: "split-close"
            visible: dialog.view === "error" || dialog.view === "preparing"
            variant: "text"
            text: PosI18n.t("common.close")
            onClicked: dialog.split.close()
        }
    ]
}
