/*
 * Shows the cashier's discount limits, or that they are unavailable, from a controller that is
 * either set from outside or taken from the scope once the QML component is complete. Attaching a
 * controller follows its changes and schedules a refresh; each change is passed on as viewChanged,
 * after which the getters read the state again.
 */
#include "features/cashier/presentation/discount_policy_notice_state.h"

#include "core/scope.h"
#include "features/cashier/application/cashier_discount_policy_text.h"
#include "shared/i18n/pos_i18n.h"

#include <QTimer>

namespace quorvale {

DiscountPolicyNoticeState::DiscountPolicyNoticeState(QObject *parent)
    : QObject(parent)
{
}

void DiscountPolicyNoticeState::setController(CashierDiscountPolicyController *controller)
{
    if (controller == m_controller)
        return;
    // The old connection goes first, or changes of the former controller would still refresh this
    // notice.
    disconnect(m_following);
    m_controller = controller;
    if (m_controller) {
        m_following = connect(m_controller, &CashierDiscountPolicyController::stateChanged, this,
            &DiscountPolicyNoticeState::viewChanged);
        // Every showing fetches the limits again, once the notice is on screen.
        QTimer::singleShot(0, this, [this] {
            // Tested again because the controller may have been cleared before the event loop got
            // here; the refresh goes to whichever is set by then.
            if (m_controller)
                m_controller->requestRefresh();
        });
    }
    emit viewChanged();
}

void DiscountPolicyNoticeState::componentComplete()
{
    // A controller set before completion takes precedence over the one in the scope.
    if (m_controller)
        return;
    if (Scope *scope = Scope::of(qmlEngine(this)))
        setController(&scope->read(cashierDiscountPolicyControllerProvider));
}

void DiscountPolicyNoticeState::setLangCode(const QString &code)
{
    if (code == m_langCode)
        return;
    m_langCode = code;
    emit viewChanged();
}

const CashierDiscountPolicyState &DiscountPolicyNoticeState::policyState() const
{
    // Static because a reference is returned: it must outlive the call when there is no
    // controller.
    static const CashierDiscountPolicyState nothingKnown;
    return m_controller ? m_controller->state() : nothingKnown;
}

DiscountPolicyNoticeState::View DiscountPolicyNoticeState::view() const
{
    const CashierDiscountPolicyState &state = policyState();
    // Known limits win over the unavailable flag, so they stay visible even when both are set.
    if (state.policy)
        return View::limits;
    return state.unavailable ? View::unavailable : View::hidden;
}

QString DiscountPolicyNoticeState::unavailableText() const
{
    return posT(m_langCode, QStringLiteral("discount_policy.unavailable"));
}

QString DiscountPolicyNoticeState::title() const
{
    return posT(m_langCode, QStringLiteral("discount_policy.title"));
}

QString DiscountPolicyNoticeState::note() const
{
    return posT(m_langCode, QStringLiteral("discount_policy.note"));
}

QStringList DiscountPolicyNoticeState::limitLines() const
{
    const std::optional<CashierDiscountPolicy> &policy = policyState().policy;
    if (!policy)
        return {};
    const auto money
        = [&](qint64 minor) { return discountPolicyMoney(*policy, minor, m_langCode); };
    QStringList lines;
    // The permission line appears only when both rights are missing; with one of them, only that
    // right's limits are listed.
    if (!policy->canDiscount && !policy->canRounding)
        lines.append(posT(m_langCode, QStringLiteral("error.permission")));
    if (policy->canDiscount) {
        // The same maximum is used twice: as the fixed discount's limit and beside the rate in the
        // percentage line.
        const QString amount = money(policy->maxDiscountAmountMinor);
        lines.append(posT(m_langCode, QStringLiteral("discount_policy.fixed"),
            { { QStringLiteral("amount"), amount } }));
        lines.append(posT(m_langCode, QStringLiteral("discount_policy.percentage"),
            { { QStringLiteral("rate"), discountPolicyRate(*policy, m_langCode) },
                { QStringLiteral("amount"), amount } }));
    }
    if (policy->canRounding)
        lines.append(posT(m_langCode, QStringLiteral("discount_policy.rounding"),
            { { QStringLiteral("amount"), money(policy->maxRoundingAmountMinor) } }));
    return lines;
}

} // namespace quorvale
