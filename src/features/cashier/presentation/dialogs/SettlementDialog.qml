pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The payment of one order, opened by showRealSettlementDialog. Its state decides the view of
// each phase, every text and every amount; this file only lays them out.
PosStyledDialog {
    id: dialog

    readonly property SettlementDialogState settle: session
    readonly property string view: settle.view

    objectName: "settlement-dialog"
    icon: "payments"
    title: PosI18n.t("settlement.title")
    subtitle: settle.subtitle
    maxWidth: 820
    maxHeight: parent ? parent.height * 0.94 : 0
    scrollable: true
    closesOnOutsideTap: false

    onOpened: dialog.settle.start()

    ColumnLayout {
        spacing: 14

        Binding {
            target: dialog.settle
            property: "langCode"
            value: PosI18n.langCode
        }

        // Preparing, or a payment on its way.
        ColumnLayout {
            objectName: "settlement-progress"
            Layout.fillWidth: true
            visible: dialog.view === "progress"
            spacing: 12
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 20
                running: parent.visible
            }
            Text {
                objectName: "settlement-progress-text"
                Layout.fillWidth: true
                Layout.bottomMargin: 20
                text: dialog.settle.progressText
                color: PosTheme.ink
                font.pixelSize: 15
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
            }
        }

        DeunaPendingPaymentPanel {
            Layout.fillWidth: true
            visible: dialog.view === "pending"
            facts: dialog.settle.pendingPanel
            accentColor: PosTheme.primary
            // On a short screen a smaller code keeps "Check payment" whole inside the dialog.
            qrSize: dialog.height >= 640 ? 260 : 210
            onPrintRequested: dialog.settle.printQr()
            onCheckRequested: dialog.settle.checkPayment()
        }

        // The method picker.
        ColumnLayout {
            id: picker
            Layout.fillWidth: true
            visible: dialog.view === "methods"
            spacing: 12

            DialogPreviewAmountCard {
                objectName: "settlement-due"
                Layout.fillWidth: true
                label: PosI18n.t("settlement.due_server")
                amountText: dialog.settle.dueText
                color: PosTheme.primaryDeep
            }

            Rectangle {
                objectName: "settlement-left-out"
                Layout.fillWidth: true
                visible: dialog.settle.leftOutText !== ""
                implicitHeight: leftOutLine.implicitHeight + 20
                radius: 8
                color: CheckoutPalette.partialFill
                border.color: CheckoutPalette.partialBorder
                Text {
                    id: leftOutLine
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
                    text: dialog.settle.leftOutText
                    color: CheckoutPalette.partialInk
                    font.pixelSize: 14
                    font.weight: 700
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }

            SettlementBenefitsSummary {
                Layout.fillWidth: true
                visible: dialog.settle.benefitChips.length > 0
                chips: dialog.settle.benefitChips
            }

            FiscalRecipientCard {
                Layout.fillWidth: true
                visible: dialog.settle.showsRecipientCard
                line: dialog.settle.recipientLine
                highlighted: dialog.settle.recipientHighlighted
                onEditRequested: dialog.settle.editRecipient()
            }

            Flow {
                objectName: "settlement-methods"
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: dialog.settle.methods
                    CheckoutPaymentMethodCard {
                        required property var modelData
                        required property int index
                        methodId: modelData.id
                        name: modelData.name
                        iconName: modelData.icon
                        selected: modelData.selected
                        onClicked: dialog.settle.selectMethod(index)
                    }
                }
            }

            CashTenderPanel {
                id: cashPanel
                Layout.fillWidth: true
                visible: dialog.view === "methods" && dialog.settle.cashSelected
                tender: dialog.settle.cashPanel
                // The refusal under the panel stays in view with it.
                onRevealRequested: {
                    dialog.reveal(cashPanel)
                    if (methodsError.visible)
                        dialog.reveal(methodsError)
                }
            }

            Text {
                id: methodsError
                objectName: "settlement-error"
                Layout.fillWidth: true
                visible: text !== ""
                // A refusal below the fold on a short screen (the cash to hand back, a new amount
                // to confirm) comes into view.
                onTextChanged: function() {
                    if (methodsError.text !== "")
                        Qt.callLater(dialog.reveal, methodsError)
                }
                text: dialog.view === "methods" ? dialog.settle.errorText : ""
                color: PosKit.danger
                font.pixelSize: 14
                font.weight: 800
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }

        // An outcome in doubt: the bill is read again before anything is sent again.
        ColumnLayout {
            Layout.fillWidth: true
            visible: dialog.view === "reconciliation"
            spacing: 10
            PosIcon {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                name: "sync_problem"
                size: 48
                color: CheckoutPalette.attention
            }
            Text {
                objectName: "settlement-reconciliation-text"
                Layout.fillWidth: true
                text: dialog.view === "reconciliation" ? dialog.settle.errorText : ""
                color: PosKit.valueInk
                font.pixelSize: 15
                font.weight: 800
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
            }
            Text {
                objectName: "settlement-reconciliation-note"
                Layout.fillWidth: true
                visible: text !== ""
                text: dialog.settle.reconciliationNote
                color: PosKit.secondaryInk
                font.pixelSize: 13
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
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
                objectName: "settlement-error-text"
                Layout.fillWidth: true
                text: dialog.view === "error" ? dialog.settle.errorText : ""
                color: PosKit.danger
                font.pixelSize: 15
                font.weight: 800
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
            }
        }

        // Paid.
        ColumnLayout {
            Layout.fillWidth: true
            visible: dialog.view === "done"
            spacing: 12
            PosIcon {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                name: "check_circle"
                size: 52
                color: CheckoutPalette.success
            }
            Text {
                objectName: "settlement-done-title"
                Layout.fillWidth: true
                text: dialog.settle.doneTitle
                color: PosKit.valueInk
                font.pixelSize: 17
                font.weight: 800
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
            }
            Rectangle {
                objectName: "settlement-final-change"
                Layout.fillWidth: true
                visible: dialog.settle.changeText !== ""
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
                        objectName: "settlement-change-amount"
                        text: dialog.settle.changeText
                        color: CheckoutPalette.noticeInk
                        font.pixelSize: 32
                        font.weight: 900
                        textFormat: Text.PlainText
                    }
                }
            }
            PosDialogButton {
                objectName: "settlement-acknowledge-payment"
                Layout.fillWidth: true
                implicitHeight: Math.max(46, PosKit.actionButtonHeight)
                variant: "filled"
                iconName: "check_circle"
                text: dialog.settle.acknowledgeText
                onClicked: dialog.settle.close()
            }
        }
    }

    actions: [
        PosDialogButton {
            objectName: "settlement-cancel"
            visible: dialog.view === "methods"
            variant: "text"
            text: dialog.settle.cancelText
            onClicked: dialog.settle.close()
        },
        GuestCheckPrintButton {
            visible: dialog.view === "methods" && billId >= 1
            billId: dialog.settle.billId
            language: PosI18n.langCode
            onCloseRequested: dialog.settle.close()
        },
        PosDialogButton {
            objectName: "settlement-confirm-payment"
            visible: dialog.view === "methods"
            enabled: dialog.settle.canConfirm
            implicitHeight: Math.max(46, PosKit.actionButtonHeight)
            variant: "filled"
            iconName: "check_circle"
            text: dialog.settle.confirmText
            onClicked: dialog.settle.confirm()
        },
        PosDialogButton {
            objectName: "settlement-close"
            visible: dialog.view === "error" || dialog.view === "reconciliation"
            variant: "text"
            text: PosI18n.t("common.close")
            onClicked: dialog.settle.close()
        },
        PosDialogButton {
            objectName: "settlement-retry"
            visible: dialog.view === "error" && !dialog.settle.offersOpenShift
            variant: "filled"
            iconName: "refresh"
            text: PosI18n.t("common.retry")
            onClicked: dialog.settle.retry()
        },
        PosDialogButton {
            objectName: "settlement-open-shift"
            visible: dialog.view === "error" && dialog.settle.offersOpenShift
            variant: "filled"
            iconName: "schedule"
            text: PosI18n.t("settlement.go_open_shift")
            onClicked: dialog.settle.openShift()
        },
        PosDialogButton {
            objectName: "settlement-refresh-ticket"
            visible: dialog.view === "reconciliation"
            variant: "filled"
            iconName: "sync"
            text: PosI18n.t("settlement.refresh_ticket")
            onClicked: dialog.settle.reconcile()
        }
    ]
}
