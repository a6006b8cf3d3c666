import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The coloured bar across the top of the shell: who is signed in where, the module tabs, and the
// terminal-wide controls. A phone gets the compact bar: a module menu, the title, language,
// bell, printer trouble and lock.
Rectangle {
    id: bar
    objectName: "pos-shell-top-bar"

    required property PosShellState shell

    signal languageChosen(string code)

    implicitHeight: shell.compact ? 58 : 64
    color: PosTheme.primary

    // A soft shadow below the bar.
    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.bottom }
        height: 6
        gradient: Gradient {
            GradientStop { position: 0; color: PosKit.softShadow }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: bar.shell.compact ? compactBar : fullBar
    }

    Component {
        id: fullBar

        RowLayout {
            spacing: 10

            ColumnLayout {
                Layout.leftMargin: 16
                Layout.preferredWidth: 220
                Layout.maximumWidth: 220
                spacing: 1
                Text {
                    objectName: "pos-shell-title"
                    Layout.fillWidth: true
                    text: bar.shell.title
                    color: "white"
                    font.pixelSize: 17
                    font.weight: Font.Bold
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "pos-shell-subtitle"
                    Layout.fillWidth: true
                    text: bar.shell.subtitle
                    color: Qt.rgba(1, 1, 1, 0.9)
                    font.pixelSize: 12
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }

            Flickable {
                objectName: "pos-shell-tabs"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: tabs.implicitWidth
                contentHeight: height
                flickableDirection: Flickable.HorizontalFlick
                interactive: contentWidth > width
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Row {
                    id: tabs
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Repeater {
                        model: bar.shell.visibleModules
                        delegate: TopModuleButton {
                            required property int modelData
                            objectName: "pos-shell-tab-" + modelData
                            module: modelData
                            label: bar.shell.moduleLabel(modelData)
                            iconName: bar.shell.moduleIcon(modelData)
                            selected: modelData === bar.shell.shownModule
                            count: modelData === PosShellState.ManualTransferModule
                                   ? bar.shell.pendingReviewCount : 0
                            onClicked: bar.shell.selectModule(modelData)
                        }
                    }
                }
            }

            POSLanguageSelector {
                objectName: "pos-shell-language-selector"
                variant: "onPrimary"
                currentCode: bar.shell.langCode
                onSelected: code => bar.languageChosen(code)
            }
            TopIconButton {
                objectName: "pos-shell-drawer"
                visible: bar.shell.authenticated
                iconName: "point_of_sale"
                tooltip: PosI18n.t("top.drawer")
                onClicked: bar.shell.openCashDrawer()
            }
            ShiftBadge {}
            TopIconButton {
                objectName: "pos-shell-settings"
                iconName: "settings"
                tooltip: PosI18n.t("top.settings")
                onClicked: bar.shell.openSettings()
            }
            TopIconButton {
                objectName: "pos-shell-lock"
                iconName: "lock"
                tooltip: PosI18n.t("top.lock")
                onClicked: bar.shell.lock()
            }
            MessageBellButton {
                count: bar.shell.activeNoticeCount
                panelOpen: bar.shell.sidePanelOpen
                ringing: bar.shell.bellRinging
                tooltip: bar.shell.bellTooltip
                onClicked: bar.shell.toggleSidePanel()
            }
            PrinterHealthIndicator {
                objectName: "pos-shell-printer-indicator"
                health: PrinterHealth
                langCode: bar.shell.langCode
                terminalLabel: bar.shell.terminalName
            }
            DeviceStatusIndicator {
                objectName: "pos-shell-device-status"
                Layout.rightMargin: 12
                langCode: bar.shell.langCode
                connected: bar.shell.realtimeConnected
                batteryLevel: DeviceStatus.batteryLevel
                batteryCharging: DeviceStatus.batteryCharging
                batteryAvailable: DeviceStatus.batteryAvailable
            }
        }
    }

    Component {
        id: compactBar

        RowLayout {
            spacing: 6

            CompactModuleMenu {
                Layout.leftMargin: 8
                shell: bar.shell
            }
            Text {
                objectName: "pos-shell-title"
                Layout.fillWidth: true
                text: bar.shell.title
                color: "white"
                font.pixelSize: 15
                font.weight: Font.Bold
                maximumLineCount: 1
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            POSLanguageSelector {
                objectName: "pos-shell-language-selector"
                variant: "onPrimary"
                currentCode: bar.shell.langCode
                onSelected: code => bar.languageChosen(code)
            }
            MessageBellButton {
                count: bar.shell.activeNoticeCount
                panelOpen: bar.shell.sidePanelOpen
                ringing: bar.shell.bellRinging
                tooltip: bar.shell.bellTooltip
                onClicked: bar.shell.toggleSidePanel()
            }
            PrinterHealthIndicator {
                objectName: "pos-shell-printer-indicator"
                compact: true
                health: PrinterHealth
                langCode: bar.shell.langCode
                terminalLabel: bar.shell.terminalName
            }
            TopIconButton {
                objectName: "pos-shell-lock"
                Layout.rightMargin: 8
                iconName: "lock"
                tooltip: PosI18n.t("top.lock")
                onClicked: bar.shell.lock()
            }
        }
    }
}
