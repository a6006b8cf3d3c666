import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// Where one printer is reached, by its connection type: IP and port, Bluetooth name and
// address, or a USB printer of this computer. Every edit is reported through `edited`.
ColumnLayout {
    id: fields

    required property PrinterProfileForm form

    signal edited()
    signal refreshRequested()

    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        visible: fields.form.connectionType === 0
        spacing: 10
        PosVirtualInputField {
            objectName: "printer-host-" + fields.form.id
            Layout.fillWidth: true
            controller: fields.form.host
            keyboardType: "networkAddress"
            label: PrinterLabels.t("card.ip", PosI18n.langCode)
            hint: "192.168.1.xxx"
            onChanged: fields.edited()
        }
        PosVirtualInputField {
            objectName: "printer-port-" + fields.form.id
            Layout.preferredWidth: 120
            controller: fields.form.port
            keyboardType: "integer"
            maxLength: 5
            label: PrinterLabels.t("card.port", PosI18n.langCode)
            onChanged: fields.edited()
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: fields.form.connectionType === 1
        spacing: 10
        PosVirtualInputField {
            objectName: "printer-bluetooth-name-" + fields.form.id
            Layout.fillWidth: true
            controller: fields.form.bluetoothDeviceName
            keyboardType: "text"
            label: PrinterLabels.t("card.bluetoothName", PosI18n.langCode)
            onChanged: fields.edited()
        }
        PosVirtualInputField {
            objectName: "printer-bluetooth-address-" + fields.form.id
            Layout.preferredWidth: 220
            controller: fields.form.bluetoothAddress
            keyboardType: "networkAddress"
            label: PrinterLabels.t("card.bluetoothAddress", PosI18n.langCode)
            onChanged: fields.edited()
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: fields.form.connectionType === 2
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            // Built again from scratch whenever the list or the choice changes.
            Loader {
                id: usbLoader
                Layout.fillWidth: true
                readonly property string key: fields.form.usbDropdownKey
                onKeyChanged: {
                    active = false
                    active = true
                }
                sourceComponent: SettingsDropDown {
                    objectName: usbLoader.key
                    label: PrinterLabels.t("card.usb", PosI18n.langCode)
                    hint: PrinterLabels.t(fields.form.systemPrintersLoading ? "card.usbLoading"
                                                                            : "card.usbHint",
                                          PosI18n.langCode)
                    options: fields.form.usbOptions
                    currentIndex: fields.form.usbIndex
                    enabled: !fields.form.systemPrintersLoading
                    onChosen: value => {
                        fields.form.chooseUsbPrinter(value)
                        fields.edited()
                    }
                }
            }
            AbstractButton {
                id: refresh
                objectName: "printer-usb-refresh-" + fields.form.id
                implicitWidth: PosKit.iconButtonSize + 6
                implicitHeight: PosKit.iconButtonSize + 6
                enabled: !fields.form.systemPrintersLoading
                focusPolicy: Qt.NoFocus
                hoverEnabled: true
                ToolTip.text: PrinterLabels.t("card.usbRefresh", PosI18n.langCode)
                ToolTip.visible: hovered
                Accessible.name: ToolTip.text
                onClicked: fields.refreshRequested()
                background: Rectangle {
                    radius: 8
                    color: "white"
                    border.color: PosTheme.border
                }
                contentItem: Item {
                    PosIcon {
                        anchors.centerIn: parent
                        visible: !fields.form.systemPrintersLoading
                        name: "refresh"
                        size: 20
                        color: PosTheme.ink
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        padding: 0
                        visible: fields.form.systemPrintersLoading
                        running: visible
                    }
                }
            }
        }
        Text {
            objectName: "printer-usb-help-" + fields.form.id
            Layout.fillWidth: true
            text: fields.form.usbHelp
            color: fields.form.usbHelpIsError ? SettingsPalette.failure : PosKit.secondaryInk
            font.pixelSize: 12
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
    }
}
