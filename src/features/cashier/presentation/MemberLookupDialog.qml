pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The member dialog, opened by showPOSMemberLookupDialog: the read-only card of a price-locked
// order, the member search, or the coupon step of the chosen member. Its state decides every
// text and step; this file only lays them out.
PosStyledDialog {
    id: dialog

    readonly property MemberLookupDialogState lookup: session

    objectName: "member-lookup-dialog"
    icon: "person_search"
    title: PosI18n.t("member.lookup_title")
    subtitle: PosI18n.t("member.lookup_subtitle")
    maxWidth: 700
    maxHeight: parent ? parent.height * 0.82 : 0
    bodyPadding: 18

    Item {
        implicitHeight: 480

        // 1. Who the member of a price-locked order is.
        Rectangle {
            objectName: "member-lookup-read-only"
            visible: dialog.lookup.view === "readOnly"
            anchors.centerIn: parent
            width: Math.min(440, parent.width)
            height: card.implicitHeight + 40
            radius: 12
            color: "transparent"
            border.color: PosKit.outline

            ColumnLayout {
                id: card
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 20 }
                spacing: 10
                PosIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: dialog.lookup.memberLinked ? "how_to_reg" : "person_off"
                    size: 44
                    color: dialog.lookup.memberLinked ? PosTheme.primary : PosKit.secondaryInk
                }
                Text {
                    Layout.fillWidth: true
                    text: dialog.lookup.readOnlyMemberLine
                    color: PosTheme.ink
                    font.pixelSize: 20
                    font.weight: 800
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
                Text {
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: dialog.lookup.readOnlyFacts
                    color: PosKit.secondaryInk
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
                Text {
                    Layout.fillWidth: true
                    text: dialog.lookup.lockedText
                    color: PosKit.secondaryInk
                    font.pixelSize: 13
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }
        }

        // 2. The search and its results.
        ColumnLayout {
            visible: dialog.lookup.view === "search"
            anchors.fill: parent
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                PosVirtualInputField {
                    id: searchField
                    objectName: "member-lookup-search"
                    Layout.fillWidth: true
                    controller: dialog.lookup.searchField
                    keyboardType: "search"
                    label: PosI18n.t("member.search_hint")
                    leadingIcon: "search"
                    maxLength: 200
                    autofocus: true
                    onSubmitted: dialog.lookup.search()
                }
                PosIconButton {
                    objectName: "member-lookup-search-button"
                    iconName: Qt.application.layoutDirection === Qt.RightToLeft ? "arrow_back" : "arrow_forward"
                    tooltip: PosI18n.t("member.search")
                    enabled: !dialog.lookup.busy
                    onClicked: dialog.lookup.search()
                }
            }
            Text {
                objectName: "member-lookup-message"
                Layout.fillWidth: true
                visible: text !== ""
                text: dialog.lookup.message
                color: CashierAdjustmentPalette.errorInk
                font.pixelSize: 14
                font.bold: true
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                BusyIndicator {
                    anchors.centerIn: parent
                    running: dialog.lookup.busy
                    visible: running
                }
                ListView {
                    id: results
                    objectName: "member-lookup-results"
                    anchors.fill: parent
                    visible: !dialog.lookup.busy && count > 0
                    clip: true
                    model: dialog.lookup.results
                    boundsBehavior: Flickable.StopAtBounds
                    delegate: Item {
                        id: row
                        required property var modelData
                        required property int index
                        width: results.width
                        implicitHeight: rowLayout.implicitHeight + 20
                        height: implicitHeight

                        RowLayout {
                            id: rowLayout
                            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
                            spacing: 12
                            PosIcon {
                                name: "account_circle"
                                size: 36
                                color: PosKit.secondaryInk
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    Layout.fillWidth: true
                                    text: row.modelData.label
                                    color: PosTheme.ink
                                    font.pixelSize: 16
                                    font.bold: true
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    horizontalAlignment: Text.AlignLeft
                                    textFormat: Text.PlainText
                                }
                                Repeater {
                                    model: row.modelData.lines
                                    delegate: Text {
                                        required property string modelData
                                        Layout.fillWidth: true
                                        text: modelData
                                        color: PosKit.secondaryInk
                                        font.pixelSize: 13
                                        elide: Text.ElideRight
                                        horizontalAlignment: Text.AlignLeft
                                        textFormat: Text.PlainText
                                    }
                                }
                            }
                            PosDialogButton {
                                objectName: "member-lookup-select-" + row.index
                                text: PosI18n.t("member.select")
                                iconName: "check"
                                enabled: row.modelData.canSelect
                                onClicked: dialog.lookup.selectMember(row.index)
                            }
                        }
                        Rectangle {
                            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                            height: 1
                            visible: row.index < results.count - 1
                            color: PosKit.outline
                        }
                    }
                }
                Text {
                    objectName: "member-lookup-hint"
                    anchors.centerIn: parent
                    width: parent.width
                    visible: !dialog.lookup.busy && results.count === 0
                    text: dialog.lookup.emptyHint
                    color: PosKit.secondaryInk
                    font.pixelSize: 15
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }
        }

        // 3. The chosen member's coupons.
        ColumnLayout {
            visible: dialog.lookup.view === "coupons"
            anchors.fill: parent
            spacing: 10

            Text {
                objectName: "member-lookup-coupon-subtitle"
                Layout.fillWidth: true
                text: dialog.lookup.couponSubtitle
                color: PosTheme.ink
                font.pixelSize: 16
                font.bold: true
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            PosDialogButton {
                objectName: "member-lookup-no-coupon"
                Layout.fillWidth: true
                variant: "outlined"
                iconName: "block"
                text: dialog.lookup.noCouponLabel
                onClicked: dialog.lookup.continueWithoutCoupon()
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ListView {
                    id: couponList
                    objectName: "member-lookup-coupons"
                    anchors.fill: parent
                    visible: count > 0
                    clip: true
                    spacing: 8
                    model: dialog.lookup.coupons
                    boundsBehavior: Flickable.StopAtBounds
                    delegate: Rectangle {
                        id: coupon
                        required property var modelData
                        required property int index
                        width: couponList.width
                        height: couponLayout.implicitHeight + 24
                        radius: 10
                        color: "transparent"
                        border.color: PosKit.outline

                        RowLayout {
                            id: couponLayout
                            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
                            spacing: 12
                            PosIcon {
                                name: "local_offer"
                                size: 24
                                color: PosTheme.primary
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    Layout.fillWidth: true
                                    text: coupon.modelData.label
                                    color: PosTheme.ink
                                    font.pixelSize: 16
                                    font.weight: 800
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    horizontalAlignment: Text.AlignLeft
                                    textFormat: Text.PlainText
                                }
                                Repeater {
                                    model: coupon.modelData.lines
                                    delegate: Text {
                                        required property string modelData
                                        Layout.fillWidth: true
                                        text: modelData
                                        color: PosKit.secondaryInk
                                        font.pixelSize: 13
                                        elide: Text.ElideRight
                                        horizontalAlignment: Text.AlignLeft
                                        textFormat: Text.PlainText
                                    }
                                }
                            }
                            PosDialogButton {
                                objectName: "member-lookup-use-coupon-" + coupon.index
                                text: PosI18n.t("member.use_coupon")
                                onClicked: dialog.lookup.useCoupon(coupon.index)
                            }
                        }
                    }
                }
                Text {
                    objectName: "member-lookup-no-coupons"
                    anchors.centerIn: parent
                    width: parent.width
                    visible: couponList.count === 0
                    text: dialog.lookup.noCouponsText
                    color: PosKit.secondaryInk
                    font.pixelSize: 15
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }
        }
    }

    actions: [
        PosDialogButton {
            objectName: "member-lookup-back"
            visible: dialog.lookup.showBack
            variant: "text"
            iconName: Qt.application.layoutDirection === Qt.RightToLeft ? "arrow_forward" : "arrow_back"
            text: PosI18n.t("common.back")
            onClicked: dialog.lookup.back()
        },
        PosDialogButton {
            objectName: "member-lookup-clear"
            visible: dialog.lookup.showClear
            variant: "text"
            iconName: "person_remove"
            text: PosI18n.t("member.clear")
            onClicked: dialog.lookup.clearMember()
        },
        PosDialogButton {
            objectName: "member-lookup-cancel"
            variant: "text"
            text: PosI18n.t("common.cancel")
            onClicked: dialog.lookup.cancel()
        }
    ]
}
