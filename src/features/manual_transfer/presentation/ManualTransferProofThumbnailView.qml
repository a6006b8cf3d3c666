import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// One proof: a spinner while it loads, the picture cut to the box once loaded (a tap opens it
// whole), or the broken-image box when it cannot be shown.
Item {
    id: thumb

    required property ManualTransferProofThumbnail proof
    readonly property string status: proof ? proof.status : "loading"
    signal open()

    implicitWidth: 132
    implicitHeight: 160

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: ManualTransferPalette.proofFill
        border.color: ManualTransferPalette.proofRim
        visible: thumb.status !== "ready"

        BusyIndicator {
            anchors.centerIn: parent
            visible: thumb.status === "loading"
            running: visible
        }
        PosIcon {
            objectName: "manual-transfer-proof-broken"
            anchors.centerIn: parent
            visible: thumb.status === "broken"
            name: "broken_image"
            size: 36
            color: PosKit.secondaryInk
        }
    }

    ManualTransferProofPicture {
        objectName: "manual-transfer-proof-picture"
        anchors.fill: parent
        anchors.margins: 1
        visible: thumb.status === "ready"
        Binding on image {
            when: thumb.proof !== null
            value: thumb.proof ? thumb.proof.image : null
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: thumb.status === "ready"
        color: "transparent"
        radius: 7
        border.color: ManualTransferPalette.proofRim
    }
    MouseArea {
        anchors.fill: parent
        enabled: thumb.status === "ready"
        cursorShape: Qt.PointingHandCursor
        onClicked: thumb.open()
    }
}
