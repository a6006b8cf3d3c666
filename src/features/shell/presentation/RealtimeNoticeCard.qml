import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// One realtime notice: its kind's icon, title, time, message, facts, and the buttons staff act
// with. Everything it shows and does comes from its state; the card takes no tap of its own.
Rectangle {
    id: card
    objectName: "realtime-notice-card-" + eventKey

    required property string eventKey

    RealtimeNoticeCardState {
        id: facts
        view: card
        eventKey: card.eventKey
    }

    // A card whose notice has left the list, or has no text, is not shown.
    visible: facts.shown
    implicitHeight: facts.shown ? body.implicitHeight + 24 : 0
    radius: 12
    color: "white"
    border.color: Qt.rgba(facts.accent.r, facts.accent.g, facts.accent.b, 0.36)

    RowLayout {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 40
            implicitHeight: 40
            radius: 10
            color: Qt.rgba(facts.accent.r, facts.accent.g, facts.accent.b, 0.12)
            PosIcon {
                anchors.centerIn: parent
                name: facts.icon
                size: 22
                color: facts.accent
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    objectName: "realtime-notice-title"
                    Layout.fillWidth: true
                    text: facts.title
                    color: PosTheme.ink
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Text {
                    text: facts.clockText
                    color: PosKit.secondaryInk
                    font.pixelSize: 12
                    textFormat: Text.PlainText
                }
            }
            Text {
                Layout.fillWidth: true
                visible: text !== ""
                text: facts.message
                color: PosTheme.ink
                font.pixelSize: 13
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Flow {
                objectName: "realtime-notice-chips"
                Layout.fillWidth: true
                visible: facts.chips.length > 0 || facts.showPrintStatus
                spacing: 6
                Repeater {
                    model: facts.chips
                    delegate: NoticeMetaChip {
                        required property var modelData
                        objectName: "realtime-notice-chip"
                        text: modelData.text
                        urgent: modelData.urgent
                    }
                }
                OrderConfirmationPrintStatusChip {
                    visible: facts.showPrintStatus
                    orderConfirmationPrint: facts.printStatus
                }
            }
            // The row of buttons of the notice's kind. Staff decide in the narrow arrangement of
            // the dialog kit's decision rows: the shelf and the side panel are never wide enough
            // for one row. Labels take more lines where half the card's width does not hold them.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: facts.actionRow === RealtimeNoticeCardState.OrderRow
                spacing: 8
                PosDialogButton {
                    wrapsLabel: true
                    Layout.alignment: Qt.AlignLeft
                    objectName: "realtime-notice-later"
                    variant: "text"
                    enabled: !facts.processing
                    text: facts.texts.later
                    onClicked: facts.later()
                }
                PosDialogButton {
                    wrapsLabel: true
                    Layout.fillWidth: true
                    objectName: "realtime-notice-print"
                    variant: "outlined"
                    iconName: "print"
                    enabled: facts.canPrint
                    text: facts.printLabel
                    onClicked: facts.printOrderConfirmation()
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    PosDialogButton {
                        wrapsLabel: true
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.fillHeight: true
                        objectName: "realtime-notice-reject"
                        variant: "text"
                        accent: PosKit.danger
                        enabled: !facts.processing
                        text: facts.texts.reject
                        onClicked: facts.reject()
                    }
                    PosDialogButton {
                        wrapsLabel: true
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.fillHeight: true
                        objectName: "realtime-notice-accept"
                        iconName: facts.processing ? "hourglass_empty" : "check"
                        enabled: !facts.processing
                        text: facts.texts.accept
                        onClicked: facts.accept()
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: facts.actionRow === RealtimeNoticeCardState.PaymentRow
                spacing: 8
                PosDialogButton {
                    wrapsLabel: true
                    Layout.alignment: Qt.AlignLeft
                    objectName: "payment-notice-later"
                    variant: "text"
                    enabled: !facts.processing
                    text: PosI18n.t("payment_gate.later")
                    onClicked: facts.later()
                }
                PosDialogButton {
                    wrapsLabel: true
                    Layout.fillWidth: true
                    objectName: "payment-notice-print-confirmation"
                    variant: "outlined"
                    iconName: "print"
                    enabled: !facts.processing
                    text: PosI18n.t("payment_gate.print_confirmation")
                    onClicked: facts.printPaymentConfirmation()
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    PosDialogButton {
                        wrapsLabel: true
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.fillHeight: true
                        objectName: "payment-notice-cancel-unpaid"
                        variant: "text"
                        accent: PosKit.danger
                        enabled: !facts.processing
                        text: PosI18n.t("payment_gate.cancel_unpaid")
                        onClicked: facts.cancelUnpaid()
                    }
                    PosDialogButton {
                        wrapsLabel: true
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.fillHeight: true
                        objectName: "payment-notice-collect-payment"
                        iconName: "payments"
                        enabled: !facts.processing
                        text: PosI18n.t("payment_gate.collect_payment")
                        onClicked: facts.collect()
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: facts.actionRow === RealtimeNoticeCardState.TransferRow
                spacing: 8
                Item { Layout.fillWidth: true }
                PosDialogButton {
                    wrapsLabel: true
                    // Short: the button beside it gives way first.
                    Layout.minimumWidth: implicitWidth
                    objectName: "realtime-notice-later"
                    variant: "text"
                    text: facts.texts.later
                    onClicked: facts.later()
                }
                PosDialogButton {
                    wrapsLabel: true
                    objectName: "realtime-notice-review"
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    Layout.minimumWidth: 0
                    iconName: "fact_check"
                    text: facts.texts.review
                    onClicked: facts.openTransferReview()
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: facts.actionRow === RealtimeNoticeCardState.WaiterCallRow
                spacing: 8
                Item { Layout.fillWidth: true }
                PosDialogButton {
                    wrapsLabel: true
                    // Short: the button beside it gives way first.
                    Layout.minimumWidth: implicitWidth
                    objectName: "realtime-notice-later"
                    variant: "text"
                    text: facts.texts.later
                    onClicked: facts.later()
                }
                PosDialogButton {
                    wrapsLabel: true
                    objectName: "realtime-notice-resolve"
                    text: facts.texts.resolve
                    onClicked: facts.resolveWaiterCall()
                }
            }
            RealtimeItemBatchNoticeActions {
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: facts.actionRow === RealtimeNoticeCardState.ItemBatchRow
                notice: facts
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: facts.actionRow === RealtimeNoticeCardState.AcknowledgeRow
                Item { Layout.fillWidth: true }
                PosDialogButton {
                    wrapsLabel: true
                    objectName: "realtime-notice-got-it"
                    variant: "text"
                    text: facts.texts.gotIt
                    onClicked: facts.later()
                }
            }
        }
    }
}
