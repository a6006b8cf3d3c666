import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The paired Bluetooth printers, opened with a BluetoothPrinterDialogState as its session. It
// closes only through its close button or by binding a device.
PosModalDialog {
    id: dialog

    readonly property BluetoothPrinterDialogState search: session

    objectName: "bluetooth-printer-dialog"
    maxWidth: 700
    maxHeight: 560
    implicitHeight: 560
    closesOnOutsideTap: false

    contentItem: ColumnLayout {
        spacing: 0
        PosDialogHeader {
            Layout.fillWidth: true
            icon: "bluetooth"
            title: PrinterLabels.t("bluetooth.title", PosI18n.langCode)
            color: PosTheme.primary
            onCloseRequested: dialog.session.dismiss()
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 16
            spacing: 12
            Rectangle {
                objectName: "bluetooth-banner"
                Layout.fillWidth: true
                implicitHeight: banner.implicitHeight + 24
                radius: 8
                color: Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.07)
                border.color: Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.24)
                RowLayout {
                    id: banner
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                    spacing: 10
                    PosIcon {
                        Layout.alignment: Qt.AlignTop
                        name: "info"
                        size: 21
                        color: PosTheme.primary
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: dialog.search.bannerTitle
                            color: PosTheme.primaryDeep
                            font.pixelSize: 14
                            font.weight: 800
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                        }
                        Text {
                            Layout.fillWidth: true
                            text: dialog.search.bannerText
                            color: PosKit.secondaryInk
                            font.pixelSize: 12
                            lineHeight: 1.3
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
            PrinterChoiceChips {
                Layout.fillWidth: true
                namePrefix: "bluetooth-purpose-"
                options: PrinterLabels.purposeOptions(PosI18n.langCode)
                value: dialog.search.purpose
                onPicked: value => dialog.search.purpose = value
            }
            PrinterChoiceChips {
                Layout.fillWidth: true
                namePrefix: "bluetooth-paper-"
                label: PrinterLabels.t("pick.paper", PosI18n.langCode)
                options: PrinterLabels.paperWidthOptions(PosI18n.langCode)
                value: dialog.search.paperWidth
                onPicked: value => dialog.search.paperWidth = value
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ColumnLayout {
                    anchors.centerIn: parent
                    visible: dialog.search.busy
                    spacing: 10
                    BusyIndicator {
                        objectName: "bluetooth-loading"
                        Layout.alignment: Qt.AlignHCenter
                        running: parent.visible
                    }
                    Text {
                        text: PrinterLabels.t("bluetooth.loading", PosI18n.langCode)
                        color: PosTheme.ink
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        textFormat: Text.PlainText
                    }
                }
                PrinterDiscoveryMessage {
                    objectName: "bluetooth-failed"
                    anchors.centerIn: parent
                    visible: !dialog.search.busy && dialog.search.errorText !== ""
                    iconName: "error"
                    title: PrinterLabels.t("bluetooth.failed", PosI18n.langCode)
                    detail: dialog.search.errorText
                }
                PrinterDiscoveryMessage {
                    objectName: "bluetooth-empty"
                    anchors.centerIn: parent
                    visible: !dialog.search.busy && dialog.search.errorText === ""
                             && dialog.search.rows.length === 0
                    iconName: "bluetooth_disabled"
                    title: PrinterLabels.t("bluetooth.empty", PosI18n.langCode)
                    detail: dialog.search.bannerText
                }
                ListView {
                    anchors.fill: parent
                    visible: !dialog.search.busy && dialog.search.errorText === ""
                    clip: true
                    spacing: 8
                    boundsBehavior: Flickable.StopAtBounds
                    model: dialog.search.rows
                    delegate: PrinterPickTile {
                        required property var modelData
                        required property int index
                        objectName: "bluetooth-device-" + index
                        width: ListView.view.width
                        iconName: "bluetooth"
                        title: modelData.title
                        subtitle: modelData.subtitle
                        bound: modelData.bound
                        onBindRequested: dialog.search.bind(index)
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Text {
                    Layout.fillWidth: true
                    text: PrinterLabels.t("bluetooth.hint", PosI18n.langCode)
                    color: PosKit.secondaryInk
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                PosDialogButton {
                    objectName: "bluetooth-reload"
                    variant: "outlined"
                    iconName: "refresh"
                    enabled: !dialog.search.busy
                    text: PrinterLabels.t("bluetooth.reload", PosI18n.langCode)
                    onClicked: dialog.search.reload()
                }
            }
        }
    }
}
