import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The bound member and the ticket's benefits in one row; taps open the member lookup or the
// benefits dialog, and a draft's member can be removed.
RowLayout {
    id: summary
    objectName: "ticket-benefits-summary"

    property var facts: ({})

    signal memberTapped()
    signal benefitsTapped()
    signal clearTapped()

    spacing: 6

    CashierInfoChip {
        objectName: "ticket-member-chip"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        visible: summary.facts.memberShown === true
        icon: "verified_user"
        label: summary.facts.memberText || ""
        MouseArea {
            anchors.fill: parent
            enabled: summary.facts.memberTappable === true
            onClicked: summary.memberTapped()
        }
    }
    CashierInfoChip {
        objectName: "ticket-benefits-chip"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        visible: summary.facts.benefitsShown === true
        icon: summary.facts.benefitsIcon || "local_offer"
        label: summary.facts.benefitsText || ""
        MouseArea {
            anchors.fill: parent
            enabled: summary.facts.benefitsTappable === true
            onClicked: summary.benefitsTapped()
        }
    }
    PosIconButton {
        objectName: "ticket-member-clear"
        visible: summary.facts.clearShown === true
        implicitWidth: 28
        implicitHeight: 28
        iconName: "close"
        tooltip: summary.facts.clearTooltip || ""
        onClicked: summary.clearTapped()
    }
}
