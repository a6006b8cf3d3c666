/*
 * Filters the state changes of a followed controller down to those that alter a value the view
 * shows. Each change runs through follow, which emits recordChanged first and then compares
 * freshly read property values with m_shown. Setting another controller skips that comparison and
 * emits all three signals.
 */
#include "features/cashier/presentation/cashier_view_state.h"

#include <QMetaProperty>

namespace quorvale {

CashierViewState::CashierViewState(QObject *parent) : QObject(parent)
{
    // Whatever emits viewChanged, the view reads its values now: they are the ones to compare
    // the next record with.
    connect(this, &CashierViewState::viewChanged, this, [this] {
        // announceView has just stored the values it compared, so its own emission need not read
        // every property a second time.
        if (!m_announcing)
            m_shown = announcedValues();
    });
}

void CashierViewState::setCashier(CashierController *cashier)
{
    if (m_cashier == cashier)
        return;
    // Otherwise the replaced controller would go on calling follow.
    disconnect(m_following);
    m_cashier = cashier;
    if (cashier)
        m_following = connect(
            cashier, &CashierController::stateChanged, this, &CashierViewState::follow);
    emit cashierChanged();
    emit recordChanged();
    emit viewChanged();
}

const CashierState &CashierViewState::cashierState() const
{
    static const CashierState none;
    return m_cashier ? m_cashier->state() : none;
}

void CashierViewState::follow()
{
    emit recordChanged();
    announceView();
}

void CashierViewState::announceView()
{
    QVariantList values = announcedValues();
    if (values == m_shown)
        return;
    m_shown = std::move(values);
    m_announcing = true;
    emit viewChanged();
    m_announcing = false;
}

QVariantList CashierViewState::announcedValues()
{
    const QMetaObject *meta = metaObject();
    if (!m_announced) {
        // metaObject() is virtual, so properties of the subclass are found too; `cashier` stays
        // out because it notifies through cashierChanged.
        const int notify = QMetaMethod::fromSignal(&CashierViewState::viewChanged).methodIndex();
        m_announced.emplace();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            if (meta->property(i).notifySignalIndex() == notify)
                m_announced->append(i);
        }
    }
    QVariantList values;
    values.reserve(m_announced->size());
    for (int i : std::as_const(*m_announced))
        values.append(meta->property(i).read(this));
    return values;
}

} // namespace quorvale
