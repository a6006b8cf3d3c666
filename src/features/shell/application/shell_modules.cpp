/*
 * Holds two small pieces of shell state, the chosen module and whether the message panel is open,
 * and tells the views when either changes.
 */
#include "features/shell/application/shell_modules.h"

namespace quorvale {

const Provider<ShellModuleController> shellModuleProvider{
    {"shellModuleProvider"}, [](Scope &) { return std::make_unique<ShellModuleController>(); }};

const Provider<MessageSidebarController> messageSidebarProvider{
    {"messageSidebarProvider"},
    [](Scope &) { return std::make_unique<MessageSidebarController>(); }};

ShellModuleController::ShellModuleController(QObject *parent) : QObject(parent) {}

void ShellModuleController::select(ShellModule module)
{
    // Choosing the current module again emits nothing, so views react only to a real switch.
    if (m_selected == module)
        return;
    m_selected = module;
    emit selectedChanged();
}

MessageSidebarController::MessageSidebarController(QObject *parent) : QObject(parent) {}

void MessageSidebarController::toggle()
{
    setOpen(!m_open);
}

void MessageSidebarController::close()
{
    setOpen(false);
}

void MessageSidebarController::setOpen(bool open)
{
    // Both toggle and close end here, so closing a closed panel stays silent.
    if (m_open == open)
        return;
    m_open = open;
    emit openChanged();
}

} // namespace quorvale
