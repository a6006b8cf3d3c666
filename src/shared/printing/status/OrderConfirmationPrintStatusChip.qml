import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// How far an order's confirmation print got, at a glance: an icon and the status text on one
// line of a pill whose colours carry the state. `orderConfirmationPrint` is the order's
// "order_confirmation_print" member as the service sent it.
Rectangle {
    id: chip

    property var orderConfirmationPrint: null

    implicitWidth: row.implicitWidth + 22
    implicitHeight: 28
    radius: height / 2
    color: status.background
    Accessible.role: Accessible.StaticText
    Accessible.name: status.statusText

    OrderConfirmationPrintStatusView {
        id: status
        orderConfirmationPrint: chip.orderConfirmationPrint ?? null
        langCode: PosI18n.langCode
    }

    RowLayout {
        id: row
        anchors { fill: parent; leftMargin: 10; rightMargin: 12 }
        spacing: 6

        Item {
            id: glyph
            objectName: "order-confirmation-print-chip-icon"

            // The kit draws most of the symbols; the two it lacks are drawn here on its grid.
            readonly property string name: status.icon
            readonly property bool drawnHere: name === "print_disabled" || name === "hourglass"

            Layout.preferredWidth: 16
            Layout.preferredHeight: 16

            PosIcon {
                anchors.fill: parent
                size: 16
                color: status.foreground
                name: glyph.name === "print_disabled" ? "print" : (glyph.drawnHere ? "" : glyph.name)
            }

            Canvas {
                id: canvas
                anchors.fill: parent
                visible: glyph.drawnHere

                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.scale(width / 24, height / 24)
                    ctx.lineCap = "round"
                    ctx.lineJoin = "round"
                    if (glyph.name === "print_disabled") {
                        // A slash over the printer, set off from it by a gap in the pill colour.
                        ctx.strokeStyle = chip.color
                        ctx.lineWidth = 4.6
                        ctx.beginPath(); ctx.moveTo(3, 3); ctx.lineTo(21, 21); ctx.stroke()
                        ctx.strokeStyle = status.foreground
                        ctx.lineWidth = 1.8
                        ctx.beginPath(); ctx.moveTo(3, 3); ctx.lineTo(21, 21); ctx.stroke()
                    } else if (glyph.name === "hourglass") {
                        ctx.strokeStyle = status.foreground
                        ctx.fillStyle = status.foreground
                        ctx.lineWidth = 1.8
                        ctx.beginPath()
                        ctx.moveTo(5.5, 2.5); ctx.lineTo(18.5, 2.5)
                        ctx.moveTo(5.5, 21.5); ctx.lineTo(18.5, 21.5)
                        ctx.moveTo(7, 2.5); ctx.lineTo(7, 7); ctx.lineTo(12, 12)
                        ctx.lineTo(7, 17); ctx.lineTo(7, 21.5)
                        ctx.moveTo(17, 2.5); ctx.lineTo(17, 7); ctx.lineTo(12, 12)
                        ctx.lineTo(17, 17); ctx.lineTo(17, 21.5)
                        ctx.stroke()
                        ctx.beginPath()
                        ctx.moveTo(9, 19.5); ctx.lineTo(15, 19.5); ctx.lineTo(12, 16.5)
                        ctx.closePath()
                        ctx.fill()
                    }
                }

                Connections {
                    target: status
                    function onChanged() { canvas.requestPaint() }
                }
            }
        }

        Text {
            objectName: "order-confirmation-print-chip-text"
            Layout.fillWidth: true
            text: status.statusText
            color: status.foreground
            font.pixelSize: 13
            font.weight: 800
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }
}
