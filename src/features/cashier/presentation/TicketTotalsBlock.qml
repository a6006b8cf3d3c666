import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The ticket's worth under the lines: amount, discount, tax, what is due and, for a partly paid
// bill, what was collected.
Rectangle {
    id: totals
    objectName: "ticket-totals"

    property var facts: ({})

    implicitHeight: column.implicitHeight + 16
    color: PosTheme.surfaceTint

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: PosTheme.border
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8; leftMargin: 12; rightMargin: 12 }
        spacing: 0
        CashierTotalRow {
            objectName: "ticket-total-subtotal"
            Layout.fillWidth: true
            label: totals.facts.subtotalLabel || ""
            value: totals.facts.subtotalText || ""
        }
        CashierTotalRow {
            objectName: "ticket-total-discount"
            Layout.fillWidth: true
            label: totals.facts.discountLabel || ""
            value: totals.facts.discountText || ""
        }
        CashierTotalRow {
            objectName: "ticket-total-tax"
            Layout.fillWidth: true
            visible: totals.facts.taxShown === true
            label: totals.facts.taxLabel || ""
            value: totals.facts.taxText || ""
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            Text {
                Layout.fillWidth: true
                text: totals.facts.dueLabel || ""
                color: PosTheme.ink
                font.pixelSize: 17
                font.weight: 800
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Text {
                objectName: "ticket-total-due"
                text: totals.facts.dueText || ""
                color: PosTheme.primaryDeep
                font.pixelSize: 24
                font.weight: 900
                textFormat: Text.PlainText
            }
        }
        Text {
            objectName: "ticket-total-progress"
            Layout.fillWidth: true
            visible: totals.facts.progressShown === true
            text: totals.facts.progressText || ""
            color: "#757575"
            font.pixelSize: 12
            font.weight: 800
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
        }
    }
}
