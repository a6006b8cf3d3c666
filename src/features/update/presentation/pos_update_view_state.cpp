/*
 * Connects a view to the update controller and folds controller changes and language changes into
 * the one changed signal. Derived views read through state() and text(), which work with or
 * without a controller.
 */
#include "features/update/presentation/pos_update_view_state.h"

#include "shared/i18n/pos_i18n.h"

namespace quorvale {

POSUpdateViewState::POSUpdateViewState(QObject *parent) : QObject(parent) {}

const PosUpdateState &POSUpdateViewState::state() const
{
    // Static because a reference is returned; it stands for idle, with no artifact and no error.
    // The QPointer turns null when the controller is destroyed, so this also serves afterwards.
    static const PosUpdateState none;
    return m_controller ? m_controller->state() : none;
}

QString POSUpdateViewState::text(const char *en, const char *es, const char *zh) const
{
    return posAdhocTextForLang(m_langCode, QString::fromUtf8(en), QString::fromUtf8(es),
                               QString::fromUtf8(zh));
}

void POSUpdateViewState::setController(PosUpdateController *controller)
{
    if (controller == m_controller)
        return;
    // Must run before the pointer is replaced, or the old controller would keep triggering this
    // view.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller)
        connect(controller, &PosUpdateController::stateChanged, this, &POSUpdateViewState::changed);
    emit changed();
}

void POSUpdateViewState::setLangCode(const QString &code)
{
    if (code == m_langCode)
        return;
    m_langCode = code;
    emit changed();
}

QString POSUpdateViewState::installedVersionText(const QString &langCode, const PosUpdateState &state)
{
    if (!state.currentVersion.isEmpty())
        return state.currentVersion;
    return posAdhocTextForLang(langCode, QStringLiteral("Unknown"), QStringLiteral("Desconocida"),
                               QStringLiteral("未知"));
}

} // namespace quorvale
