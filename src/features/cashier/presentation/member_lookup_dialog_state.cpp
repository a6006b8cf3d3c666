/*
 * Drives the member dialog through a search, an optional coupon choice and a final result.
 * runSearch() fills the result list, runSelectMember() loads the chosen member and its usable
 * coupons, and complete() turns the choice into the session's result. m_busy lets only one request
 * run at a time, and m_selected decides whether the search or the coupon view is shown. After each
 * wait the coroutines check that the dialog still exists and is open before they touch its state.
 * A ticket with a locked price gets a read-only view in which searching is refused.
 */
#include "features/cashier/presentation/member_lookup_dialog_state.h"

#include "core/json_readers.h"
#include "core/pos_async.h"
#include "features/cashier/data/cashier_member_lookup_service.h"
#include "features/cashier/presentation/cashier_member_identity.h"
#include "shared/i18n/pos_i18n.h"

namespace quorvale {

namespace {

// Gives 0 for an id that is missing or cannot be read; the callers accept only ids of 1 or more.
qint64 idOf(const QJsonObject &object)
{
    return json::intValue(object.value(QLatin1String("id"))).value_or(0);
}

} // namespace

// Whether the dialog is read-only is settled once, at opening. It is read from m_input because the
// parameter has already been moved from, so m_input has to be initialized before m_readOnly.
MemberLookupDialogState::MemberLookupDialogState(std::shared_ptr<CashierMemberLookupService> service,
    MemberLookupDialogInput input, Clock clock, QObject *parent)
    : PosDialogSession(parent)
    , m_service(std::move(service))
    , m_input(std::move(input))
    , m_clock(std::move(clock))
    , m_readOnly(m_input.state.loadedOrderPriceLocked())
{
}

QString MemberLookupDialogState::text(const char *key) const
{
    return posT(langCode(), QLatin1String(key));
}

// The price lock comes first, so a locked ticket never shows the search or coupon view.
QString MemberLookupDialogState::view() const
{
    if (m_readOnly)
        return QStringLiteral("readOnly");
    return m_selected ? QStringLiteral("coupons") : QStringLiteral("search");
}

QString MemberLookupDialogState::readOnlyMemberLine() const
{
    if (memberLinked())
        return m_input.state.memberDisplayLabel();
    return posAdhocTextForLang(langCode(), QStringLiteral("No member linked"),
        QStringLiteral("Sin socio vinculado"), QStringLiteral("未关联会员"),
        QStringLiteral("未關聯會員"));
}

QString MemberLookupDialogState::readOnlyFacts() const
{
    if (!memberLinked())
        return QString();
    QStringList facts;
    // Empty parts are left out so that no separator stands alone: without a tier the line is just
    // number · points.
    for (const QString &fact : { shortCashierMemberNumber(m_input.state.memberNo),
             m_input.state.memberTierCode.trimmed(),
             posT(langCode(), QStringLiteral("member.points"),
                 { { QStringLiteral("points"), m_input.state.memberPointsBalance } }) }) {
        if (!fact.isEmpty())
            facts.append(fact);
    }
    return facts.join(QStringLiteral(" · "));
}

QString MemberLookupDialogState::lockedText() const
{
    return posApiErrorText(langCode(), QStringLiteral("ORDER_PRICE_LOCKED"), QString());
}

QVariantList MemberLookupDialogState::results() const
{
    QVariantList out;
    for (const QJsonObject &member : m_results) {
        const CashierMemberIdentityDisplay identity = CashierMemberIdentityDisplay::fromMap(member);
        QStringList lines = identity.secondaryIdentityLines(langCode());
        lines.append(posT(langCode(), QStringLiteral("member.points"),
            { { QStringLiteral("points"),
                json::intValue(member.value(QLatin1String("points_balance"))).value_or(0) } }));
        const QString tier = json::text(member.value(QLatin1String("tier_code")));
        if (!tier.isEmpty())
            lines.append(posT(langCode(), QStringLiteral("member.tier"),
                { { QStringLiteral("tier"), tier } }));
        // A row can be chosen only with a valid id and while no request runs. The rows depend on
        // m_busy, so each change of it has to be followed by changed().
        out.append(QVariantMap { { "id", idOf(member) }, { "label", identity.primaryLabel() },
            { "lines", lines }, { "canSelect", idOf(member) >= 1 && !m_busy } });
    }
    return out;
}

QString MemberLookupDialogState::emptyHint() const
{
    // m_searched tells "nothing found" from "not searched yet"; a query that is too short sets it
    // back.
    return text(m_searched ? "member.no_results" : "member.search_prompt");
}

QString MemberLookupDialogState::couponSubtitle() const
{
    if (!m_selected)
        return QString();
    return posT(langCode(), QStringLiteral("member.coupon_subtitle"),
        { { QStringLiteral("member"),
            CashierMemberIdentityDisplay::fromMap(*m_selected).primaryLabel() } });
}

QString MemberLookupDialogState::noCouponLabel() const
{
    return posAdhocTextForLang(langCode(),
        QStringLiteral("No member coupon (automatic benefits still apply)"),
        QStringLiteral("Sin cupón de socio (los beneficios automáticos se mantienen)"),
        QStringLiteral("不使用会员券（自动优惠仍会计算）"),
        QStringLiteral("不使用會員券（自動優惠仍會計算）"));
}

QString MemberLookupDialogState::noCouponsText() const
{
    return posAdhocTextForLang(langCode(),
        QStringLiteral("This member has no coupons available or requiring review. You can "
                       "continue without a coupon."),
        QStringLiteral("Este socio no tiene cupones disponibles ni pendientes de revisión. "
                       "Puedes continuar sin cupón."),
        QStringLiteral("该会员当前没有可使用或需要说明的优惠券。仍可不使用优惠券继续点餐。"),
        QStringLiteral("此會員目前沒有可使用或需要說明的優惠券。仍可不使用優惠券繼續點餐。"));
}

QVariantList MemberLookupDialogState::coupons() const
{
    QVariantList out;
    // Rows keep the order of m_coupons, because useCoupon() takes the row's index as an index into
    // that list.
    for (const QJsonObject &coupon : m_coupons) {
        const CashierCouponIdentityDisplay identity = CashierCouponIdentityDisplay::fromMap(coupon);
        out.append(QVariantMap { { "label", identity.primaryLabel() },
            { "lines",
                identity.secondaryLines(langCode(), m_input.dateFormat, m_input.timezone) } });
    }
    return out;
}

// Turns a caught exception into the text to show. No text means the session was refused, and the
// caller then has to close the dialog instead of showing an error.
std::optional<QString> MemberLookupDialogState::failureText(std::exception_ptr failure) const
{
    try {
        std::rethrow_exception(failure);
    } catch (const CashierMemberLookupFailure &error) {
        // A 401: the staff member is being signed out and the dialog closes.
        if (error.unauthorized())
            return std::nullopt;
        return posApiErrorText(langCode(), error.code(), error.message());
    } catch (...) {
        return text("error.network");
    }
}

void MemberLookupDialogState::search()
{
    posSpawn(runSearch());
}

QCoro::Task<> MemberLookupDialogState::runSearch()
{
    if (m_busy || m_readOnly)
        co_return;
    const QString query = m_search.text().trimmed();
    // Length is counted in whole code points after trimming. A single character that needs two
    // UTF-16 units counts as 1 and is refused, while two ordinary letters pass.
    if (query.toUcs4().size() < 2) {
        m_searched = false;
        m_results.clear();
        m_message = text("member.search_min");
        emit changed();
        co_return;
    }
    const std::shared_ptr<CashierMemberLookupService> service = m_service;
    // Earlier results stay listed here, unlike after a query that is too short or a failed
    // request.
    if (!service || !service->isAvailable()) {
        m_message = text("member.unavailable");
        emit changed();
        co_return;
    }
    // Set before the wait, so another search or a member choice made meanwhile returns at once.
    m_busy = true;
    m_searched = true;
    m_message.clear();
    emit changed();
    const QPointer<MemberLookupDialogState> self(this);
    std::exception_ptr failure;
    try {
        // At most 200 characters reach the service.
        QCoro::Task<QJsonObject> request = service->search(query.left(200));
        const QJsonObject answer = co_await std::move(request);
        if (!self || !isOpen())
            co_return;
        m_results = json::objectList(answer.value(QLatin1String("items")));
        m_busy = false;
        emit changed();
        co_return;
    } catch (...) {
        // The exception is kept so that the check for a closed dialog comes first and the error is
        // worded only if someone can still see it.
        failure = std::current_exception();
    }
    if (!self || !isOpen())
        co_return;
    const std::optional<QString> message = failureText(failure);
    if (!message) {
        dismiss();
        co_return;
    }
    m_busy = false;
    // Results of an older query would not match the failed one, so they are removed.
    m_results.clear();
    m_message = *message;
    emit changed();
}

void MemberLookupDialogState::selectMember(int index)
{
    posSpawn(runSelectMember(index));
}

QCoro::Task<> MemberLookupDialogState::runSelectMember(int index)
{
    if (m_busy || index < 0 || index >= m_results.size())
        co_return;
    // Copied into the coroutine, so the merge after the wait does not depend on m_results.
    const QJsonObject member = m_results.at(index);
    const qint64 id = idOf(member);
    if (id <= 0)
        co_return;
    const std::shared_ptr<CashierMemberLookupService> service = m_service;
    // Without coupon redemption there is nothing more to choose, so the dialog finishes with the
    // member alone and skips the coupon view.
    if (!service || !service->canRedeemCoupons()) {
        complete(member, std::nullopt);
        co_return;
    }
    m_busy = true;
    m_message.clear();
    emit changed();
    const QPointer<MemberLookupDialogState> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<QJsonObject> request = service->loadMembership(id);
        const QJsonObject membership = co_await std::move(request);
        if (!self || !isOpen())
            co_return;
        // The clock is read once, so all coupons are judged at the same moment; without a given
        // clock the current UTC time is used.
        const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
        QJsonObject selected = member;
        // Loaded fields replace those of the search row, and fields found only in the row stay. A
        // row with id 7 and tier A, merged with a membership that has tier B, gives id 7 and tier
        // B.
        for (auto it = membership.constBegin(); it != membership.constEnd(); ++it)
            selected.insert(it.key(), it.value());
        m_coupons.clear();
        for (const QJsonValue &coupon : membership.value(QLatin1String("coupons")).toArray()) {
            // Entries that are not objects, and coupons not usable now, are dropped before
            // display, so the indexes passed to useCoupon() refer to this filtered list.
            if (coupon.isObject() && cashierCouponIsUsableNow(coupon.toObject(), now))
                m_coupons.append(coupon.toObject());
        }
        // Setting m_selected is what switches view() to the coupons, and the list is already
        // filled by then.
        m_selected = selected;
        m_busy = false;
        emit changed();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isOpen())
        co_return;
    const std::optional<QString> message = failureText(failure);
    if (!message) {
        dismiss();
        co_return;
    }
    m_busy = false;
    // m_selected was not set, so the search view stays with its results and the member can be
    // tried again.
    m_message = *message;
    emit changed();
}

