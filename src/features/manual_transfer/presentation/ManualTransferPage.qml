import QtQuick
import Quorvale.Pos

// The bank-transfer review of the shell: the queue of transfer requests and the proofs of the
// selected one with the confirm and reject decisions. Until the review is built, its frame says
// what will be here.
ManagementPage {
    id: page
    objectName: "manual-transfer-page"

    title: PosI18n.t("nav.manual_transfer")
    subtitle: PosI18n.adhocText("Bank transfers waiting for review", "Transferencias por revisar",
                                "待审核的银行转账", "待審核的銀行轉帳")

    mainPanel: ContentPanel {
        title: PosI18n.t("nav.manual_transfer")
        Text {
            objectName: "manual-transfer-page-placeholder"
            padding: 16
            text: PosI18n.adhocText(
                "Transfer requests will be listed here; the proofs of the selected one can be confirmed or rejected.",
                "Aquí se listarán las solicitudes de transferencia; las pruebas de la elegida se podrán confirmar o rechazar.",
                "此处将列出转账申请，可确认或拒绝所选申请的付款凭证。",
                "此處將列出轉帳申請，可確認或拒絕所選申請的付款憑證。")
            color: PosTheme.ink
            font.pixelSize: 15
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
    }
}
