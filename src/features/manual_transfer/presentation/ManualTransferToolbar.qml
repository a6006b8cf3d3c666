pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The page's header: title, refresh, the status chips and the search.
Rectangle {
    id: toolbar

    required property ManualTransferPageState page

    implicitHeight: column.implicitHeight + 24
    color: "white"
    border.color: PosTheme.border
    radius: 8

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            PosIcon {
                name: "account_balance"
                size: 24
                color: PosTheme.primary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: toolbar.page.title
                    color: PosTheme.ink
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
                Text {
                    Layout.fillWidth: true
                    text: toolbar.page.subtitle
                    color: PosKit.secondaryInk
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: toolbar.page.narrow ? 4 : 2
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }
            BusyIndicator {
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                visible: toolbar.page.refreshing
                running: visible
            }
            PosIconButton {
                objectName: "manual-transfer-refresh"
                iconName: "refresh"
                tooltip: toolbar.page.refreshLabel
                enabled: !toolbar.page.loading
                onClicked: toolbar.page.refresh()
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 0

            Repeater {
                model: toolbar.page.chips
                FilterButton {
                    required property var modelData
                    objectName: "manual-transfer-chip-" + (modelData.status === "" ? "active" : modelData.status)
                    label: modelData.label
                    selected: modelData.selected
                    height: implicitHeight + 8
                    action: () => toolbar.page.setStatusFilter(modelData.status)
                }
            }
            PosVirtualInputField {
                objectName: "manual-transfer-search"
                width: toolbar.page.narrow ? parent.width : 260
                controller: toolbar.page.searchField
                keyboardType: "text"
                hint: toolbar.page.searchHint
                leadingIcon: "search"
                maxLength: 200
                maxLines: 1
            }
        }
    }
}
