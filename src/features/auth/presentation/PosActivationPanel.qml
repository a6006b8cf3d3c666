pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The activation form: title, the mode switch, the account or code form, the error and submit.
Item {
    id: panel

    required property TerminalActivationPageState logic
    readonly property bool compact: PosAuthStyle.compact(height)

    function focusNode(node) {
        accountForm.make()
        codeForm.make()
        const account = accountForm.item
        const code = codeForm.item
        const fields = {
            "activation_email": account ? account.accountField : null,
            "activation_password": account ? account.passwordField : null,
            "activation_terminal_name": account ? account.terminalNameField : null,
            "activation_code": code ? code.codeField : null
        }
        if (fields[node])
            fields[node].forceActiveFocus()
    }

    Connections {
        target: panel.logic
        function onFocusRequested(node, deferred) {
            if (deferred) {
                focusLater.node = node
                focusLater.restart()
            } else {
                panel.focusNode(node)
            }
        }
    }
    // After the next frame, and only while the panel exists.
    Timer {
        id: focusLater
        property string node
        interval: 0
        onTriggered: panel.focusNode(node)
    }

    PosAuthPanelFrame {
        id: frame
        anchors.fill: parent
        compact: panel.compact

        Text {
            Layout.fillWidth: true
            text: PosI18n.adhocText("Activate this POS", "Activar este TPV", "激活本收银终端")
            color: PosTheme.ink
            font.pixelSize: panel.compact ? 22 : 28
            font.weight: Font.Black
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
        }
        Text {
            Layout.fillWidth: true
            text: PosI18n.adhocText(
                      "An admin binds the store after first install or unpairing. Staff do not activate the terminal for daily use.",
                      "Un administrador vincula la tienda tras instalar o desvincular. El personal no activa el terminal cada día.",
                      "首次安装或设备解绑后，由管理员绑定门店。日常收银员无需重复激活。")
            color: PosAuthStyle.mutedInk
            font.pixelSize: 15
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
        }
        PosAuthModeSwitch {
            objectName: "pos-activation-mode-selector"
            Layout.fillWidth: true
            enabled: !panel.logic.busy
            current: panel.logic.modeName
            segments: [
                { key: "account", icon: "admin",
                  label: PosI18n.adhocText("Admin account", "Cuenta admin", "管理员账号") },
                { key: "code", icon: "code",
                  label: PosI18n.adhocText("Activation code", "Código", "激活码") }
            ]
            onChosen: key => panel.logic.chooseMode(key)
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: panel.logic.modeName === "account" ? accountForm.implicitHeight
                                                               : codeForm.implicitHeight
            PosAuthFormSlot {
                id: accountForm
                width: parent.width
                shown: panel.logic.modeName === "account"
                form: "PosAccountActivationForm.qml"
                initialProperties: ({ objectName: "account-activation", logic: panel.logic })
            }
            PosAuthFormSlot {
                id: codeForm
                width: parent.width
                shown: panel.logic.modeName === "code"
                form: "PosCodeActivationForm.qml"
                initialProperties: ({ objectName: "code-activation", logic: panel.logic })
            }
        }

        footer: [
            POSAuthErrorMessage {
                objectName: "pos-activation-error"
                Layout.fillWidth: true
                visible: panel.logic.generalError !== ""
                text: panel.logic.generalError
                compact: panel.compact
            },
            PosAuthSubmitButton {
                objectName: "pos-activation-submit"
                Layout.fillWidth: true
                text: panel.logic.submitLabel
                iconName: "verified_user"
                busy: panel.logic.busy
                onClicked: panel.logic.submit()
            }
        ]
    }

    Component.onCompleted: panel.focusNode(panel.logic.modeName === "account" ? "activation_email"
                                                                               : "activation_code")
}