// Builds the result that showPOSMemberLookupDialog() applies and ends the session with it. A
// member without a valid id, or a dialog already closed, produces nothing.
void MemberLookupDialogState::complete(
    const QJsonObject &member, const std::optional<QJsonObject> &coupon)
{
    const qint64 id = idOf(member);
    if (id <= 0 || !isOpen())
        return;
    MemberLookupResult result;
    result.membershipId = id;
    result.membershipNo = json::text(member.value(QLatin1String("membership_no")));
    result.displayLabel = CashierMemberIdentityDisplay::fromMap(member).primaryLabel();
    result.tierCode = json::text(member.value(QLatin1String("tier_code")));
    result.pointsBalance
        = json::intValue(member.value(QLatin1String("points_balance"))).value_or(0);
    // Without a coupon the coupon fields keep their default values.
    if (coupon) {
        const CashierCouponIdentityDisplay identity = CashierCouponIdentityDisplay::fromMap(*coupon);
        result.couponId = idOf(*coupon);
        result.couponName = identity.name;
        result.couponCode = identity.code;
    }
    finish(QVariant::fromValue(result));
}

void MemberLookupDialogState::useCoupon(int index)
{
    // The index comes from the view and may be out of date, so it is checked against the current
    // list.
    if (m_selected && !m_busy && index >= 0 && index < m_coupons.size())
        complete(*m_selected, m_coupons.at(index));
}

void MemberLookupDialogState::continueWithoutCoupon()
{
    if (m_selected && !m_busy)
        complete(*m_selected, std::nullopt);
}

void MemberLookupDialogState::back()
{
    if (!m_selected)
        return;
    // Only the choice is dropped; m_results stays, so the search view returns with the same list.
    m_selected.reset();
    m_coupons.clear();
    emit changed();
}

void MemberLookupDialogState::clearMember()
{
    if (!showClear())
        return;
    MemberLookupResult cleared;
    // The flag alone carries the request to remove the member; the ids are left unset.
    cleared.clear = true;
    finish(QVariant::fromValue(cleared));
}

void MemberLookupDialogState::cancel()
{
    // Allowed even while a request runs: its coroutine then finds the dialog closed and stops. No
    // result is given, so the ticket stays as it is.
    dismiss();
}

} // namespace quorvale
