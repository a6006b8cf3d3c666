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

            // Scrolls sideways when the tabs do not fit; a list view keeps the first tab at the
            // reading start in both directions and can bring the shown tab into view.
            ListView {
                id: tabs
                objectName: "pos-shell-tabs"
                Layout.fillWidth: true
                Layout.fillHeight: true
                orientation: ListView.Horizontal
                spacing: 4
                clip: true
                interactive: contentWidth > width
                boundsBehavior: Flickable.StopAtBounds
                model: bar.shell.visibleModules
                currentIndex: bar.shell.visibleModules.indexOf(bar.shell.shownModule)
                highlightFollowsCurrentItem: false
                onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
                onWidthChanged: positionViewAtIndex(currentIndex, ListView.Contain)
                delegate: Item {
                    id: slot
                    required property int modelData
                    implicitWidth: tab.implicitWidth
                    height: ListView.view.height
                    TopModuleButton {
                        id: tab
                        objectName: "pos-shell-tab-" + slot.modelData
                        anchors.verticalCenter: parent.verticalCenter
                        module: slot.modelData
                        label: bar.shell.moduleLabel(slot.modelData, bar.shell.langCode)
                        iconName: bar.shell.moduleIcon(slot.modelData)
                        selected: slot.modelData === bar.shell.shownModule
                        count: slot.modelData === PosShellState.ManualTransferModule
                               ? bar.shell.pendingReviewCount : 0
                        onClicked: bar.shell.selectModule(slot.modelData)
                    }
                }

                // Faded ends where more tabs wait; placed by the screen's sides, not the reading
                // direction.
                Rectangle {
                    anchors { top: parent.top; bottom: parent.bottom; left: parent.left }
                    width: 18
                    LayoutMirroring.enabled: false
                    visible: tabs.interactive && !tabs.atXBeginning
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: PosTheme.primary }
                        GradientStop { position: 1; color: "transparent" }
                    }
                }
                Rectangle {
                    anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
                    width: 18
                    LayoutMirroring.enabled: false
                    visible: tabs.interactive && !tabs.atXEnd
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 1; color: PosTheme.primary }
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
