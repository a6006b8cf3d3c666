#pragma once

#include "core/scope.h"

#include <QObject>

namespace quorvale {

// The modules of the shell, in the order of the tabs, of the compact menu and of every switch on
// them.
enum class ShellModule { cashier, update, orders, manualTransfer, profile };

// The module the staff chose. It lives as long as the application: a lock, a sign-out and the
// next sign-in keep it.
class ShellModuleController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int selected READ selectedValue NOTIFY selectedChanged)
public:
    explicit ShellModuleController(QObject *parent = nullptr);

    ShellModule selected() const { return m_selected; }
    int selectedValue() const { return int(m_selected); }
    void select(ShellModule module);

signals:
    void selectedChanged();

private:
    ShellModule m_selected = ShellModule::cashier;
};

// Whether the message side panel is open; it starts closed and lives as long as the
// application.
class MessageSidebarController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
public:
    explicit MessageSidebarController(QObject *parent = nullptr);

    bool isOpen() const { return m_open; }
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void close();

signals:
    void openChanged();

private:
    void setOpen(bool open);

    bool m_open = false;
};

// Both depend on nothing, so no session change ever rebuilds them.
extern const Provider<ShellModuleController> shellModuleProvider;
extern const Provider<MessageSidebarController> messageSidebarProvider;

} // namespace quorvale
