#pragma once

#include "features/appearance/presentation/receipt_settings_pane_state.h"
#include "shared/presentation/pos_dialog_host.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

namespace quorvale {

class Scope;

// Opens the terminal's settings dialog over the window of `context`, on its Printing tab when
// `openPrintingTab`, else on Appearance; completes when it is closed.
QCoro::Task<> showAppearanceDialog(QPointer<QQuickItem> context, bool openPrintingTab);

// One opening of the settings dialog: the selected tab and the state of the panes that have
// one. Closing saves nothing and restores nothing: a previewed skin stays previewed, unsaved
// receipt edits are dropped, alert switches are already stored.
class AppearanceDialogState : public PosDialogSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showAppearanceDialog")
    Q_PROPERTY(int selectedTab READ selectedTab WRITE selectTab NOTIFY selectedTabChanged)
    Q_PROPERTY(QString langCode READ langCode WRITE setLangCode NOTIFY langCodeChanged)
    Q_PROPERTY(ReceiptSettingsPaneState *receipts READ receipts CONSTANT)
public:
    // The receipt settings start loading once the event loop runs, whatever tab is shown.
    AppearanceDialogState(Scope &scope, bool openPrintingTab, QPointer<QQuickItem> messageArea,
                          QObject *parent = nullptr);

    int selectedTab() const { return m_selectedTab; }
    void selectTab(int tab);
    QString langCode() const { return m_langCode; }
    void setLangCode(const QString &langCode);
    ReceiptSettingsPaneState *receipts() const { return m_receipts; }

    // "Save skin": stores the previewed skin, then says so while the dialog is open. A failed
    // write says nothing.
    QCoro::Task<> saveSkin();
    Q_INVOKABLE void requestSaveSkin();

signals:
    void selectedTabChanged();
    void langCodeChanged();

private:
    void say(const QString &message);

    Scope &m_scope;
    QPointer<QQuickItem> m_messageArea;
    int m_selectedTab;
    QString m_langCode = QStringLiteral("en");
    ReceiptSettingsPaneState *m_receipts;
};

// The settings dialog for QML: open(context, openPrintingTab), and its tabs.
class AppearanceDialogs : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum Tab { appearanceTab, alertsTab, printingTab, receiptsTab, syncStatusTab, updatesTab };
    Q_ENUM(Tab)

    explicit AppearanceDialogs(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE void open(QQuickItem *context, bool openPrintingTab);
    // The tab a dialog opens on.
    Q_INVOKABLE static int initialTab(bool openPrintingTab);
    // The label of a tab, which is also the title of its pane.
    Q_INVOKABLE static QString tabLabel(int tab, const QString &langCode);
    // One {label, icon} per tab, in order.
    Q_INVOKABLE static QVariantList tabs(const QString &langCode);
    // The six skin presets in order, each {key, name, primary, button, tint, softBackground,
    // border, text, shadow}.
    Q_INVOKABLE static QVariantList skinPresets();
};

} // namespace quorvale
