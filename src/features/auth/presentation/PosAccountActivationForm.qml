pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// Activation by administrator account: account, password, terminal name and, when the service
// asks for one, the store to bind.
FocusScope {
    id: form

    required property TerminalActivationPageState logic
    property bool shown: true
    readonly property alias accountField: account
    readonly property alias passwordField: password
    readonly property alias terminalNameField: terminalName

    function focusedNode() {
        if (account.activeFocus)
            return "activation_email"
        if (password.activeFocus)
            return "activation_password"
        if (terminalName.activeFocus)
            return "activation_terminal_name"
        return ""
    }

    implicitHeight: column.implicitHeight
    opacity: shown ? 1 : 0
    visible: opacity > 0
    enabled: shown
    Behavior on opacity { NumberAnimation { duration: PosAuthStyle.fadeMs } }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Tab) {
            form.logic.moveOnInAccountForm(form.focusedNode(), false)
            event.accepted = true
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            form.logic.moveOnInAccountForm(form.focusedNode(), true)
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
            objectName: "pos-activation-account"
            Layout.fillWidth: true
            controller: form.logic.email
            keyboardType: "email"
            label: PosI18n.adhocText("Admin account", "Cuenta admin", "管理员账号")
            hint: PosI18n.adhocText("Email or admin account", "Email o cuenta admin", "邮箱或管理员账号")
            errorText: form.logic.accountError
            maxLength: 200
            // Tab is the form's: it moves on in the order the form gives.
            activeFocusOnTab: false
            textInputAction: Qt.EnterKeyNext
            onSubmitted: form.logic.moveOnInAccountForm("activation_email", true)
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: password.implicitHeight
            PosVirtualInputField {
                id: password
                leadingIcon: "lock"
                objectName: "pos-activation-password"
                width: parent.width
                controller: form.logic.password
                keyboardType: "password"
                label: PosI18n.adhocText("Password", "Contraseña", "密码")
                obscureText: !form.logic.showPassword
                errorText: form.logic.passwordError
                maxLength: 200
                activeFocusOnTab: false
                textInputAction: Qt.EnterKeyNext
                onSubmitted: form.logic.moveOnInAccountForm("activation_password", true)
            }
            PosPasswordToggle {
                objectName: "pos-activation-password-toggle"
                anchors.right: parent.right
                anchors.rightMargin: 6
                y: (password.children[0].y + 4)
                shown: form.logic.showPassword
                tooltip: form.logic.passwordToggleTooltip
                onClicked: form.logic.toggleShowPassword()
            }
        }
        PosVirtualInputField {
            id: terminalName
            leadingIcon: "desktop"
            objectName: "pos-activation-terminal-name"
            Layout.fillWidth: true
            controller: form.logic.terminalName
            keyboardType: "text"
            label: PosI18n.adhocText("Terminal name", "Nombre del terminal", "本机终端名称")
            hint: PosI18n.adhocText("Example: Front POS 1", "Ejemplo: TPV barra 1", "例如：前台收银机 1")
            errorText: form.logic.terminalNameError
            maxLength: 200
            // Tab is the form's: it moves on in the order the form gives.
            activeFocusOnTab: false
            textInputAction: Qt.EnterKeyDone
            onSubmitted: form.logic.moveOnInAccountForm("activation_terminal_name", true)
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: form.logic.choosingStore
            text: PosI18n.adhocText("Choose store to bind", "Elige la tienda a vincular", "选择要绑定的门店")
            color: PosTheme.ink
            font.pixelSize: 15
            font.weight: Font.Bold
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
        }
        ListView {
            objectName: "pos-activation-store-list"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(PosAuthStyle.storeListMaxHeight, contentHeight)
            visible: form.logic.choosingStore
            clip: true
            spacing: PosAuthStyle.tileGap
            boundsBehavior: Flickable.StopAtBounds
            model: form.logic.tiles
            ScrollBar.vertical: ScrollBar {}
            delegate: PosRestaurantTile {
                required property var modelData
                required property int index
                objectName: "pos-activation-restaurant-tile-" + index
                width: ListView.view.width
                radio: true
                restaurant: modelData
                onClicked: form.logic.selectRestaurant(modelData.restaurantId)
            }
        }
    }
}
