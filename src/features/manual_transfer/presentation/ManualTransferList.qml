pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// The queue of transfer requests.
ContentPanel {
    id: list

    required property ManualTransferPageState page

    objectName: "manual-transfer-list"
    title: page.queueTitle

    Item {
        BusyIndicator {
            anchors.centerIn: parent
            visible: list.page.loading
            running: visible
        }
        Text {
            objectName: "manual-transfer-empty"
            anchors.centerIn: parent
            width: parent.width - 32
            visible: !list.page.loading && list.page.tiles.length === 0
            text: list.page.emptyText
            color: PosKit.secondaryInk
            font.pixelSize: 14
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
        }
        ListView {
            anchors.fill: parent
            anchors.margins: 8
            visible: !list.page.loading
            spacing: 6
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: list.page.tiles
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: ManualTransferListTile {
                required property var modelData
                objectName: "manual-transfer-tile-" + modelData.id
                width: ListView.view.width
                request: modelData
                onClicked: list.page.select(modelData.id)
            }
        }
    }
}
