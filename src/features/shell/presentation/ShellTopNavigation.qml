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

        Item {
            RowLayout {
                id: full
                objectName: "pos-shell-full-bar"
                anchors { fill: parent; leftMargin: 16; rightMargin: 12 }
                spacing: 10

                // The controls at the end keep their measures: the title block and the module
                // row share what is left (shellBarFit). Worked out after the controls are laid
                // out rather than bound, since folding the printer's words changes the controls'
                // width it is worked out from.
                property var fit: ({ titleWidth: 0, printerCompact: false })
                function refit() {
                    const next = bar.shell.barFit(
                        width, controls.implicitWidth + 2 * spacing
                               + (fit.printerCompact ? printer.wordsWidth : 0),
                        printer.visible ? printer.wordsWidth : 0, menu.iconOnlyWidth)
                    if (next.titleWidth !== fit.titleWidth
                            || next.printerCompact !== fit.printerCompact)
                        fit = next
                }
                onWidthChanged: refit()
                Component.onCompleted: refit()
                Connections {
                    target: controls
                    function onImplicitWidthChanged() { full.refit() }
                }
                Connections {
                    target: printer
                    function onWordsWidthChanged() { full.refit() }
                    function onVisibleChanged() { full.refit() }
                }
                Connections {
                    target: menu
                    function onIconOnlyWidthChanged() { full.refit() }
                }

                ColumnLayout {
                    objectName: "pos-shell-title-block"
                    visible: full.fit.titleWidth > 0
                    Layout.preferredWidth: full.fit.titleWidth
                    Layout.minimumWidth: full.fit.titleWidth
                    Layout.maximumWidth: full.fit.titleWidth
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

                // The module tabs, in the room the other controls leave. They scroll sideways
                // when they do not all fit, the shown one kept in view; the module menu then
                // stands at the row's end, or alone where the row would not show the shown tab
                // whole.
                Item {
                    id: modules
                    objectName: "pos-shell-modules"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumWidth: 0

                    readonly property bool mirrored: LayoutMirroring.enabled
                    readonly property real gap: 4
                    // The faded ends of a row that scrolls.
                    readonly property real fade: 18
                    readonly property int shownModule: bar.shell.shownModule
                    readonly property Item shownTab: {
                        const index = bar.shell.visibleModules.indexOf(shownModule)
                        return index >= 0 && tabRepeater.count > index
                               ? tabRepeater.itemAt(index) : null
                    }
                    readonly property var layout: bar.shell.moduleRowLayout(
                        width, tabRow.implicitWidth, shownTab ? shownTab.implicitWidth : 0,
                        menu.iconOnlyWidth, menu.labelledWidth, gap, fade)

                    // Brings the shown tab whole into view; from the reading start when asked.
                    function showShownTab(fromStart) {
                        const room = Math.max(0, tabs.contentWidth - tabs.width)
                        let x = fromStart ? (mirrored ? room : 0) : tabs.contentX
                        if (shownTab)
                            x = bar.shell.tabRowScroll(x, tabs.width, tabs.contentWidth,
                                                       shownTab.x, shownTab.x + shownTab.width,
                                                       fade)
                        tabs.contentX = x
                    }

                    // On the tab itself, not on the module: the tab follows the module only
                    // after this handler would run, and would scroll the old one into view.
                    onShownTabChanged: showShownTab(false)
                    onMirroredChanged: showShownTab(true)
                    Component.onCompleted: showShownTab(true)

                    Flickable {
                        id: tabs
                        objectName: "pos-shell-tabs"
                        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
                        width: !modules.layout.tabsShown ? 0
                               : modules.width - (modules.layout.menuShown
                                                  ? menu.width + modules.gap : 0)
                        visible: modules.layout.tabsShown
                        contentWidth: tabRow.implicitWidth
                        contentHeight: height
                        flickableDirection: Flickable.HorizontalFlick
                        interactive: contentWidth > width
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        onWidthChanged: modules.showShownTab(false)
                        onContentWidthChanged: modules.showShownTab(false)

                        // Right to left the row is laid out from the right, its first tab at the
                        // right end, and a drag moves it with the finger, as the page beneath.
                        Row {
                            id: tabRow
                            width: implicitWidth
                            height: tabs.height
                            spacing: modules.gap
                            Repeater {
                                id: tabRepeater
                                model: bar.shell.visibleModules
                                delegate: TopModuleButton {
                                    required property int modelData
                                    objectName: "pos-shell-tab-" + modelData
                                    anchors.verticalCenter: parent.verticalCenter
                                    module: modelData
                                    label: bar.shell.moduleLabel(modelData, bar.shell.langCode)
                                    iconName: bar.shell.moduleIcon(modelData)
                                    selected: modelData === bar.shell.shownModule
                                    count: modelData === PosShellState.ManualTransferModule
                                           ? bar.shell.pendingReviewCount : 0
                                    onClicked: bar.shell.selectModule(modelData)
                                }
                            }
                        }
                    }

                    // Faded ends where more tabs wait, by the screen's sides.
                    Rectangle {
                        objectName: "pos-shell-tabs-fade-left"
                        LayoutMirroring.enabled: false
                        x: tabs.x
                        anchors { top: tabs.top; bottom: tabs.bottom }
                        width: modules.fade
                        visible: tabs.visible && tabs.interactive && tabs.contentX > 1
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: PosTheme.primary }
                            GradientStop { position: 1; color: "transparent" }
                        }
                    }
                    Rectangle {
                        objectName: "pos-shell-tabs-fade-right"
                        LayoutMirroring.enabled: false
                        x: tabs.x + tabs.width - width
                        anchors { top: tabs.top; bottom: tabs.bottom }
                        width: modules.fade
                        visible: tabs.visible && tabs.interactive
                                 && tabs.contentX < tabs.contentWidth - tabs.width - 1
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "transparent" }
                            GradientStop { position: 1; color: PosTheme.primary }
                        }
                    }

                    CompactModuleMenu {
                        id: menu
                        // At the row's end beside the tabs; at its start when alone. Placed by
                        // x, not by swapping anchors: for a moment both anchors would hold it
                        // and take its own width away.
                        width: implicitWidth
                        x: modules.layout.tabsShown !== modules.mirrored ? parent.width - width : 0
                        anchors.verticalCenter: parent.verticalCenter
                        visible: modules.layout.menuShown
                        labelShown: modules.layout.menuLabelled
                        shell: bar.shell
                    }
                }

                RowLayout {
                    id: controls
                    Layout.minimumWidth: implicitWidth
                    spacing: 10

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
                        id: printer
                        objectName: "pos-shell-printer-indicator"
                        compact: full.fit.printerCompact
                        health: PrinterHealth
                        langCode: bar.shell.langCode
                        terminalLabel: bar.shell.terminalName
                    }
                    DeviceStatusIndicator {
                        objectName: "pos-shell-device-status"
                        langCode: bar.shell.langCode
                        connected: bar.shell.realtimeConnected
                        batteryLevel: DeviceStatus.batteryLevel
                        batteryCharging: DeviceStatus.batteryCharging
                        batteryAvailable: DeviceStatus.batteryAvailable
                    }
                }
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
