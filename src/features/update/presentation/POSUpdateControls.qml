pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The update controls of every update surface: progress, notices and the buttons. What shows and
// what each button does is decided by POSUpdateControlsState.
ColumnLayout {
    id: controls
    objectName: "pos-update-controls"

    property bool allowRemindLater: false
    // "Remind later" has recorded the postponed version.
    signal remindLaterDone()

    spacing: 12

    POSUpdateControlsState {
        id: controlsState
        controller: PosUpdate
        langCode: PosI18n.langCode
        allowRemindLater: controls.allowRemindLater
        onRemindLaterDone: controls.remindLaterDone()
    }

    component UpdateNotice: Rectangle {
        id: notice
        property string icon
        property color tone
        property string message
        Layout.fillWidth: true
        implicitHeight: noticeRow.implicitHeight + 24
        radius: 8
        color: Qt.rgba(tone.r, tone.g, tone.b, 0.08)
        border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.3)
        RowLayout {
            id: noticeRow
            anchors { fill: parent; margins: 12 }
            spacing: 10
            PosIcon {
                Layout.alignment: Qt.AlignTop
                name: notice.icon
                size: 20
                color: notice.tone
            }
            Text {
                Layout.fillWidth: true
                text: notice.message
                color: POSUpdatePalette.noticeInk
                font.pixelSize: 13
                font.weight: 700
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: controlsState.showProgress
        spacing: 6
        ProgressBar {
            objectName: "pos-update-progress"
            Layout.fillWidth: true
            indeterminate: controlsState.progressIndeterminate
            value: controlsState.progress
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                objectName: "pos-update-progress-line"
                Layout.fillWidth: true
                text: controlsState.progressLine
                color: PosKit.secondaryInk
                font.pixelSize: 13
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            PosDialogButton {
                objectName: "pos-update-cancel"
                visible: controlsState.showCancel
                variant: "text"
                text: controlsState.cancelLabel
                onClicked: controlsState.pressCancel()
            }
        }
    }

    UpdateNotice {
        objectName: "pos-update-permission-notice"
        visible: controlsState.showPermissionNotice
        icon: "admin"
        tone: POSUpdatePalette.permission
        message: controlsState.permissionText
    }

    UpdateNotice {
        objectName: "pos-update-error-notice"
        visible: controlsState.showErrorNotice
        icon: "error"
        tone: POSUpdatePalette.failure
        message: controlsState.errorText
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        PosDialogButton {
            objectName: "pos-update-remind-later"
            visible: controlsState.showRemindLater
            variant: "outlined"
            text: controlsState.remindLaterLabel
            onClicked: controlsState.pressRemindLater()
        }
        Item {
            Layout.fillWidth: true
        }
        PosDialogButton {
            objectName: "pos-update-manual-download"
            visible: controlsState.showManualDownload
            variant: "outlined"
            iconName: "language"
            text: controlsState.manualDownloadLabel
            onClicked: controlsState.pressManualDownload()
        }
        BusyIndicator {
            objectName: "pos-update-spinner"
            visible: controlsState.primaryIcon === "spinner"
            running: visible
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
        }
        PosDialogButton {
            objectName: "pos-update-primary-action"
            enabled: controlsState.primaryEnabled
            iconName: controlsState.primaryIcon === "spinner" ? "" : controlsState.primaryIcon
            text: controlsState.primaryLabel
            onClicked: controlsState.pressPrimary()
        }
    }
}
