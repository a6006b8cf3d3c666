pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The sign-in panel: saved restaurants, the mode switch, the PIN or password form, the error,
// the submit button and terminal management.
Item {
    id: panel

    required property PosLoginPageState logic
    readonly property bool compact: PosAuthStyle.compact(height)

    function focusNode(node) {
        pinForm.make()
        passwordForm.make()
        const password = passwordForm.item
        if (node === "pos_pin_login_input" && pinForm.item)
            pinForm.item.forceActiveFocus()
        else if (node === "pos_password_account" && password)
            password.accountField.forceActiveFocus()
        else if (node === "pos_password_secret" && password)
            password.passwordField.forceActiveFocus()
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

    // Terminal management follows the submit button; on a short pane it moves up into the
    // scrolling body, so that the error and the submit button keep their room at the bottom.
    component ManagementButton: Button {
        id: management
        required property bool shown
        objectName: shown ? "pos-login-terminal-management" : ""
        visible: shown
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: frame.columnWidth
        flat: true
        enabled: !panel.logic.busy
        focusPolicy: Qt.NoFocus
        text: PosI18n.t("login.terminal_management")
        Accessible.name: text
        contentItem: Row {
            spacing: 6
            PosIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "settings"
                size: 18
                color: management.enabled ? PosAuthStyle.mutedInk : PosKit.disabledIcon
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: management.text
                color: management.enabled ? PosAuthStyle.mutedInk : PosKit.disabledLabel
                font.pixelSize: 14
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                width: Math.min(implicitWidth, frame.columnWidth - 40)
                textFormat: Text.PlainText
            }
        }
        onClicked: panel.logic.confirmUnpair(management)
    }

    PosAuthPanelFrame {
        id: frame
        anchors.fill: parent
        compact: panel.compact

        Text {
            Layout.fillWidth: true
            text: PosI18n.t("login.title")
            color: PosTheme.ink
            font.pixelSize: panel.compact ? 22 : 28
            font.weight: Font.Black
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
        }
        PosSavedRestaurantPicker {
            Layout.fillWidth: true
            session: panel.logic.session
            langCode: panel.logic.langCode
        }
        PosAuthModeSwitch {
            objectName: "pos-login-mode-selector"
            Layout.fillWidth: true
            enabled: !panel.logic.busy
            current: panel.logic.modeName
            segments: [
                { key: "pin", label: PosI18n.t("login.mode_pin"), icon: "pin" },
                { key: "password", label: PosI18n.t("login.mode_password"), icon: "lock" }
            ]
            onChosen: key => panel.logic.chooseMode(key)
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: panel.logic.modeName === "pin" ? pinForm.implicitHeight
                                                           : passwordForm.implicitHeight
            PosAuthFormSlot {
                id: pinForm
                width: parent.width
                shown: panel.logic.modeName === "pin"
                form: "PosPinLoginForm.qml"
                initialProperties: ({ objectName: "pin-login-form", logic: panel.logic })
                onLoaded: item.compact = Qt.binding(() => panel.compact)
            }
            PosAuthFormSlot {
                id: passwordForm
                width: parent.width
                shown: panel.logic.modeName === "password"
                form: "PosPasswordLoginForm.qml"
                initialProperties: ({ objectName: "password-login-form", logic: panel.logic })
            }
        }
        ManagementButton {
            shown: panel.compact
        }

        footer: [
            POSAuthErrorMessage {
                objectName: "pos-login-error"
                Layout.fillWidth: true
                visible: panel.logic.error !== ""
                text: panel.logic.error
                compact: panel.compact
            },
            PosAuthSubmitButton {
                objectName: "pos-login-submit"
                Layout.fillWidth: true
                text: panel.logic.submitLabel
                iconName: "login"
                busy: panel.logic.busy
                onClicked: panel.logic.submit()
            },
            ManagementButton {
                shown: !panel.compact
            }
        ]
    }

    Component.onCompleted: panel.focusNode(panel.logic.modeName === "pin" ? "pos_pin_login_input"
                                                                           : "pos_password_account")
}
