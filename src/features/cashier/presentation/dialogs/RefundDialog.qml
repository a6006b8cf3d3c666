pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The refund of one payment of an order, opened by showRefundDialog. Its state decides the view,
// every text and every amount; this file only lays them out.
PosStyledDialog {
    id: dialog

    readonly property RefundDialogState refund: session
    readonly property string view: refund.view
    readonly property bool formWithPayments: view === "form" && refund.hasPayments

    objectName: "refund-dialog"
    icon: "payments"
    title: PosI18n.t("refund.title")
    subtitle: refund.subtitle
    maxWidth: 560
    scrollable: true
    closesOnOutsideTap: false

    onOpened: dialog.refund.start()

    ColumnLayout {
        spacing: 12

        Binding {
            target: dialog.refund
            property: "langCode"
            value: PosI18n.langCode
        }

        // The amount a chosen payment wrote stands whole in view, for staff to check or change,
        // clear of the buttons at the foot on a short screen.
        Connections {
            target: dialog.refund
            function onAmountFilled() { Qt.callLater(dialog.keepInView, amountRow) }
        }

        BusyIndicator {
            objectName: "refund-progress"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            Layout.bottomMargin: 24
            visible: dialog.view === "progress"
            running: visible
        }

        // A form without anything to refund: one text and Close.
        Text {
            objectName: "refund-empty-text"
            Layout.fillWidth: true
            visible: dialog.view === "form" && !dialog.refund.hasPayments
            text: dialog.refund.emptyText
            color: dialog.refund.errorText !== "" ? PosKit.danger : PosTheme.ink
            font.pixelSize: 15
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: dialog.formWithPayments
            spacing: 12

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: summary.implicitHeight + 20
                color: PosKit.messageFill
                border.color: PosTheme.border
                radius: 8

                Column {
                    id: summary
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                    topPadding: 2
                    Repeater {
                        model: dialog.refund.summaryRows
                        DialogCheckoutRow {
                            required property var modelData
                            width: summary.width
                            label: modelData.label
                            valueText: modelData.value
                        }
                    }
                }
            }

            Text {
                Layout.fillWidth: true
                text: PosI18n.t("refund.select_payment")
                color: PosKit.valueInk
                font.pixelSize: 15
                font.weight: 800
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }

            Repeater {
                model: dialog.refund.payments
                AbstractButton {
                    id: card
                    required property var modelData
                    required property int index
                    objectName: "refund-payment-" + index
                    Layout.fillWidth: true
                    leftPadding: 14
                    rightPadding: 14
                    topPadding: 12
                    bottomPadding: 12
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    focusPolicy: Qt.NoFocus
                    Accessible.name: modelData.title
                    onClicked: dialog.refund.selectPayment(index)

                    background: Rectangle {
                        radius: 8
                        color: "white"
                        border.width: card.modelData.selected ? 2 : 1
                        border.color: card.modelData.selected ? PosTheme.primary : PosKit.outline
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        Column {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                width: parent.width
                                text: card.modelData.title
                                color: PosKit.valueInk
                                font.pixelSize: 15
                                font.weight: 800
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                            }
                            Text {
                                width: parent.width
                                text: card.modelData.note
                                color: PosKit.secondaryInk
                                font.pixelSize: 12
                                elide: Text.ElideRight
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                            }
                        }
                        Text {
                            text: card.modelData.amount
                            color: PosTheme.primaryDeep
                            font.pixelSize: 16
                            font.weight: 800
                            textFormat: Text.PlainText
                        }
                    }
                }
            }

            RowLayout {
                id: amountRow
                Layout.fillWidth: true
                spacing: 10
                PosVirtualInputField {
                    objectName: "refund-amount"
                    Layout.fillWidth: true
                    controller: dialog.refund.amountField
                    keyboardType: "decimal"
                    label: PosI18n.t("refund.amount_label")
                    maxLength: 20
                }
                Text {
                    objectName: "refund-currency"
                    text: dialog.refund.currency
                    color: PosKit.secondaryInk
                    font.pixelSize: 15
                    font.weight: 800
                    textFormat: Text.PlainText
                }
            }

            PosVirtualInputField {
                objectName: "refund-reason"
                Layout.fillWidth: true
                controller: dialog.refund.reasonField
                keyboardType: "text"
                label: PosI18n.t("refund.reason_label")
                hint: PosI18n.t("refund.reason_hint")
                maxLength: 200
            }

            Text {
                objectName: "refund-error"
                Layout.fillWidth: true
                visible: text !== ""
                text: dialog.refund.errorText
                color: PosKit.danger
                font.pixelSize: 14
                font.weight: 700
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }

        // An outcome in doubt: what went wrong, then Close or Retry.
        ColumnLayout {
            Layout.fillWidth: true
            visible: dialog.view === "reconciliation"
            spacing: 12
            PosIcon {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                name: "warning"
                size: 44
                color: CheckoutPalette.attention
            }
            Text {
                objectName: "refund-reconciliation-text"
                Layout.fillWidth: true
                text: dialog.refund.errorText
                color: PosTheme.ink
                font.pixelSize: 15
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: dialog.view === "done"
            spacing: 12
            PosIcon {
                objectName: "refund-done-icon"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                name: dialog.refund.completed ? "check_circle" : "hourglass"
                size: 48
                color: dialog.refund.completed ? CheckoutPalette.success : CheckoutPalette.attention
            }
            Text {
                objectName: "refund-done-title"
                Layout.fillWidth: true
                text: dialog.refund.doneTitle
                color: PosKit.valueInk
                font.pixelSize: 17
                font.weight: 800
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
            }
            Column {
                id: doneRows
                Layout.fillWidth: true
                Repeater {
                    model: dialog.refund.doneRows
                    DialogCheckoutRow {
                        required property var modelData
                        width: doneRows.width
                        label: modelData.label
                        valueText: modelData.value
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                visible: dialog.refund.remainingNote !== ""
                implicitHeight: remaining.implicitHeight + 20
                color: CheckoutPalette.noticeFill
                border.color: CheckoutPalette.noticeBorder
                radius: 8
                Text {
                    id: remaining
                    objectName: "refund-remaining-note"
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
                    text: dialog.refund.remainingNote
                    color: CheckoutPalette.noticeInk
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }
            Text {
                objectName: "refund-manual-help"
                Layout.fillWidth: true
                visible: dialog.refund.manualActionRequired
                text: PosI18n.t("refund.manual_confirm_help")
                color: PosKit.secondaryInk
                font.pixelSize: 14
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }
    }

    actions: [
        PosDialogButton {
            objectName: "refund-cancel"
            visible: dialog.formWithPayments
            variant: "text"
            text: PosI18n.t("common.cancel")
            onClicked: dialog.refund.close(false)
        },
        PosDialogButton {
            objectName: "refund-confirm"
            visible: dialog.formWithPayments
            enabled: dialog.refund.canConfirm
            variant: "filled"
            accent: PosKit.danger
            iconName: "payments"
            text: PosI18n.t("refund.confirm")
            onClicked: dialog.refund.confirm()
        },
        PosDialogButton {
            objectName: "refund-close"
            visible: (dialog.view === "form" && !dialog.refund.hasPayments)
                     || dialog.view === "reconciliation"
            variant: dialog.view === "reconciliation" ? "text" : "filled"
            text: PosI18n.t("common.close")
            onClicked: dialog.refund.close(false)
        },
        PosDialogButton {
            objectName: "refund-retry"
            visible: dialog.view === "reconciliation"
            variant: "filled"
            iconName: "sync"
            text: PosI18n.t("common.retry")
            onClicked: dialog.refund.retry()
        },
        PosDialogButton {
            objectName: "refund-manual-later"
            visible: dialog.view === "done" && dialog.refund.manualActionRequired
            variant: "text"
            text: PosI18n.t("refund.manual_later")
            onClicked: dialog.refund.close(true)
        },
        PosDialogButton {
            objectName: "refund-manual-confirm"
            visible: dialog.view === "done" && dialog.refund.manualActionRequired
            variant: "filled"
            accent: PosKit.danger
            iconName: "check_circle"
            text: PosI18n.t("refund.manual_confirm")
            onClicked: dialog.refund.confirmManualRefund()
        },
        PosDialogButton {
            objectName: "refund-done"
            visible: dialog.view === "done" && !dialog.refund.manualActionRequired
            variant: "filled"
            text: PosI18n.t("common.done")
            onClicked: dialog.refund.close(true)
        }
    ]
}
