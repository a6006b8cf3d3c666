import QtQuick
import QtQuick.Layouts
import Quorvale.Pos

// Activation by one-time code.
FocusScope {
    id: form

    required property TerminalActivationPageState logic
    property bool shown: true
    readonly property alias codeField: code

    implicitHeight: column.implicitHeight
    opacity: shown ? 1 : 0
    visible: opacity > 0
    enabled: shown
    Behavior on opacity { NumberAnimation { duration: PosAuthStyle.fadeMs } }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            form.logic.activateWithCode()
            event.accepted = true
        }
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: hint.implicitHeight + 24
            radius: 10
            color: Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.07)
            border.color: Qt.rgba(PosTheme.primary.r, PosTheme.primary.g, PosTheme.primary.b, 0.25)
            RowLayout {
                id: hint
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10
                PosIcon {
                    Layout.alignment: Qt.AlignTop
                    name: "info"
                    size: 20
                    color: PosTheme.primary
                }
                Text {
                    Layout.fillWidth: true
                    text: PosI18n.adhocText(
                              "A manager can generate a one-time code in Kestrune to authorize this device remotely. It expires after use.",
                              "El responsable puede generar un código de un uso en Kestrune. Caduca después de usarlo.",
                              "店长可在商户后台生成一次性激活码，远程授权现场设备；使用后立即失效。")
                    color: PosTheme.ink
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }
        PosVirtualInputField {
            id: code
            leadingIcon: "code"
            objectName: "pos-activation-code"
            Layout.fillWidth: true
            controller: form.logic.code
            keyboardType: "code"
            label: PosI18n.adhocText("One-time activation code", "Código de activación", "一次性激活码")
            errorText: form.logic.codeError
            maxLength: 200
            textInputAction: Qt.EnterKeyDone
            onSubmitted: form.logic.activateWithCode()
        }
    }
}
