import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// One printer being edited: switch, connection type, name, purpose and paper, its endpoint,
// its status line and whether it is the default cashier printer. It edits its form in place
// and reports every edit; the owner applies the rules and saves.
Rectangle {
    id: card

    required property PrinterProfileForm form
    property bool canRemove: false
    property bool testRunning: false

    signal edited()
    signal refreshSystemPrinters()
    signal defaultRequested(bool value)
    signal removeRequested()
    signal testPrintRequested()

    implicitHeight: column.implicitHeight + 28
    radius: 8
    color: PosTheme.surfaceTint
    border.color: card.form.enabled
                  ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.34)
                  : PosTheme.border

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
        spacing: 10

        Flow {
            id: firstRow
            Layout.fillWidth: true
            spacing: 10

            Switch {
                objectName: "printer-enabled-" + card.form.id
                height: PosKit.fieldMinHeight + 6
                focusPolicy: Qt.NoFocus
                checked: card.form.enabled
                onToggled: {
                    const wanted = checked
                    checked = Qt.binding(() => card.form.enabled)
                    card.form.enabled = wanted
                    card.edited()
                }
            }
            Item {
                width: chip.implicitWidth
                height: PosKit.fieldMinHeight + 6
                PrinterConnectionTypeChip {
                    id: chip
                    anchors.verticalCenter: parent.verticalCenter
                    connectionType: card.form.connectionType
                }
            }
            PosVirtualInputField {
                objectName: "printer-name-" + card.form.id
                width: Math.max(180, Math.min(280, firstRow.width * 0.32))
                controller: card.form.name
                keyboardType: "text"
                label: PrinterLabels.t("card.name", PosI18n.langCode)
                onChanged: card.edited()
            }
            SettingsDropDown {
                objectName: "printer-purpose-" + card.form.id
                width: 230
                label: PrinterLabels.t("card.purpose", PosI18n.langCode)
                options: PrinterLabels.purposeOptions(PosI18n.langCode)
                currentIndex: card.form.purpose
                onChosen: value => {
                    card.form.purpose = value
                    card.edited()
                }
            }
            SettingsDropDown {
                objectName: "printer-paper-" + card.form.id
                width: 170
                label: PrinterLabels.t("card.paper", PosI18n.langCode)
                options: PrinterLabels.paperWidthOptions(PosI18n.langCode)
                currentIndex: card.form.paperWidth
                onChosen: value => {
                    card.form.paperWidth = value
                    card.edited()
                }
            }
            PosDialogButton {
                objectName: "printer-test-print-" + card.form.id
                height: PosKit.fieldMinHeight + 6
                variant: "outlined"
                iconName: card.testRunning ? "" : "receipt_long"
                enabled: !card.testRunning && card.form.canPrint
                text: PrinterLabels.t("card.testPrint", PosI18n.langCode)
                onClicked: card.testPrintRequested()
                BusyIndicator {
                    anchors { verticalCenter: parent.verticalCenter; left: parent.left; leftMargin: 10 }
                    width: 16
                    height: 16
                    padding: 0
                    visible: card.testRunning
                    running: visible
                }
            }
            Item {
                visible: card.canRemove
                width: PosKit.iconButtonSize
                height: PosKit.fieldMinHeight + 6
                PosIconButton {
                    objectName: "printer-remove-" + card.form.id
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "delete"
                    iconColor: PosKit.danger
                    tooltip: PrinterLabels.t("card.remove", PosI18n.langCode)
                    onClicked: card.removeRequested()
                }
            }
        }

        PrinterEndpointFields {
            Layout.fillWidth: true
            form: card.form
            onEdited: card.edited()
            onRefreshRequested: card.refreshSystemPrinters()
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            PosIcon {
                name: card.form.canPrint ? "check_circle" : "info"
                size: 18
                color: card.form.canPrint ? SettingsPalette.good : PosKit.secondaryInk
            }
            Text {
                objectName: "printer-status-" + card.form.id
                Layout.fillWidth: true
                text: card.form.statusText
                color: card.form.canPrint ? SettingsPalette.savedInk : PosKit.secondaryInk
                font.pixelSize: 13
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
        }

        PrinterFallbackSelector {
            objectName: "printer-default-" + card.form.id
            Layout.fillWidth: true
            selected: card.form.defaultForUnmatched
            help: card.form.defaultHelp
            onRequested: value => card.defaultRequested(value)
        }
    }
}
