import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The Receipts tab: the restaurant's receipt routes and footer, and this terminal's reprint
// switch. Nothing is stored until "Save receipt settings", except the refund route fix.
Item {
    id: pane

    required property ReceiptSettingsPaneState receipts

    BusyIndicator {
        objectName: "receipts-loading"
        anchors.centerIn: parent
        visible: pane.receipts.loading
        running: visible
    }

    ColumnLayout {
        anchors.fill: parent
        visible: !pane.receipts.loading
        spacing: 12

        SettingsPaneTitle {
            Layout.fillWidth: true
            title: AppearanceDialogs.tabLabel(3, PosI18n.langCode)
            subtitle: SettingsTexts.t("receipts.subtitle", PosI18n.langCode)
        }

        Flickable {
            id: scroller
            objectName: "receipts-scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: list.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            ColumnLayout {
                id: list
                width: scroller.width
                spacing: 10

                SettingsHintCard {
                    objectName: "receipts-error"
                    Layout.fillWidth: true
                    visible: pane.receipts.error !== ""
                    iconName: "error"
                    text: pane.receipts.error
                }
                PosDialogButton {
                    objectName: "receipts-retry"
                    visible: pane.receipts.error !== ""
                    variant: "outlined"
                    iconName: "refresh"
                    text: PosI18n.t("common.retry")
                    onClicked: pane.receipts.retry()
                }

                ReceiptRouteStatusRow {
                    objectName: "receipts-route-checkout"
                    Layout.fillWidth: true
                    iconName: "point_of_sale"
                    title: SettingsTexts.t("receipts.checkout", PosI18n.langCode)
                    subtitle: SettingsTexts.t("receipts.checkoutLine", PosI18n.langCode)
                    ready: pane.receipts.customerReceiptRouteReady
                }
                ReceiptRouteStatusRow {
                    objectName: "receipts-route-guest-check"
                    Layout.fillWidth: true
                    iconName: "receipt_long"
                    title: SettingsTexts.t("receipts.guestCheck", PosI18n.langCode)
                    subtitle: SettingsTexts.t("receipts.guestCheckLine", PosI18n.langCode)
                    ready: pane.receipts.guestCheckRouteReady
                }
                ReceiptRouteStatusRow {
                    objectName: "receipts-route-production"
                    Layout.fillWidth: true
                    iconName: "soup_kitchen"
                    title: SettingsTexts.t("receipts.production", PosI18n.langCode)
                    subtitle: SettingsTexts.t("receipts.productionLine", PosI18n.langCode)
                    ready: pane.receipts.productionRouteReady
                }
                ReceiptRouteStatusRow {
                    objectName: "receipts-route-refund"
                    Layout.fillWidth: true
                    iconName: "undo"
                    title: SettingsTexts.t("receipts.refund", PosI18n.langCode)
                    subtitle: SettingsTexts.t("receipts.refundLine", PosI18n.langCode)
                    ready: pane.receipts.refundReceiptRouteReady
                }
                PosDialogButton {
                    objectName: "receipts-route-fix"
                    Layout.alignment: Qt.AlignRight
                    visible: pane.receipts.showsRouteFix
                    enabled: !pane.receipts.saving
                    variant: "outlined"
                    iconName: "link"
                    text: SettingsTexts.t("receipts.routeFix", PosI18n.langCode)
                    onClicked: pane.receipts.requestRefundReceiptRoute()
                }
                ReceiptSwitchRow {
                    objectName: "receipts-footer-switch"
                    Layout.fillWidth: true
                    iconName: "notes"
                    title: SettingsTexts.t("receipts.footerSwitch", PosI18n.langCode)
                    subtitle: SettingsTexts.t("receipts.footerSwitchLine", PosI18n.langCode)
                    value: pane.receipts.footerEnabled
                    interactive: pane.receipts.canUpdate
                    onToggled: value => pane.receipts.footerEnabled = value
                }
                ReceiptSwitchRow {
                    objectName: "receipts-reprint-switch"
                    Layout.fillWidth: true
                    iconName: "print"
                    title: SettingsTexts.t("receipts.reprint", PosI18n.langCode)
                    subtitle: SettingsTexts.t("receipts.reprintLine", PosI18n.langCode)
                    value: pane.receipts.reprintEnabled
                    onToggled: value => pane.receipts.reprintEnabled = value
                }
                PosVirtualInputField {
                    objectName: "receipts-footer-field"
                    Layout.fillWidth: true
                    controller: pane.receipts.footer
                    keyboardType: "text"
                    label: SettingsTexts.t("receipts.footerLabel", PosI18n.langCode)
                    hint: SettingsTexts.t("receipts.footerHint", PosI18n.langCode)
                    maxLength: 120
                    maxLines: 2
                    enabled: pane.receipts.footerFieldEnabled
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Text {
                objectName: "receipts-note"
                Layout.fillWidth: true
                text: SettingsTexts.t(pane.receipts.noteName, PosI18n.langCode)
                color: PosKit.secondaryInk
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            PosDialogButton {
                objectName: "receipts-save"
                variant: "filled"
                iconName: pane.receipts.saving ? "" : "save"
                enabled: pane.receipts.canSave
                text: SettingsTexts.t("receipts.save", PosI18n.langCode)
                onClicked: pane.receipts.requestSave()
                BusyIndicator {
                    anchors { verticalCenter: parent.verticalCenter; left: parent.left; leftMargin: 10 }
                    width: 16
                    height: 16
                    padding: 0
                    visible: pane.receipts.saving
                    running: visible
                }
            }
        }
    }
}
