/*
 * Runs the terminal's settings dialog and supplies QML with its tabs and skin presets. A call from
 * QML goes through a spawned coroutine that finds the engine's scope, builds the session state and
 * waits until the dialog closes. The session holds the selected tab and language and owns the
 * receipt pane, which reads both the open state and the language back through callbacks. Saving a
 * skin is left to the shared theme controller, so the preview outlives the dialog.
 */
#include "features/appearance/presentation/appearance_dialog.h"
#include "core/pos_logging.h"

#include "core/pos_async.h"
#include "core/scope.h"
#include "features/appearance/application/theme_controller.h"
#include "features/appearance/presentation/receipt_settings_pane_state.h"
#include "features/appearance/presentation/settings_texts.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/presentation/pos_snack_bar.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace quorvale {

namespace {

QString adhoc(const QString &langCode, const char *en, const char *es, const char *zh)
{
    return posAdhocTextForLang(langCode, QString::fromUtf8(en), QString::fromUtf8(es),
                               QString::fromUtf8(zh));
}

} // namespace

AppearanceDialogState::AppearanceDialogState(Scope &scope, bool openPrintingTab,
                                             QPointer<QQuickItem> messageArea, QObject *parent)
    : PosDialogSession(parent), m_scope(scope), m_messageArea(std::move(messageArea)),
      m_selectedTab(AppearanceDialogs::initialTab(openPrintingTab))
{
    // The pane calls back for the open state and language instead of keeping copies, so a language
    // change applies to its next message. As a child of this session it is deleted along with it.
    m_receipts = new ReceiptSettingsPaneState(
        scope, [this] { return isOpen(); }, [this] { return m_langCode; },
        [this](const QString &message) { say(message); }, this);
    // The pane is the timer's context object: if it is destroyed before the event loop runs, the
    // load is not started.
    QTimer::singleShot(0, m_receipts, [receipts = m_receipts] { posSpawn(receipts->load()); });
}

void AppearanceDialogState::selectTab(int tab)
{
    // The range check relies on appearanceTab being the first and updatesTab the last value of the
    // enum. With six tabs, -1 and 6 are ignored, and selecting the current tab emits no signal.
    if (tab < AppearanceDialogs::appearanceTab || tab > AppearanceDialogs::updatesTab
        || tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    emit selectedTabChanged();
}

void AppearanceDialogState::setLangCode(const QString &langCode)
{
    if (langCode == m_langCode)
        return;
    m_langCode = langCode;
    emit langCodeChanged();
}

void AppearanceDialogState::say(const QString &message)
{
    // The pointer clears itself when the window's content item is destroyed, and the message is
    // then dropped.
    if (m_messageArea)
        showPosSnackBar(m_messageArea, message, QStringLiteral("settings-message"));
}

QCoro::Task<> AppearanceDialogState::saveSkin()
{
    // The session may be deleted during the wait, so it is tracked by a weak pointer taken
    // beforehand.
    QPointer<AppearanceDialogState> self(this);
    ThemeController &theme = m_scope.read(themeControllerProvider);
    try {
        auto saving = theme.savePreview();
        co_await std::move(saving);
    } catch (...) {
        // The stored skin stays as it was; the status word still says "Previewing".
        co_return;
    }
    // self must be tested first, because isOpen() and m_langCode belong to an object that may be
    // gone.
    if (self && isOpen())
        say(SettingsTexts::t(QStringLiteral("appearance.savedMessage"), m_langCode));
}

void AppearanceDialogState::requestSaveSkin()
{
    // A second press during a running save is dropped, not queued.
    if (m_scope.read(themeControllerProvider).isSaving())
        return;
    posSpawn(saveSkin());
}

QCoro::Task<> showAppearanceDialog(QPointer<QQuickItem> context, bool openPrintingTab)
{
    // Without an item, an engine or a scope the coroutine ends here, and the caller sees a normal
    // completion without a dialog.
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    Scope *scope = engine ? Scope::of(engine) : nullptr;
    if (!scope)
        co_return;
    // Messages go to the foot of the window, over the dialog.
    QPointer<QQuickItem> messageArea =
        context->window() ? context->window()->contentItem() : nullptr;
    // Ownership of the session passes to the host here, so this coroutine keeps no pointer to it.
    auto opening = PosDialogHost::open(
        context,
        PosDialogHost::dialogUrl(QStringLiteral("features/appearance/presentation/AppearanceDialog.qml")),
        std::make_unique<AppearanceDialogState>(*scope, openPrintingTab, messageArea));
    co_await std::move(opening);
}

void AppearanceDialogs::open(QQuickItem *context, bool openPrintingTab)
{
    // The raw item becomes a QPointer parameter. A failure while opening or waiting ends in this
    // handler as a log line, since QML has nothing to await.
    posSpawn(showAppearanceDialog(context, openPrintingTab), [](std::exception_ptr) {
        qCWarning(lcPosSettings, "The settings dialog could not be shown");
    });
}

int AppearanceDialogs::initialTab(bool openPrintingTab)
{
    return openPrintingTab ? printingTab : appearanceTab;
}

QString AppearanceDialogs::tabLabel(int tab, const QString &langCode)
{
    switch (tab) {
    case appearanceTab:
        return adhoc(langCode, "Appearance", "Apariencia", "外观");
    case alertsTab:
        return adhoc(langCode, "Alerts", "Avisos", "提醒选项");
    case printingTab:
        return adhoc(langCode, "Printing", "Impresión", "打印");
    case receiptsTab:
        return adhoc(langCode, "Receipts", "Tickets", "票据");
    case syncStatusTab:
        return adhoc(langCode, "Sync status", "Sincronización", "同步状态");
    case updatesTab:
        return adhoc(langCode, "Updates", "Actualizaciones", "检查更新");
    }
    // A number outside the enum gets an empty label.
    return {};
}

QVariantList AppearanceDialogs::tabs(const QString &langCode)
{
    // Indexed by tab number, so the order must follow the Tab enum: receiptsTab is 3 and takes
    // receipt_long. A new tab needs its icon at the same position, or the loop below reads a wrong
    // entry or runs past the end.
    static const char *const icons[] = {"palette",  "notifications_active", "print",
                                        "receipt_long", "sync",             "system_update"};
    QVariantList list;
    for (int tab = appearanceTab; tab <= updatesTab; ++tab)
        list << QVariantMap{{QStringLiteral("label"), tabLabel(tab, langCode)},
                            {QStringLiteral("icon"), QString::fromLatin1(icons[tab])}};
    return list;
}

QVariantList AppearanceDialogs::skinPresets()
{
    QVariantList list;
    for (const CashierSkinPreset &preset : cashierSkinPresets()) {
        const CashierSkinTheme &skin = preset.theme;
        // Some map keys differ from the theme's field names: button comes from primaryDeep, tint
        // from background, softBackground from surfaceTint and text from ink. QML depends on the
        // map keys, so a renamed theme field must not change them.
        list << QVariantMap{{QStringLiteral("key"), preset.key},
                            {QStringLiteral("name"), preset.name},
                            {QStringLiteral("primary"), skin.primary},
                            {QStringLiteral("button"), skin.primaryDeep},
                            {QStringLiteral("tint"), skin.background},
                            {QStringLiteral("softBackground"), skin.surfaceTint},
                            {QStringLiteral("border"), skin.border},
                            {QStringLiteral("text"), skin.ink},
                            {QStringLiteral("shadow"), skin.shadow}};
    }
    return list;
}

} // namespace quorvale
