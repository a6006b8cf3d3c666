import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The guests of a dine-in draft: minus (from 2 on), the count, plus.
RowLayout {
    id: guests

    property string label
    property int count: 1
    property bool canDecrease: false

    signal changed(int count)

    spacing: 6

    PosIcon { name: "group"; size: 17; color: PosTheme.primary }
    Text {
        text: guests.label
        color: PosTheme.ink
        font.pixelSize: 12
        font.weight: 800
        textFormat: Text.PlainText
    }
    TicketRoundButton {
        objectName: "ticket-guest-minus"
        diameter: 24
        iconName: "remove"
        enabled: guests.canDecrease
        onClicked: guests.changed(guests.count - 1)
    }
    Text {
        objectName: "ticket-guest-value"
        Layout.preferredWidth: 34
        text: guests.count
        color: PosTheme.ink
        font.pixelSize: 14
        font.weight: 900
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }
    TicketRoundButton {
        objectName: "ticket-guest-plus"
        diameter: 24
        iconName: "add"
        onClicked: guests.changed(guests.count + 1)
    }
}
