import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The right side of the cashier screen: one header with the search field and the pane switch,
// the refresh notices, and the menu or the dining-table board, as the cashier state's right mode
// says. The panel keeps the scroll positions of the menu for when the menu pane comes back.
CashierPanel {
    id: panel
    objectName: "right-work-panel"

    // The cashier controller whose catalog is shown (Cashier).
    property alias cashier: view.cashier

    // Where the category strip and the grid were scrolled to.
    property real menuCategoriesX: 0
    property real menuGridY: 0

    // Beside the contents, not in them: the panel's contents are its one visual child.
    resources: [
        RightWorkPanelState {
            id: view
        }
    ]

    ColumnLayout {
        spacing: 0

        CashierPanelHeader {
            objectName: "right-work-panel-header"
            Layout.fillWidth: true
            visible: view.wideHeader(panel.width)
            icon: view.paneIcon
            title: view.title
            trailing: RowLayout {
                spacing: 10
                Loader {
                    active: view.wideHeader(panel.width)
                    Layout.preferredWidth: 240
                    Layout.preferredHeight: 36
                    sourceComponent: searchField
                }
                RightModeSwitch {
                    objectName: "right-mode-switch"
                    tablesShown: view.tablesShown
                    menuLabel: view.menuModeLabel
                    tableLabel: view.tableModeLabel
                    onChosen: tables => view.showTables(tables)
                }
            }
        }

        Rectangle {
            objectName: "right-work-panel-compact-header"
            Layout.fillWidth: true
            visible: !view.wideHeader(panel.width)
            implicitHeight: compactColumn.implicitHeight + 20
            color: Qt.rgba(PosTheme.primary.r + (1 - PosTheme.primary.r) * 0.14,
                           PosTheme.primary.g + (1 - PosTheme.primary.g) * 0.14,
                           PosTheme.primary.b + (1 - PosTheme.primary.b) * 0.14, 1)
            ColumnLayout {
                id: compactColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
                spacing: 6
                RowLayout {
                    spacing: 8
                    PosIcon { name: view.paneIcon; size: 19; color: "white" }
                    Text {
                        Layout.fillWidth: true
                        text: view.title
                        color: "white"
                        font.pixelSize: 16
                        font.weight: 900
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                    }
                }
                Loader {
                    active: !view.wideHeader(panel.width)
                    Layout.fillWidth: true
                    Layout.preferredHeight: 36
                    sourceComponent: searchField
                }
            }
        }

        CatalogRefreshNotice {
            Layout.fillWidth: true
            visible: view.catalogNotice !== ""
            message: view.catalogNotice
            noticeKey: "catalog-refresh-notice"
            retryKey: "catalog-refresh-retry"
            retryLabel: view.retryLabel
            onRetry: view.retryCatalog()
        }
        CatalogRefreshNotice {
            Layout.fillWidth: true
            visible: view.tableNotice !== ""
            message: view.tableNotice
            noticeKey: "table-refresh-notice"
            retryKey: "table-refresh-retry"
            retryLabel: view.retryLabel
            onRetry: view.retryTables()
        }

        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: view.tablesShown ? tablePane : menuPane
        }

        Component {
            id: searchField
            ContextSearchField {
                cashier: panel.cashier
            }
        }

        Component {
            id: menuPane
            MenuArea {
                cashier: panel.cashier
                categoriesX: panel.menuCategoriesX
                gridY: panel.menuGridY
                onCategoriesScrolled: x => panel.menuCategoriesX = x
                onGridScrolled: y => panel.menuGridY = y
            }
        }

        // The table board's place: the names of the tables until the board arrives.
        Component {
            id: tablePane
            Flickable {
                objectName: "right-work-panel-tables"
                clip: true
                contentWidth: width
                contentHeight: entries.implicitHeight + 24
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                Flow {
                    id: entries
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 8
                    Repeater {
                        model: view.tableNames
                        delegate: Rectangle {
                            id: entry
                            required property string modelData
                            width: 150
                            height: 64
                            radius: 8
                            color: PosTheme.surfaceTint
                            border.color: PosTheme.border
                            Text {
                                anchors { fill: parent; margins: 8 }
                                text: entry.modelData
                                color: PosTheme.ink
                                font.pixelSize: 14
                                font.weight: 700
                                wrapMode: Text.Wrap
                                elide: Text.ElideRight
                                maximumLineCount: 2
                                verticalAlignment: Text.AlignVCenter
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }
        }
    }
}
