import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The main screen after sign-in: the top bar (who is signed in where, the language, and locking
// the terminal for the next staff member) over the cashier workspace.
Page {
    id: shellPage
    objectName: "pos-shell"

    signal languageChosen(string code)

    // Reading the realtime controller here brings the link into being at the first sign-in;
    // from then on it follows the session by itself.
    readonly property bool realtimeConnected: PosRealtime.connected

    function confirmLock() {
        PosDialogs.confirm(shellPage, {
            title: PosI18n.t("lock.title"),
            subtitle: PosI18n.t("lock.subtitle"),
            message: PosI18n.t("lock.body"),
            icon: "lock",
            confirmLabel: PosI18n.t("lock.confirm"),
            cancelLabel: PosI18n.t("common.cancel")
        }, confirmed => {
            if (confirmed)
                PosSession.signOut()
        })
    }

    header: ToolBar {
        objectName: "pos-shell-top-bar"
        implicitHeight: 56
        background: Rectangle {
            color: PosTheme.primary
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            spacing: 12

            Label {
                objectName: "pos-shell-place"
                Layout.fillWidth: true
                text: PosSession.restaurantName
                      + (PosSession.staffName !== "" ? "  ·  " + PosSession.staffName : "")
                color: "white"
                font.pixelSize: 17
                font.weight: Font.Bold
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
            }
            POSLanguageSelector {
                objectName: "pos-shell-language-selector"
                variant: "onPrimary"
                currentCode: Cashier.langCode
                onSelected: code => shellPage.languageChosen(code)
            }
            AbstractButton {
                id: lockButton
                objectName: "pos-shell-lock"
                implicitHeight: 40
                implicitWidth: lockLabel.implicitWidth + 32
                focusPolicy: Qt.NoFocus
                Accessible.name: lockLabel.text
                onClicked: shellPage.confirmLock()

                background: Rectangle {
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, lockButton.down ? 0.24 : 0.14)
                    border.color: Qt.rgba(1, 1, 1, 0.5)
                }
                contentItem: Text {
                    id: lockLabel
                    text: PosI18n.t("top.lock")
                    color: "white"
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                }
            }
        }
    }

    background: Rectangle {
        color: PosTheme.background
    }

    CashierWorkspace {
        anchors.fill: parent
    }
}
