/*
 * Turns QML's attached mirroring property into a plain bool with a callback: attach() binds to the
 * property and takes its first value, and follow() rereads it on each notify signal.
 */
#include "shared/presentation/pos_layout_mirroring.h"

#include <QQmlContext>
#include <QQuickItem>

namespace quorvale {

PosLayoutMirroring::PosLayoutMirroring(std::function<void()> changed)
    : m_changed(std::move(changed))
{
}

void PosLayoutMirroring::attach(QQuickItem *item)
{
    QQmlContext *context = qmlContext(item);
    if (!context)
        return;
    // Reading the attached property gives the effective direction, inherited ones included.
    m_property = QQmlProperty(item, QStringLiteral("LayoutMirroring.enabled"), context);
    if (m_property.isValid())
        m_property.connectNotifySignal(this, SLOT(follow()));
    follow();
}

void PosLayoutMirroring::follow()
{
    const bool mirrored = m_property.isValid() && m_property.read().toBool();
    if (mirrored == m_mirrored)
        return;
    // Stored before the callback runs, so a callback that reads mirrored() gets the new direction.
    m_mirrored = mirrored;
    if (m_changed)
        m_changed();
}

} // namespace quorvale
