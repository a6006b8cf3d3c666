pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The configuration of one dish before it goes onto the ticket, opened by showItemSpecDialog:
// its tags and allergens, its combo groups and option groups, and the unit price with
// everything chosen. Its state decides every text, choice and price; this file lays them out.
PosModalDialog {
    id: dialog

    readonly property ItemSpecDialogState spec: session

    objectName: "item-spec-dialog"
    maxWidth: 560
    maxHeight: parent ? parent.height * 0.84 : 0
    closesOnOutsideTap: true

    contentItem: ColumnLayout {
        spacing: 0

        PosDialogHeader {
            Layout.fillWidth: true
            icon: "tune"
            title: dialog.spec.title
            subtitle: dialog.spec.subtitle
            color: PosTheme.primary
            onCloseRequested: dialog.session.dismiss()
        }

        Flickable {
            id: scroller
            objectName: "item-spec-body"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            implicitHeight: contentHeight
            contentWidth: width
            contentHeight: body.implicitHeight + 32
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {
                policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            Column {
                id: body
                x: 16
                y: 16
                width: scroller.width - 32

                Flow {
                    objectName: "item-spec-tags"
                    visible: dialog.spec.tagChips.length > 0
                    width: parent.width
                    spacing: 6
                    bottomPadding: 12

                    Repeater {
                        model: dialog.spec.tagChips
                        MenuBadgeChip {
                            required property var modelData
                            look: modelData
                        }
                    }
                }

                Item {
                    visible: dialog.spec.allergenChips.length > 0
                    width: parent.width
                    implicitHeight: visible ? allergens.implicitHeight + 16 : 0

                    Rectangle {
                        id: allergens
                        objectName: "item-spec-allergens"
                        width: parent.width
                        implicitHeight: allergenColumn.implicitHeight + 20
                        radius: 8
                        color: Qt.rgba(0.976, 0.451, 0.086, 0.08)
                        border.width: 1
                        border.color: Qt.rgba(0.976, 0.451, 0.086, 0.24)

                        Column {
                            id: allergenColumn
                            x: 10
                            y: 10
                            width: parent.width - 20
                            spacing: 8

                            Text {
                                width: parent.width
                                text: dialog.spec.allergenHeading
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignLeft
                                font.pixelSize: 13
                                font.weight: 800
                                color: PosTheme.ink
                            }
                            Flow {
                                width: parent.width
                                spacing: 6
                                Repeater {
                                    model: dialog.spec.allergenChips
                                    MenuBadgeChip {
                                        required property var modelData
                                        look: modelData
                                    }
                                }
                            }
                        }
                    }
                }

                Repeater {
                    model: dialog.spec.comboGroups

                    Item {
                        id: comboSlot
                        required property var modelData
                        width: body.width
                        implicitHeight: selector.implicitHeight + 16

                        ComboGroupSelector {
                            id: selector
                            objectName: "item-spec-combo-group-" + comboSlot.modelData.id
                            width: parent.width
                            group: comboSlot.modelData
                            onOptionSelected: optionId => dialog.spec.selectCombo(
                                                  comboSlot.modelData.id, optionId)
                            onOptionStepped: (optionId, delta) => dialog.spec.stepCombo(
                                                 comboSlot.modelData.id, optionId, delta)
                            onComponentSelected: (optionId, groupId, specOptionId) =>
                                                 dialog.spec.selectComponentSpec(optionId, groupId,
                                                                                 specOptionId)
                            onComponentStepped: (optionId, groupId, specOptionId, delta) =>
                                                dialog.spec.stepComponentSpec(optionId, groupId,
                                                                              specOptionId, delta)
                        }
                    }
                }

                Repeater {
                    model: dialog.spec.specGroups

                    Column {
                        id: specGroup
                        required property var modelData
                        objectName: "item-spec-group-" + modelData.id
                        width: body.width
                        spacing: 8
                        bottomPadding: 14

                        Row {
                            width: parent.width
                            spacing: 6

                            PosIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "tune"
                                size: 18
                                color: PosTheme.primaryDeep
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: specGroup.modelData.name
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignLeft
                                font.pixelSize: 15
                                font.weight: 800
                                color: PosTheme.ink
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: text !== ""
                                text: specGroup.modelData.note
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignLeft
                                font.pixelSize: 12
                                font.bold: specGroup.modelData.noteIsRequired
                                color: specGroup.modelData.noteIsRequired ? PosTheme.primaryDeep
                                                                          : PosKit.secondaryInk
                            }
                        }

                        Flow {
                            width: parent.width
                            spacing: 8

                            Repeater {
                                model: specGroup.modelData.options

                                Item {
                                    id: optionSlot
                                    required property var modelData
                                    objectName: "item-spec-option-" + specGroup.modelData.id + "-"
                                                + modelData.id
                                    implicitWidth: modelData.pill ? pill.implicitWidth
                                                                  : chip.implicitWidth
                                    implicitHeight: 34

                                    ItemQuantityPill {
                                        id: pill
                                        visible: optionSlot.modelData.pill
                                        label: optionSlot.modelData.label
                                        quantity: optionSlot.modelData.quantity
                                        onStepped: delta => dialog.spec.stepSpecOption(
                                                       specGroup.modelData.id,
                                                       optionSlot.modelData.id, delta)
                                    }
                                    ItemOptionChip {
                                        id: chip
                                        visible: !optionSlot.modelData.pill
                                        text: optionSlot.modelData.label
                                        selected: optionSlot.modelData.selected
                                        onClicked: dialog.spec.tapSpecOption(
                                                       specGroup.modelData.id,
                                                       optionSlot.modelData.id)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: PosTheme.border
        }

        // Price, then Cancel and the confirm button: one row when there is room, else the price
        // above the buttons.
        GridLayout {
            id: footer
            readonly property bool oneRow: dialog.spec.footerInOneRow(width)
            Layout.fillWidth: true
            Layout.margins: 16
            columns: oneRow ? 2 : 1
            rowSpacing: 8
            columnSpacing: 8

            Text {
                objectName: "item-spec-price"
                Layout.fillWidth: true
                text: dialog.spec.priceText
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                font.pixelSize: 20
                font.weight: 800
                color: PosTheme.ink
            }
            Item {
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                Layout.fillWidth: !footer.oneRow
                implicitWidth: cancel.implicitWidth + buttons.spacing + confirm.implicitWidth
                implicitHeight: buttons.implicitHeight

                // Right-aligned, wrapping under each other when they do not fit.
                Flow {
                    id: buttons
                    width: parent.width
                    spacing: 8
                    layoutDirection: Qt.RightToLeft

                    PosDialogButton {
                        id: confirm
                        objectName: "item-spec-confirm"
                        implicitHeight: Math.max(44, PosKit.actionButtonHeight)
                        variant: "filled"
                        iconName: "add"
                        enabled: dialog.spec.canConfirm
                        text: dialog.spec.confirmLabel
                        onClicked: dialog.spec.confirm()
                    }
                    PosDialogButton {
                        id: cancel
                        objectName: "item-spec-cancel"
                        variant: "text"
                        text: dialog.spec.cancelLabel
                        onClicked: dialog.session.dismiss()
                    }
                }
            }
        }
    }
}
