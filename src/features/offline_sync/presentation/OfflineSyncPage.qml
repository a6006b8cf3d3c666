pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The sync and updates module of the shell: five metrics, the status of the local queues and the
// realtime channel, and the update's state with its controls. OfflineSyncPageState decides what
// each tile says.
ManagementPage {
    id: page

    readonly property OfflineSyncPageState sync: pageState

    objectName: "offline-sync-page"
    title: pageState.title
    subtitle: pageState.subtitle

    OfflineSyncPageState {
        id: pageState
        langCode: PosI18n.langCode
    }

    metrics: [
        MetricData {
            label: pageState.metrics[0].title
            value: pageState.metrics[0].value
            icon: pageState.metrics[0].icon
        },
        MetricData {
            label: pageState.metrics[1].title
            value: pageState.metrics[1].value
            icon: pageState.metrics[1].icon
        },
        MetricData {
            label: pageState.metrics[2].title
            value: pageState.metrics[2].value
            icon: pageState.metrics[2].icon
        },
        MetricData {
            label: pageState.metrics[3].title
            value: pageState.metrics[3].value
            icon: pageState.metrics[3].icon
        },
        MetricData {
            label: pageState.metrics[4].title
            value: pageState.metrics[4].value
            icon: pageState.metrics[4].icon
        }
    ]

    mainPanel: ContentPanel {
        objectName: "offline-sync-status-panel"
        title: pageState.syncPanelTitle

        Flickable {
            contentWidth: width
            contentHeight: syncColumn.implicitHeight + 24
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: syncColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 10

                Repeater {
                    model: pageState.syncTiles
                    OfflineSyncStatusTile {
                        required property var modelData
                        required property int index
                        objectName: "offline-sync-tile-" + index
                        Layout.fillWidth: true
                        entry: modelData
                    }
                }
                Text {
                    objectName: "offline-sync-note"
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    text: pageState.offlineNote
                    color: PosKit.secondaryInk
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                }
            }
        }
    }

    sidePanel: ContentPanel {
        objectName: "offline-sync-update-panel"
        title: pageState.updatePanelTitle

        Flickable {
            contentWidth: width
            contentHeight: updateColumn.implicitHeight + 24
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: updateColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 10

                Repeater {
                    model: pageState.updateTiles
                    OfflineSyncStatusTile {
                        required property var modelData
                        required property int index
                        objectName: "offline-sync-update-tile-" + index
                        Layout.fillWidth: true
                        entry: modelData
                    }
                }
                POSUpdateControls {
                    Layout.fillWidth: true
                    allowRemindLater: false
                }
            }
        }
    }
}
