import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quorvale.Pos

// The terminal's own printers: one profile card per printer, in a panel with its status.
Item {
    id: card

    readonly property PrinterSettingsCardState cardState: logic

    implicitHeight: logic.loading ? loadingHint.implicitHeight : panel.implicitHeight


    PrinterSettingsCardState {
        id: logic
        langCode: PosI18n.langCode
        context: card
    }

    SettingsHintCard {
        id: loadingHint
        objectName: "printer-settings-loading"
        width: parent.width
        visible: logic.loading
        iconName: "print"
        text: PrinterLabels.t("settings.loading", PosI18n.langCode)
    }

    Rectangle {
        id: panel
        objectName: "printer-settings-card"
        width: parent.width
        visible: !logic.loading
        implicitHeight: content.implicitHeight + 32
        radius: 8
        color: "white"
        border.color: PosTheme.border

        ColumnLayout {
            id: content
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                PosIcon {
                    name: "router"
                    size: 22
                    color: PosTheme.primary
                }
                Text {
                    Layout.fillWidth: true
                    text: PrinterLabels.t("settings.title", PosI18n.langCode)
                    color: PosTheme.ink
                    font.pixelSize: 16
                    font.weight: 800
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                PosDialogButton {
                    objectName: "printer-search-lan"
                    variant: "outlined"
                    iconName: "wifi_find"
                    enabled: !logic.locked
                    text: PrinterLabels.t("settings.search", PosI18n.langCode)
                    onClicked: logic.requestDiscovery()
                }
                AddPrinterTypeButton {
                    enabled: !logic.locked
                    entries: logic.addPrinterEntries
                    onChosen: type => logic.chooseAddPrinterType(type)
                }
            }
            Text {
                Layout.fillWidth: true
                text: PrinterLabels.t("settings.recommendation", PosI18n.langCode)
                color: PosKit.secondaryInk
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            ProgressBar {
                objectName: "printer-binding-issues-loading"
                Layout.fillWidth: true
                Layout.preferredHeight: 2
                visible: logic.bindingIssuesLoading
                indeterminate: true
            }
            PrinterBindingIssuesCard {
                objectName: "printer-binding-issues"
                Layout.fillWidth: true
                visible: logic.bindingIssueRows.length > 0
                rows: logic.bindingIssueRows
                takingOverPrinterId: logic.takingOverPrinterId
                locked: logic.saving
                onTakeOverRequested: printerId => logic.requestTakeOver(printerId)
            }
            Rectangle {
                objectName: "printer-settings-status"
                Layout.fillWidth: true
                visible: logic.status !== ""
                readonly property color tone: logic.statusIsError ? SettingsPalette.failure
                                                                  : SettingsPalette.good
                implicitHeight: statusText.implicitHeight + 20
                radius: 8
                color: Qt.rgba(tone.r, tone.g, tone.b, 0.08)
                border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.32)
                Text {
                    id: statusText
                    objectName: "printer-settings-status-text"
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                              margins: 12 }
                    text: logic.status
                    color: parent.tone
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }
            Flickable {
                id: list
                objectName: "printer-profile-list"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(360, profiles.implicitHeight)
                contentWidth: width
                contentHeight: profiles.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentHeight > height
                clip: true
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                Column {
                    id: profiles
                    width: list.width
                    spacing: 10
                    Repeater {
                        model: logic.forms
                        PrinterProfileCard {
                            required property var modelData
                            objectName: "printer-profile-card-" + modelData.id
                            width: profiles.width
                            form: modelData
                            enabled: !logic.locked
                            canRemove: logic.canRemove
                            testRunning: logic.testPrintProfileId === modelData.id
                            onTestPrintRequested: logic.requestTestPrint(modelData)
                            onEdited: logic.handleProfileChanged(modelData)
                            onRefreshSystemPrinters: logic.refreshSystemPrinters()
                            onDefaultRequested: value => logic.setDefault(modelData, value)
                            onRemoveRequested: logic.removePrinter(modelData)
                        }
                    }
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                PosDialogButton {
                    objectName: "save-printer-bindings-button"
                    variant: "filled"
                    iconName: logic.saving ? "" : "save"
                    enabled: !logic.locked
                    text: PrinterLabels.t("settings.save", PosI18n.langCode)
                    onClicked: logic.requestSave()
                    BusyIndicator {
                        anchors { verticalCenter: parent.verticalCenter; left: parent.left; leftMargin: 10 }
                        width: 16
                        height: 16
                        padding: 0
                        visible: logic.saving
                        running: visible
                        Material.accent: "white"
                    }
                }
                PosDialogButton {
                    objectName: "printer-route-test-button"
                    variant: "outlined"
                    iconName: logic.routeTesting ? "" : "alt_route"
                    enabled: !logic.locked && !logic.routeTesting
                    text: PrinterLabels.t("settings.routeTest", PosI18n.langCode)
                    onClicked: logic.requestRouteTest()
                    BusyIndicator {
                        anchors { verticalCenter: parent.verticalCenter; left: parent.left; leftMargin: 10 }
                        width: 16
                        height: 16
                        padding: 0
                        visible: logic.routeTesting
                        running: visible
                    }
                }
                Text {
                    height: PosKit.actionButtonHeight
                    text: PrinterLabels.t("settings.tip", PosI18n.langCode)
                    color: PosKit.secondaryInk
                    font.pixelSize: 12
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
