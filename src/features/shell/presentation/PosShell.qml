import QtQuick
import QtQuick.Controls
import Quorvale.Pos

// The main screen of a signed-in terminal: the top bar over the page of the shown module, with
// the message side panel or the notice shelf floating above it.
Page {
    id: shellPage
    objectName: "pos-shell"

    signal languageChosen(string code)

    PosShellState {
        id: shellState
        view: shellPage
    }

    background: Rectangle {
        color: PosTheme.background
    }

    header: ShellTopNavigation {
        shell: shellState
        onLanguageChosen: code => shellPage.languageChosen(code)
    }

    Loader {
        objectName: "pos-shell-body"
        anchors.fill: parent
        sourceComponent: {
            switch (shellState.shownModule) {
            case PosShellState.UpdateModule: return updatePage
            case PosShellState.OrdersModule: return ordersPage
            case PosShellState.ManualTransferModule: return transferPage
            case PosShellState.ProfileModule: return profilePage
            default: return cashierPage
            }
        }
    }

    // Built only while open: a closed panel keeps no cards.
    Loader {
        anchors { top: parent.top; right: parent.right; bottom: parent.bottom; margins: 10 }
        width: shellState.compact ? parent.width - 20 : 380
        active: shellState.sidePanelOpen
        sourceComponent: RealtimeMessageSidePanel {
            shell: shellState
            onCloseRequested: shellState.closeSidePanel()
        }
    }

    RealtimeNoticeShelf {
        anchors { top: parent.top; right: parent.right; topMargin: 14; rightMargin: 14 }
        width: 360
        maximumHeight: parent.height - 28
        visible: shellState.shelfShown
        shell: shellState
    }

    Component {
        id: cashierPage
        CashierWorkspace {}
    }
    Component {
        id: updatePage
        OfflineSyncPage {}
    }
    Component {
        id: ordersPage
        OrdersPage {
            onAppendStarted: shellState.selectModule(PosShellState.CashierModule)
        }
    }
    Component {
        id: transferPage
        ManualTransferPage {}
    }
    Component {
        id: profilePage
        ProfilePage {}
    }
}
