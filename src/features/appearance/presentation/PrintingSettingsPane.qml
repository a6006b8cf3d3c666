import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The Printing tab: the terminal's own printers, then how printing works for the restaurant.
Flickable {
    id: pane
    objectName: "printing-settings-scroll-view"

    contentWidth: width
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    ColumnLayout {
        id: column
        width: pane.width
        spacing: 14

        SettingsPaneTitle {
            Layout.fillWidth: true
            title: AppearanceDialogs.tabLabel(2, PosI18n.langCode)
            subtitle: PrinterLabels.t("pane.subtitle", PosI18n.langCode)
        }

        PrinterSettingsCard {
            objectName: "printer-settings"
            Layout.fillWidth: true
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 12
            rowSpacing: 12
            Repeater {
                model: [
                    { icon: "print", title: "pane.bindingTitle", text: "pane.bindingText" },
                    { icon: "receipt_long", title: "pane.receiptTitle", text: "pane.receiptText" },
                    { icon: "kitchen", title: "pane.ticketsTitle", text: "pane.ticketsText" },
                    { icon: "error", title: "pane.retryTitle", text: "pane.retryText" }
                ]
                SettingInfoCard {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    iconName: modelData.icon
                    title: PrinterLabels.t(modelData.title, PosI18n.langCode)
                    body: PrinterLabels.t(modelData.text, PosI18n.langCode)
                }
            }
        }

        SettingsHintCard {
            Layout.fillWidth: true
            iconName: "info"
            text: PrinterLabels.t("pane.hint", PosI18n.langCode)
        }
    }
}
