import QtQuick
import Quorvale.Pos

// The staff profile of the shell: who is signed in, the current shift and the terminal's state,
// with the staff actions beside them. Until the page is built, its frame says what will be here.
ManagementPage {
    id: page
    objectName: "profile-page"

    title: PosI18n.t("nav.profile")
    subtitle: PosI18n.adhocText("Staff, shift and terminal", "Personal, turno y terminal",
                                "员工、班次与终端", "員工、班次與終端")

    mainPanel: ContentPanel {
        title: PosI18n.t("nav.profile")
        Text {
            objectName: "profile-page-placeholder"
            padding: 16
            text: PosI18n.adhocText(
                "The signed-in staff member, the current shift with its takings and the terminal's state will show here.",
                "Aquí se verán el empleado conectado, el turno actual con su recaudación y el estado del terminal.",
                "此处将显示当前登录员工、本班次及其收款，以及终端状态。",
                "此處將顯示目前登入員工、本班次及其收款，以及終端狀態。")
            color: PosTheme.ink
            font.pixelSize: 15
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
    }
}
