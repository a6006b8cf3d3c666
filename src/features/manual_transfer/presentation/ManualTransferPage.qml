pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// The bank-transfer review module: the toolbar, the banners, then the queue beside the selected
// request's detail (one of them at a time on a narrow screen). While it is shown it polls the
// queue and follows the realtime refresh counter; its state does all of that.
Rectangle {
    id: root

    objectName: "manual-transfer-page"
    color: PosTheme.background

    ManualTransferPageState {
        id: pageState
        langCode: PosI18n.langCode
        availableWidth: root.width - 20
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        ManualTransferToolbar {
            Layout.fillWidth: true
            page: pageState
        }
        ManualTransferShiftBanner {
            Layout.fillWidth: true
            visible: pageState.showsShiftBanner
            text: pageState.shiftBannerText
            buttonLabel: pageState.shiftBannerButton
            canOpen: pageState.canOpenShift
            onOpenShift: pageState.openShift(root)
        }
        ManualTransferNotice {
            objectName: "manual-transfer-disabled-banner"
            Layout.fillWidth: true
            visible: pageState.showsDisabledBanner
            icon: "info"
            text: pageState.disabledText
        }
        ManualTransferNotice {
            objectName: "manual-transfer-error"
            Layout.fillWidth: true
            visible: pageState.errorText !== ""
            icon: "error"
            text: pageState.errorText
            fill: ManualTransferPalette.errorFill
            rim: ManualTransferPalette.errorRim
            ink: ManualTransferPalette.errorInk
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 2
            spacing: 10

            ManualTransferList {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 6
                visible: pageState.showsListPane
                page: pageState
            }
            ManualTransferDetail {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 5
                visible: pageState.showsDetailPane
                detail: pageState.detail
            }
        }
    }
}
