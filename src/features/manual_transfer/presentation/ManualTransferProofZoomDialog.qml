import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// A proof image whole, fitted at first; pinch, the wheel or a double tap zoom it, dragging pans.
PosModalDialog {
    id: dialog

    readonly property ManualTransferProofZoomState zoom: session
    readonly property size picture: zoom.image.width > 0 ? Qt.size(zoom.image.width, zoom.image.height)
                                                          : Qt.size(1, 1)
    // The scale at which the whole picture fits the view.
    readonly property real fitScale: Math.min(viewer.width / picture.width, viewer.height / picture.height)
    property real zoomFactor: 1

    objectName: "manual-transfer-proof-zoom"
    maxWidth: parent ? parent.width - 2 * screenMargin : 0
    implicitHeight: parent ? parent.height - 2 * screenMargin : 0
    closesOnOutsideTap: true

    function zoomTo(factor) {
        zoomFactor = Math.max(1, Math.min(8, factor))
    }

    contentItem: Item {
        Flickable {
            id: viewer
            objectName: "manual-transfer-proof-viewer"
            anchors.fill: parent
            anchors.margins: 8
            clip: true
            contentWidth: Math.max(width, dialog.picture.width * dialog.fitScale * dialog.zoomFactor)
            contentHeight: Math.max(height, dialog.picture.height * dialog.fitScale * dialog.zoomFactor)
            boundsBehavior: Flickable.StopAtBounds

            ManualTransferProofPicture {
                width: viewer.contentWidth
                height: viewer.contentHeight
                fit: true
                image: dialog.zoom.image
            }

            PinchHandler {
                target: null
                property real startFactor: 1
                onActiveChanged: if (active) startFactor = dialog.zoomFactor
                onActiveScaleChanged: dialog.zoomTo(startFactor * activeScale)
            }
            WheelHandler {
                onWheel: event => dialog.zoomTo(dialog.zoomFactor * (event.angleDelta.y > 0 ? 1.2 : 1 / 1.2))
            }
            TapHandler {
                onDoubleTapped: dialog.zoomTo(dialog.zoomFactor > 1 ? 1 : 2.5)
            }
        }

        PosIconButton {
            objectName: "manual-transfer-proof-close"
            anchors { top: parent.top; right: parent.right; margins: 8 }
            iconName: "close"
            tooltip: PosI18n.t("common.close")
            onClicked: dialog.session.dismiss()
        }
    }
}
