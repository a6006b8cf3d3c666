#include "features/appearance/presentation/appearance_dialog.h"

#include "core/pos_async.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QQuickItem>

namespace quorvale {

QCoro::Task<> showAppearanceDialog(QPointer<QQuickItem> context, bool openPrintingTab)
{
    auto opening = PosDialogHost::open(
        context,
        PosDialogHost::dialogUrl(QStringLiteral("features/appearance/presentation/AppearanceDialog.qml")),
        std::make_unique<PosDialogSession>(),
        {{QStringLiteral("openPrintingTab"), openPrintingTab}});
    co_await std::move(opening);
}

void AppearanceDialogs::open(QQuickItem *context, bool openPrintingTab)
{
    posSpawn(showAppearanceDialog(context, openPrintingTab),
             [](std::exception_ptr) { qWarning("The settings dialog could not be shown"); });
}

int AppearanceDialogs::initialTab(bool openPrintingTab)
{
    return openPrintingTab ? printingTab : appearanceTab;
}

QVariantList AppearanceDialogs::tabs(const QString &langCode)
{
    auto text = [&langCode](const char *en, const char *es, const char *zhCN, const char *zhTW) {
        return posAdhocTextForLang(langCode, QString::fromUtf8(en), QString::fromUtf8(es),
                                   QString::fromUtf8(zhCN), QString::fromUtf8(zhTW));
    };
    auto tab = [](QString label, QString coming) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("coming"), coming}};
    };
    return {
        tab(text("Appearance", "Apariencia", "外观", "外觀"),
            text("Skins and their preview arrive with the terminal's settings.",
                 "Los temas y su vista previa llegan con los ajustes del terminal.",
                 "皮肤及其预览将随终端设置一同提供。", "外觀主題及其預覽將隨終端設定一同提供。")),
        tab(text("Alerts", "Alertas", "提醒", "提醒"),
            text("Alert sounds, voice and pop-ups arrive with the terminal's settings.",
                 "Los sonidos, la voz y los avisos llegan con los ajustes del terminal.",
                 "提示音、语音播报和弹窗设置将随终端设置一同提供。",
                 "提示音、語音播報和彈窗設定將隨終端設定一同提供。")),
        tab(text("Printing", "Impresión", "打印", "列印"),
            text("Printer profiles, discovery, test prints and bindings arrive with the "
                 "terminal's settings.",
                 "Los perfiles de impresora, la búsqueda, las pruebas y las asignaciones llegan "
                 "con los ajustes del terminal.",
                 "打印机配置、搜索、测试打印和绑定将随终端设置一同提供。",
                 "印表機設定檔、搜尋、測試列印和綁定將隨終端設定一同提供。")),
        tab(text("Receipts", "Recibos", "小票", "收據"),
            text("Receipt settings arrive with the terminal's settings.",
                 "Los ajustes de recibos llegan con los ajustes del terminal.",
                 "小票设置将随终端设置一同提供。", "收據設定將隨終端設定一同提供。")),
        tab(text("Sync status", "Sincronización", "同步状态", "同步狀態"),
            text("The state of the local job queue arrives with the terminal's settings.",
                 "El estado de la cola local llega con los ajustes del terminal.",
                 "本地任务队列状态将随终端设置一同提供。", "本機任務佇列狀態將隨終端設定一同提供。")),
        tab(text("Updates", "Actualizaciones", "更新", "更新"),
            text("Update checks and installation arrive with the terminal's settings.",
                 "La búsqueda e instalación de actualizaciones llegan con los ajustes del terminal.",
                 "检查和安装更新将随终端设置一同提供。", "檢查和安裝更新將隨終端設定一同提供。")),
    };
}

} // namespace quorvale
