import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The terminal's settings dialog: six tabs in a column on the left, the selected tab's pane on
// the right. Every colour follows the skin on screen, so a previewed skin recolours it at once.
PosModalDialog {
    id: dialog

    readonly property AppearanceDialogState dialogState: session
    readonly property int currentTab: dialogState ? dialogState.selectedTab : 0
    readonly property var tabs: AppearanceDialogs.tabs(PosI18n.langCode)

    objectName: "appearance-dialog"
    maxWidth: 1080
    maxHeight: 720
    implicitHeight: 720

    Binding {
        target: dialog.dialogState
        property: "langCode"
        value: PosI18n.langCode
    }

    contentItem: ColumnLayout {
        spacing: 0

        PosDialogHeader {
            Layout.fillWidth: true
            icon: "settings"
            title: PosI18n.t("top.settings")
            subtitle: SettingsTexts.t("dialog.subtitle", PosI18n.langCode)
            color: PosTheme.primary
            onCloseRequested: dialog.session.dismiss()
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Rectangle {
                objectName: "appearance-dialog-tabs"
                Layout.fillHeight: true
                Layout.preferredWidth: 176
                color: PosTheme.surfaceTint
                // Only the bottom start corner is rounded, like the dialog's.
                radius: PosKit.dialogRadius
                Rectangle {
                    anchors { top: parent.top; left: parent.left; right: parent.right }
                    height: PosKit.dialogRadius
                    color: parent.color
                }
                Rectangle {
                    anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
                    width: PosKit.dialogRadius
                    color: parent.color
                }

                ColumnLayout {
                    anchors { fill: parent; margins: 10 }
                    spacing: 8
                    Repeater {
                        model: dialog.tabs
                        SettingsTab {
                            required property int index
                            required property var modelData
                            objectName: "appearance-dialog-tab-" + index
                            Layout.fillWidth: true
                            iconName: modelData.icon
                            label: modelData.label
                            selected: dialog.currentTab === index
                            onClicked: dialog.dialogState.selectedTab = index
                        }
                    }
                    Item { Layout.fillHeight: true }
                    SettingsHintCard {
                        objectName: "appearance-dialog-hint"
                        Layout.fillWidth: true
                        iconName: "info"
                        text: SettingsTexts.t("dialog.hint", PosI18n.langCode)
                    }
                }
            }

            Loader {
                id: paneLoader
                objectName: "appearance-dialog-pane"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 18
                sourceComponent: [appearancePane, alertsPane, printingPane, receiptsPane, syncPane,
                                  updatesPane][dialog.currentTab]
            }
        }
    }

    Component {
        id: appearancePane
        AppearancePane { dialogState: dialog.dialogState }
    }
    Component {
        id: alertsPane
        AlertsPane {}
    }
    Component {
        id: printingPane
        PrintingSettingsPane {}
    }
    Component {
        id: receiptsPane
        ReceiptsPane { receipts: dialog.dialogState.receipts }
    }
    Component {
        id: updatesPane
        UpdateSettingsPane {}
    }
    Component {
        id: syncPane
        SyncSettingsPane {}
    }
}
