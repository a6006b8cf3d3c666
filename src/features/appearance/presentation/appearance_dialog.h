#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>



namespace quorvale {

// Opens the terminal's settings dialog over the window of `context`, on its Printing tab when
// `openPrintingTab`, else on Appearance; completes when it is closed.
QCoro::Task<> showAppearanceDialog(QPointer<QQuickItem> context, bool openPrintingTab);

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
    // One {label, coming} per tab, in order: the tab's name and what it will hold.
    Q_INVOKABLE static QVariantList tabs(const QString &langCode);
};

} // namespace quorvale
