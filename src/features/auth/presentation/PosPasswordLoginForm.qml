import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The password form: account, password with its show toggle, and the remember box. Tab moves on,
// Enter moves on and submits from the password field.
FocusScope {
    id: form

    required property PosLoginPageState logic
    property bool shown: true
    readonly property alias accountField: account
    readonly property alias passwordField: password

    function focusedNode() {
        if (account.activeFocus)
            return "pos_password_account"
        if (password.activeFocus)
            return "pos_password_secret"
        return ""
    }

    implicitHeight: column.implicitHeight
    opacity: shown ? 1 : 0
    visible: opacity > 0
    enabled: shown
    Behavior on opacity { NumberAnimation { duration: PosAuthStyle.fadeMs } }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Tab) {
            form.logic.moveOnInPasswordForm(form.focusedNode(), false)
            event.accepted = true
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            form.logic.moveOnInPasswordForm(form.focusedNode(), true)
            event.accepted = true
        }
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12

        PosVirtualInputField {
            id: account
            leadingIcon: "person"
            objectName: "pos-login-account"
            Layout.fillWidth: true
            controller: form.logic.account
            keyboardType: "email"
            label: PosI18n.t("login.account")
            maxLength: 200
            // Tab is the form's: it moves on in the order the form gives.
            activeFocusOnTab: false
            textInputAction: Qt.EnterKeyNext
            onSubmitted: form.logic.moveOnInPasswordForm("pos_password_account", true)
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: password.implicitHeight
            PosVirtualInputField {
                id: password
                leadingIcon: "lock"
                objectName: "pos-login-password"
                width: parent.width
                controller: form.logic.password
                keyboardType: "password"
                label: PosI18n.t("login.password")
                obscureText: form.logic.obscurePassword
                maxLength: 200
                activeFocusOnTab: false
                textInputAction: Qt.EnterKeyDone
                onSubmitted: form.logic.moveOnInPasswordForm("pos_password_secret", true)
            }
            PosPasswordToggle {
                objectName: "pos-login-password-toggle"
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.bottom: parent.bottom
                anchors.bottomMargin: (password.height - password.implicitHeight) / 2 + 4
                shown: !form.logic.obscurePassword
                enabled: form.logic.passwordRevealAllowed
                tooltip: form.logic.passwordToggleTooltip
                onClicked: form.logic.toggleShowPassword()
            }
        }
        CheckBox {
            objectName: "pos-login-remember-password"
            Layout.fillWidth: true
            padding: 0
            topInset: 0
            bottomInset: 0
            focusPolicy: Qt.NoFocus
            text: PosI18n.t("login.save_password")
            checked: form.logic.rememberPassword
            onToggled: form.logic.setRememberPassword(checked === true)
        }
    }
}
