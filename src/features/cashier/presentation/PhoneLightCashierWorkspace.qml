import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The cashier screen on a phone: one pane at a time over a bottom bar of three destinations
// (ticket, order, tables). The highlighted destination follows only the cashier's taps.
Rectangle {
    id: phone
    objectName: "cashier-phone-workspace"

    // The cashier controller (Cashier).
    property alias cashier: view.cashier

    color: PosTheme.background

    PhoneLightCashierWorkspaceState {
        id: view
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Loader {
            objectName: "cashier-phone-page"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 8
            sourceComponent: view.selectedTab === 0 ? ticketPage : rightPage
        }

        Rectangle {
            objectName: "cashier-phone-navigation"
            Layout.fillWidth: true
            Layout.preferredHeight: 62
            color: "white"

            Rectangle {
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: 1
                color: PosTheme.border
            }

            Row {
                anchors.fill: parent
                Repeater {
                    model: 3
                    delegate: AbstractButton {
                        id: tab
                        required property int index
                        readonly property bool selected: view.selectedTab === index
                        objectName: "cashier-phone-tab-" + index
                        width: phone.width / 3
                        height: 62
                        focusPolicy: Qt.NoFocus
                        Accessible.name: view.tabLabels[index]
                        onClicked: view.chooseTab(index)

                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 6
                            width: 56
                            height: 28
                            radius: 14
                            color: tab.selected ? PosTheme.background : "transparent"
                            PosIcon {
                                anchors.centerIn: parent
                                name: view.tabIcons[tab.index]
                                size: 22
                                color: tab.selected ? PosTheme.primary : PosTheme.ink
                            }
                        }
                        Text {
                            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; bottomMargin: 6 }
                            text: view.tabLabels[tab.index]
                            color: tab.selected ? PosTheme.primary : PosTheme.ink
                            font.pixelSize: 12
                            font.weight: tab.selected ? 800 : 600
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }
    }

    Component {
        id: ticketPage
        TicketPanel {
            cashier: view.cashier
            compact: true
        }
    }
    Component {
        id: rightPage
        RightWorkPanel {
            cashier: view.cashier
        }
    }
}
