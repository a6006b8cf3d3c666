import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The benefits of the ticket, opened by showCashierBenefitsDialog: the policy strip, three
// tabs, and while the loaded order's price is locked an amber strip that says so. A tab's
// content exists only while it is shown, so it starts again from the ticket each time.
PosModalDialog {
    id: root

    readonly property CashierBenefitsDialogState benefits: session
    property int tab: 0

    objectName: "cashier-benefits-dialog"
    screenMargin: 18
    maxWidth: 900
    maxHeight: parent ? Math.min(640, parent.height - 36) : 0
    height: Math.max(0, Math.min(maxHeight, roomHeight))

    contentItem: ColumnLayout {
        spacing: 0

        Component.onCompleted: root.benefits.view = this

        PosDialogHeader {
            Layout.fillWidth: true
            icon: "local_offer"
            title: root.benefits.title
            subtitle: root.benefits.subtitle
            color: PosTheme.primary
            onCloseRequested: root.session.dismiss()
        }

        DiscountPolicyNotice {
            Layout.fillWidth: true
            langCode: root.benefits.langCode
        }

        TabBar {
            id: tabs
            objectName: "benefits-tabs"
            Layout.fillWidth: true
            currentIndex: root.tab
            onCurrentIndexChanged: root.tab = currentIndex
            Repeater {
                model: root.benefits.tabs
                TabButton {
                    id: tabButton
                    required property var modelData
                    required property int index
                    objectName: "benefits-tab-" + index
                    focusPolicy: Qt.NoFocus
                    Accessible.name: modelData.label
                    contentItem: Row {
                        spacing: 6
                        Item {
                            width: Math.max(0, (tabButton.availableWidth - tabFace.implicitWidth) / 2)
                            height: 1
                        }
                        Row {
                            id: tabFace
                            spacing: 6
                            PosIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: tabButton.modelData.icon
                                size: 18
                                color: tabButton.checked ? PosTheme.primary : PosKit.secondaryInk
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: tabButton.modelData.label
                                color: tabButton.checked ? PosTheme.primary : PosKit.secondaryInk
                                font.pixelSize: 14
                                font.weight: 800
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "benefits-lock-strip"
            Layout.fillWidth: true
            visible: root.benefits.priceLocked
            implicitHeight: visible ? lockRow.implicitHeight + 16 : 0
            color: "#FFF3CD"
            border.color: "#FFCA28"
            RowLayout {
                id: lockRow
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                          leftMargin: 16; rightMargin: 16 }
                spacing: 10
                PosIcon {
                    name: "lock"
                    size: 20
                    color: "#7A4F01"
                }
                Text {
                    Layout.fillWidth: true
                    text: root.benefits.lockText
                    color: "#7A4F01"
                    font.pixelSize: 14
                    font.weight: 700
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }
        }

        Loader {
            id: page
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: root.tab === 0 ? itemPage : root.tab === 1 ? orderPage : promotionPage
        }
    }

    Component {
        id: itemPage
        CashierBenefitsItemPanel {
            dialog: root.benefits
        }
    }
    Component {
        id: orderPage
        CashierBenefitsOrderPanel {
            dialog: root.benefits
        }
    }
    Component {
        id: promotionPage
        CashierBenefitsPromotionPanel {
            dialog: root.benefits
        }
    }
}
