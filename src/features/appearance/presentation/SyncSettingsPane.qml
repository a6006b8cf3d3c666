import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvale.Pos

// The Sync status tab: the realtime connection and the local queue, the terminal health check,
// and the rules that hold while offline.
Item {
    id: pane
    objectName: "sync-settings-pane"

    readonly property bool connected: PosRealtime.connected

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        SettingsPaneTitle {
            Layout.fillWidth: true
            title: AppearanceDialogs.tabLabel(4, PosI18n.langCode)
            subtitle: PosI18n.adhocText("View realtime connection, local queue and recovery status.",
                                        "Consulta la conexión en tiempo real, la cola local y la recuperación.",
                                        "查看实时连接、本地队列和恢复状态。")
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: list.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            ColumnLayout {
                id: list
                width: parent.width
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    SettingStatusCard {
                        objectName: "sync-realtime-card"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.fillHeight: true
                        iconName: pane.connected ? "cloud_done" : "cloud_off"
                        label: PosI18n.adhocText("Realtime connection", "Conexión en tiempo real", "实时连接")
                        value: pane.connected ? PosI18n.adhocText("Connected", "Conectado", "已连接")
                                              : PosI18n.adhocText("Reconnecting", "Reconectando", "重连中")
                        detail: pane.connected
                                ? PosI18n.adhocText("Orders, service calls and print alerts arrive in realtime.",
                                                    "Pedidos, llamadas y avisos de impresión llegan en tiempo real.",
                                                    "订单、服务呼叫和打印提醒会实时到达。")
                                : PosI18n.adhocText("Important orders and calls will be recovered after reconnect.",
                                                    "Al reconectar se recuperan pedidos y llamadas.",
                                                    "恢复连接后会补拉重要订单和呼叫事件。")
                        ok: pane.connected
                    }
                    SettingStatusCard {
                        objectName: "sync-queue-card"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.fillHeight: true
                        iconName: "storage"
                        label: PosI18n.adhocText("Local queue", "Cola local", "本地队列")
                        value: PosI18n.adhocText("Automatic", "Automática", "自动")
                        detail: PosI18n.adhocText("Unconfirmed operations follow the server final result.",
                                                  "Las operaciones sin confirmar siguen el resultado final del servidor.",
                                                  "未确认的操作以服务器最终结果为准。")
                        ok: true
                    }
                }

                TerminalHealthCheckCard {
                    Layout.fillWidth: true
                }

                SettingInfoCard {
                    Layout.fillWidth: true
                    iconName: "rule"
                    title: PosI18n.adhocText("Offline rules", "Reglas sin conexión", "离线规则")
                    body: PosI18n.adhocText("Payments, refunds and shifts must wait for server confirmation.",
                                            "Cobros, devoluciones y turnos deben esperar la confirmación del servidor.",
                                            "收款、退款和交班必须等待服务器确认。")
                }
                SettingInfoCard {
                    Layout.fillWidth: true
                    iconName: "restore"
                    title: PosI18n.adhocText("Recovery", "Recuperación", "恢复")
                    body: PosI18n.adhocText("After reconnect or refresh, the POS catches up orders and calls, then continues the local print queue.",
                                            "Tras reconectar o recargar, el TPV recupera pedidos y llamadas y luego sigue con la cola de impresión local.",
                                            "重连或刷新后，收银台会先补拉订单和呼叫，再继续本地打印队列。")
                }
            }
        }
    }
}
