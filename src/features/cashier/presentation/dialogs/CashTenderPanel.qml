pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The cash handed over: the amount, quick amounts, what is still due or the change, and a
// keypad, also usable from a hardware keyboard. Its state edits the text; this file lays it out.
FocusScope {
    id: panel

    required property CashTenderPanelState tender
    readonly property bool sideBySide: tender.sideBySide(width)
    // The panel wants to be seen whole: shown, or an amount typed (the change beside it).
    signal revealRequested()

    objectName: "cash-tender-panel"
    implicitHeight: frame.implicitHeight

    // Once shown the panel takes the keys and selects the proposed amount, so the first digit
    // typed replaces it.
    function takeKeys() {
        if (!panel.visible)
            return
        panel.forceActiveFocus()
        panel.tender.selectAll()
        panel.revealRequested()
    }
    Component.onCompleted: Qt.callLater(panel.takeKeys)
    onVisibleChanged: if (visible) Qt.callLater(panel.takeKeys)

    Connections {
        target: panel.tender
        function onTextEdited() { panel.revealRequested() }
    }

    Keys.onPressed: (event) => {
        if (panel.tender.handleKey(event.key, event.text))
            event.accepted = true
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        implicitHeight: grid.implicitHeight + 24
        color: PosKit.messageFill
        border.color: PosTheme.border
        radius: 10

        GridLayout {
            id: grid
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
            columns: panel.sideBySide ? 2 : 1
            columnSpacing: 12
            rowSpacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 5
                Layout.alignment: Qt.AlignTop
                spacing: 10

                // The amount: read only, the keypad types into it.
                Rectangle {
                    id: display
                    objectName: "cash-tender-display"
                    Layout.fillWidth: true
                    implicitHeight: 64
                    radius: 8
                    color: "white"
                    border.width: panel.activeFocus ? 2 : 1
                    border.color: panel.activeFocus ? PosTheme.primary : PosTheme.border
                    Accessible.role: Accessible.EditableText
                    Accessible.name: PosI18n.t("settlement.cash_received")
                    Accessible.description: panel.tender.text
                    Accessible.readOnly: true

                    TapHandler {
                        onTapped: {
                            panel.forceActiveFocus()
                            panel.tender.selectAll()
                        }
                    }
                    Text {
                        anchors { left: parent.left; top: parent.top; leftMargin: 12; topMargin: 6 }
                        text: PosI18n.t("settlement.cash_received")
                        color: PosKit.secondaryInk
                        font.pixelSize: 12
                        textFormat: Text.PlainText
                    }
                    RowLayout {
                        anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                                  leftMargin: 12; rightMargin: 4; bottomMargin: 4 }
                        spacing: 6
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: amountText.implicitHeight
                            color: "transparent"
                            Rectangle {
                                // The selection a typed digit replaces.
                                visible: panel.tender.allSelected
                                anchors { left: amountText.left; verticalCenter: amountText.verticalCenter }
                                width: amountText.contentWidth
                                height: amountText.contentHeight
                                color: Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.18)
                            }
                            Text {
                                id: amountText
                                objectName: "cash-tender-text"
                                anchors.left: parent.left
                                text: panel.tender.text === "" ? " " : panel.tender.text
                                color: PosKit.valueInk
                                font.pixelSize: 28
                                font.weight: 900
                                textFormat: Text.PlainText
                            }
                        }
                        Text {
                            text: panel.tender.currency
                            color: PosKit.secondaryInk
                            font.pixelSize: 15
                            font.weight: 800
                            textFormat: Text.PlainText
                        }
                        PosIconButton {
                            objectName: "cash-tender-clear"
                            iconName: "close"
                            tooltip: PosI18n.t("settlement.clear_input")
                            onClicked: panel.tender.clear()
                        }
                    }
                }

                Flow {
                    objectName: "cash-tender-quick-amounts"
                    Layout.fillWidth: true
                    spacing: 7
                    Repeater {
                        model: panel.tender.quickAmounts
                        AbstractButton {
                            id: quick
                            required property var modelData
                            required property int index
                            objectName: "cash-tender-quick-" + index
                            implicitWidth: quickLabel.implicitWidth + 24
                            implicitHeight: 40
                            focusPolicy: Qt.NoFocus
                            onClicked: {
                                panel.forceActiveFocus()
                                panel.tender.chooseQuickAmount(index)
                            }
                            background: Rectangle {
                                radius: 8
                                color: quick.modelData.selected
                                       ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.12)
                                       : "white"
                                border.width: quick.modelData.selected ? 1.5 : 1
                                border.color: quick.modelData.selected ? PosTheme.primary : PosTheme.border
                            }
                            contentItem: Text {
                                id: quickLabel
                                text: quick.modelData.label
                                color: quick.modelData.selected ? PosTheme.primaryDeep : PosTheme.ink
                                font.pixelSize: 14
                                font.weight: 800
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }

                // What the amount means against the due.
                Rectangle {
                    id: status
                    objectName: "cash-tender-status"
                    readonly property color ink: panel.tender.statusTone === "exact" ? CheckoutPalette.exactInk
                                                 : panel.tender.statusTone === "change" ? CheckoutPalette.changeInk
                                                                                        : CheckoutPalette.shortfallInk
                    Layout.fillWidth: true
                    implicitHeight: statusRow.implicitHeight + 20
                    radius: 8
                    color: panel.tender.statusTone === "exact" ? CheckoutPalette.exactFill
                           : panel.tender.statusTone === "change" ? CheckoutPalette.changeFill
                                                                  : CheckoutPalette.shortfallFill
                    border.color: Qt.rgba(ink.r, ink.g, ink.b, 0.35)
                    RowLayout {
                        id: statusRow
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
                        spacing: 10
                        PosIcon {
                            name: panel.tender.statusTone === "exact" ? "check_circle"
                                  : panel.tender.statusTone === "change" ? "payments" : "error"
                            size: 22
                            color: status.ink
                        }
                        Text {
                            Layout.fillWidth: true
                            text: panel.tender.statusLabel
                            color: status.ink
                            font.pixelSize: 15
                            font.weight: 800
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                        }
                        Text {
                            objectName: "cash-tender-status-amount"
                            text: panel.tender.statusAmount
                            color: status.ink
                            font.pixelSize: 20
                            font.weight: 900
                            textFormat: Text.PlainText
                        }
                    }
                }
            }

            GridLayout {
                objectName: "cash-tender-keypad"
                Layout.fillWidth: true
                Layout.preferredWidth: 4
                Layout.alignment: Qt.AlignTop
                columns: 3
                columnSpacing: 6
                rowSpacing: 6
                Accessible.name: PosI18n.t("settlement.cash_keypad")
                // Digits keep their order in every script direction.
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true

                Repeater {
                    model: ["7", "8", "9", "4", "5", "6", "1", "2", "3", "sep", "0", "back"]
                    AbstractButton {
                        id: key
                        required property string modelData
                        objectName: "cash-key-" + modelData
                        Layout.fillWidth: true
                        implicitHeight: 48
                        focusPolicy: Qt.NoFocus
                        Accessible.name: modelData === "back" ? PosI18n.t("settlement.backspace") : keyLabel.text
                        ToolTip.visible: modelData === "back" && hovered
                        ToolTip.text: PosI18n.t("settlement.backspace")
                        onClicked: {
                            panel.forceActiveFocus()
                            if (modelData === "back")
                                panel.tender.backspace()
                            else
                                panel.tender.append(modelData === "sep" ? "." : modelData)
                        }
                        background: Rectangle {
                            radius: 8
                            color: key.pressed ? PosKit.mutedKeyFace : "white"
                            border.color: PosTheme.border
                        }
                        contentItem: Item {
                            Text {
                                id: keyLabel
                                anchors.centerIn: parent
                                visible: key.modelData !== "back"
                                text: key.modelData === "sep" ? panel.tender.decimalSeparator : key.modelData
                                color: PosTheme.ink
                                font.pixelSize: 20
                                font.weight: 800
                                textFormat: Text.PlainText
                            }
                            PosIcon {
                                anchors.centerIn: parent
                                visible: key.modelData === "back"
                                name: "backspace"
                                size: 22
                                color: PosTheme.ink
                            }
                        }
                    }
                }
            }
        }
    }
}
