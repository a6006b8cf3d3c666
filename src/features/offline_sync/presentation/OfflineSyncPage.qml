import QtQuick
import Quorvale.Pos

// The sync and updates page of the shell. Its frame is in place; the sync state of the local
// job queue and the updates arrive with the terminal's settings, and the panels say so meanwhile.
ManagementPage {
    id: page

    objectName: "offline-sync-page"
    title: PosI18n.t("nav.update")
    subtitle: PosI18n.adhocText("Job queue and updates", "Cola y actualizaciones", "任务队列与更新",
                                "任務佇列與更新")

    mainPanel: ContentPanel {
        title: PosI18n.adhocText("Sync status", "Sincronización", "同步状态", "同步狀態")

        Text {
            objectName: "offline-sync-page-sync"
            padding: 16
            text: PosI18n.adhocText(
                      "The state of the local job queue (print jobs, pending actions and acknowledgements) arrives with the terminal's settings.",
                      "El estado de la cola local (impresiones, acciones pendientes y confirmaciones) llega con los ajustes del terminal.",
                      "本地任务队列状态（打印任务、待同步操作和确认）将随终端设置一同提供。",
                      "本機任務佇列狀態（列印任務、待同步操作和確認）將隨終端設定一同提供。")
            color: PosTheme.ink
            font.pixelSize: 15
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
    }
    sidePanel: ContentPanel {
        title: PosI18n.adhocText("Updates", "Actualizaciones", "更新", "更新")

        Text {
            objectName: "offline-sync-page-updates"
            padding: 16
            text: PosI18n.adhocText(
                      "Update checks and installation arrive with the terminal's settings.",
                      "La búsqueda e instalación de actualizaciones llegan con los ajustes del terminal.",
                      "检查和安装更新将随终端设置一同提供。",
                      "檢查和安裝更新將隨終端設定一同提供。")
            color: PosTheme.ink
            font.pixelSize: 15
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
        }
    }
}
