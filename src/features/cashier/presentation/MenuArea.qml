pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The menu pane: by catalog status a progress indicator, the load error with a reload button,
// the no-menu text, or the category strip over the grid of dish cards. Cards are made only as
// they scroll into view.
Item {
    id: area
    objectName: "menu-area"

    property alias cashier: view.cashier
    // Scroll positions handed in by the panel, and reported back as they change.
    property real categoriesX: 0
    property real gridY: 0
    signal categoriesScrolled(real x)
    signal gridScrolled(real y)

    MenuAreaState {
        id: view
    }

    BusyIndicator {
        objectName: "menu-area-loading"
        anchors.centerIn: parent
        visible: view.status === "loading"
        running: visible
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 420)
        visible: view.status === "error"
        spacing: 12
        Text {
            objectName: "menu-area-error"
            Layout.fillWidth: true
            text: view.errorText
            color: "#D32F2F"
            font.pixelSize: 15
            font.weight: 800
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
        }
        PosDialogButton {
            objectName: "menu-area-reload"
            Layout.alignment: Qt.AlignHCenter
            iconName: "refresh"
            text: view.reloadLabel
            onClicked: view.reload()
        }
    }

    Text {
        objectName: "menu-area-empty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 420)
        visible: view.status === "empty"
        text: view.noMenuText
        color: PosKit.checkoutLabel
        font.pixelSize: 15
        font.weight: 700
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }

    ColumnLayout {
        anchors.fill: parent
        visible: view.status === "menu"
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 48
            color: PosTheme.surfaceTint
            ListView {
                id: strip
                objectName: "cashier-menu-categories"
                anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: view.categories
                Component.onCompleted: contentX = area.categoriesX
                onContentXChanged: if (!moving || dragging || flicking) area.categoriesScrolled(contentX)
                onMovementEnded: area.categoriesScrolled(contentX)
                delegate: Rectangle {
                    id: chip
                    required property var modelData
                    objectName: "menu-category-" + modelData.id
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    width: chipLabel.implicitWidth + 28
                    height: 34
                    radius: 17
                    color: modelData.selected ? Qt.rgba(PosTheme.primary.r, PosTheme.primary.g,
                                                         PosTheme.primary.b, 0.12) : "white"
                    border.width: 1
                    border.color: modelData.selected ? PosTheme.primary : PosTheme.border
                    Accessible.role: Accessible.Button
                    Accessible.name: chipLabel.text
                    Accessible.checked: modelData.selected
                    Text {
                        id: chipLabel
                        anchors.centerIn: parent
                        text: chip.modelData.name
                        color: chip.modelData.selected ? PosTheme.primary : PosTheme.ink
                        font.pixelSize: 14
                        font.weight: 800
                        textFormat: Text.PlainText
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: view.selectCategory(chip.modelData.id)
                    }
                }
            }
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 1
                color: PosTheme.border
            }
        }

        GridView {
            id: grid
            objectName: "cashier-menu-grid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            readonly property int columns: view.columnsFor(width - 24)
            leftMargin: 12
            rightMargin: 0
            topMargin: 12
            bottomMargin: 12
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            cellWidth: Math.floor((width - 12) / columns)
            cellHeight: 236 + 12
            model: view.cards
            cacheBuffer: 248
            ScrollBar.vertical: ScrollBar {}
            Component.onCompleted: contentY = Math.max(-topMargin, area.gridY)
            onMovementEnded: area.gridScrolled(contentY)

            delegate: Item {
                id: cell
                required property int index
                required property string itemId
                required property string name
                required property string priceText
                required property url picture
                required property string assetImage
                required property var tags
                required property string badge
                required property bool soldOut
                required property string soldOutLabel
                required property string soldOutText
                required property string salesLabel
                required property string existingText
                required property string addedText
                required property bool highlighted
                required property string accessibleLabel
                required property bool canAdd
                required property bool canRestore
                required property string addTooltip
                required property string restoreTooltip
                width: grid.cellWidth
                height: grid.cellHeight

                MenuItemCard {
                    x: 0
                    width: cell.width - 12
                    height: 236
                    itemId: cell.itemId
                    name: cell.name
                    priceText: cell.priceText
                    picture: cell.picture
                    assetImage: cell.assetImage
                    tags: cell.tags
                    badge: cell.badge
                    soldOut: cell.soldOut
                    soldOutLabel: cell.soldOutLabel
                    soldOutText: cell.soldOutText
                    salesLabel: cell.salesLabel
                    existingText: cell.existingText
                    addedText: cell.addedText
                    highlighted: cell.highlighted
                    accessibleLabel: cell.accessibleLabel
                    canAdd: cell.canAdd
                    canRestore: cell.canRestore
                    addTooltip: cell.addTooltip
                    restoreTooltip: cell.restoreTooltip
                    onAddPressed: view.addItem(area, cell.itemId)
                    onRestorePressed: view.restoreSale(area, cell.itemId)
                }
            }
        }
    }
}
