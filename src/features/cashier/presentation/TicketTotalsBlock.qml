import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The ticket's worth under the lines: amount, discount, tax, what is due and, for a partly paid
// bill, what was collected. The ticket panel shows it in two parts: the figures, which scroll
// with the lines, and what is due, which stays in view under them.
Rectangle {
    id: totals

    property var facts: ({})
    // The amount, discount and tax rows.
    property bool figuresShown: true
    // The due row and the collected line.
    property bool dueShown: true
    // A line above the block; off where it continues the block above it. Only the rows a part
    // shows carry their names.
    property bool topLine: true

    // The figures' part ends where the due part goes on, 4 above its row.
    readonly property real topPadding: figuresShown ? 8 : 4
    implicitHeight: column.implicitHeight + topPadding + (dueShown ? 8 : 0)
    color: PosTheme.surfaceTint

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        visible: totals.topLine
        height: 1
        color: PosTheme.border
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: totals.topPadding; leftMargin: 12; rightMargin: 12 }
        spacing: 0
        CashierTotalRow {
            objectName: totals.figuresShown ? "ticket-total-subtotal" : ""
            Layout.fillWidth: true
            visible: totals.figuresShown
            label: totals.facts.subtotalLabel || ""
            value: totals.facts.subtotalText || ""
        }
        CashierTotalRow {
            objectName: totals.figuresShown ? "ticket-total-discount" : ""
            Layout.fillWidth: true
            visible: totals.figuresShown
            label: totals.facts.discountLabel || ""
            value: totals.facts.discountText || ""
        }
        CashierTotalRow {
            objectName: totals.figuresShown ? "ticket-total-tax" : ""
            Layout.fillWidth: true
            visible: totals.figuresShown && totals.facts.taxShown === true
            label: totals.facts.taxLabel || ""
            value: totals.facts.taxText || ""
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: totals.figuresShown ? 4 : 0
            visible: totals.dueShown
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
                objectName: totals.dueShown ? "ticket-total-due" : ""
                text: totals.facts.dueText || ""
                color: PosTheme.primaryDeep
                font.pixelSize: 24
                font.weight: 900
                textFormat: Text.PlainText
            }
        }
        Text {
            objectName: totals.dueShown ? "ticket-total-progress" : ""
            Layout.fillWidth: true
            visible: totals.dueShown && totals.facts.progressShown === true
            text: totals.facts.progressText || ""
            color: "#757575"
            font.pixelSize: 12
            font.weight: 800
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
        }
    }
}
