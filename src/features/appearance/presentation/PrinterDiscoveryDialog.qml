import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The LAN printer search, opened with a PrinterDiscoveryDialogState as its session. It closes
// only through its close button or by binding a printer.
PosModalDialog {
    id: dialog

    readonly property PrinterDiscoveryDialogState search: session

    objectName: "printer-discovery-dialog"
    maxWidth: 700
    maxHeight: 560
    implicitHeight: 560
    closesOnOutsideTap: false

    contentItem: ColumnLayout {
        spacing: 0
        PosDialogHeader {
            Layout.fillWidth: true
            icon: "wifi_find"
            title: PrinterLabels.t("settings.search", PosI18n.langCode)
            color: PosTheme.primary
            onCloseRequested: dialog.session.dismiss()
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 16
            spacing: 12
            // A column, not the layout, stacks the intro and the chip rows: it follows the
            // height of chips that wrap onto a second row, so that nothing is drawn over them.
            Column {
                Layout.fillWidth: true
                spacing: 12
                Text {
                    width: parent.width
                    text: PrinterLabels.t("discovery.intro", PosI18n.langCode)
                    color: PosKit.secondaryInk
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                PrinterChoiceChips {
                    width: parent.width
                    namePrefix: "discovery-purpose-"
                    options: PrinterLabels.purposeOptions(PosI18n.langCode)
                    value: dialog.search.purpose
                    onPicked: value => dialog.search.purpose = value
                }
                PrinterChoiceChips {
                    width: parent.width
                    namePrefix: "discovery-paper-"
                    label: PrinterLabels.t("pick.paper", PosI18n.langCode)
                    options: PrinterLabels.paperWidthOptions(PosI18n.langCode)
                    value: dialog.search.paperWidth
                    onPicked: value => dialog.search.paperWidth = value
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ColumnLayout {
                    anchors.centerIn: parent
                    visible: dialog.search.busy
                    spacing: 10
                    BusyIndicator {
                        objectName: "discovery-searching"
                        Layout.alignment: Qt.AlignHCenter
                        running: parent.visible
                    }
                    Text {
                        text: PrinterLabels.t("discovery.searching", PosI18n.langCode)
                        color: PosTheme.ink
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        textFormat: Text.PlainText
                    }
                }
                PrinterDiscoveryMessage {
                    objectName: "discovery-failed"
                    anchors.centerIn: parent
                    visible: !dialog.search.busy && dialog.search.errorText !== ""
                    iconName: "error"
                    title: PrinterLabels.t("discovery.failed", PosI18n.langCode)
                    detail: dialog.search.errorText
                }
                PrinterDiscoveryMessage {
                    objectName: "discovery-empty"
                    anchors.centerIn: parent
                    visible: !dialog.search.busy && dialog.search.errorText === ""
                             && dialog.search.rows.length === 0
                    iconName: "router"
                    title: PrinterLabels.t("discovery.empty", PosI18n.langCode)
                    detail: PrinterLabels.t("discovery.emptyDetail", PosI18n.langCode)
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
                        objectName: "discovery-printer-" + index
                        width: ListView.view.width
                        iconName: "print"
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
                    text: PrinterLabels.t("discovery.tip", PosI18n.langCode)
                    color: PosKit.secondaryInk
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                PosDialogButton {
                    objectName: "discovery-search-again"
                    variant: "outlined"
                    iconName: "refresh"
                    enabled: !dialog.search.busy
                    text: PrinterLabels.t("discovery.again", PosI18n.langCode)
                    onClicked: dialog.search.searchAgain()
                }
            }
        }
    }
}
