/*
 * Prepares member and coupon JSON for display and tells whether a coupon can be used at a given
 * moment. Each fromMap copies plain texts out of the JSON; the label methods then pick a headline
 * and the lines below it, avoiding repeats between the two. Phone and email pass through the
 * masking functions on their way into these labels, while the structs themselves hold the unmasked
 * texts. An empty string means "nothing to show" throughout, and callers skip it.
 */
#include "features/cashier/presentation/cashier_member_identity.h"

#include "core/json_readers.h"
#include "features/cashier/data/cashier_json_dates.h"
#include "features/cashier/domain/cashier_state.h"
#include "shared/i18n/pos_i18n.h"
#include "shared/time/pos_time_formatter.h"

namespace quorvale {

namespace {

QString textOf(const QJsonObject &object, const char *key)
{
    return json::text(object.value(QLatin1String(key)));
}

// The first key's text; the second key only when the first is absent altogether.
QString textOrElse(const QJsonObject &object, const char *key, const char *otherwise)
{
    const QJsonValue first = object.value(QLatin1String(key));
    // An empty string counts as present, so it does not bring in the second key.
    return first.isUndefined() || first.isNull() ? textOf(object, otherwise) : json::text(first);
}

} // namespace

QString maskCashierMemberPhone(const QString &phone)
{
    QString digits;
    for (const QChar c : phone.trimmed()) {
        // Compares with '0' to '9' instead of using isDigit(), which would also accept digits of
        // other scripts.
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    if (digits.isEmpty())
        return QString();
    // Grouping and prefix are gone by now: "555-0142" is shown as "••• ••• 0142".
    return QStringLiteral("••• ••• ") + digits.right(4);
}

QString maskCashierMemberEmail(const QString &email)
{
    const QString trimmed = email.trimmed();
    const qsizetype at = trimmed.lastIndexOf(u'@');
    // Covers a missing "@" (-1), nothing before it (0) and nothing after it. Each gives an empty
    // text, which the labels leave out.
    if (at <= 0 || at == trimmed.size() - 1)
        return QString();
    // Cut by code points, since cutting UTF-16 units could split a surrogate pair. A local part
    // "anna" becomes "an***".
    const QList<uint> local = trimmed.left(at).toUcs4();
    const QList<uint> kept = local.mid(0, 2);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(kept.constData()), kept.size())
        + QStringLiteral("***@") + trimmed.mid(at + 1);
}

CashierMemberIdentityDisplay CashierMemberIdentityDisplay::fromMap(const QJsonObject &member)
{
    return { textOf(member, "membership_no"), textOf(member, "display_name"),
        textOf(member, "email"), textOf(member, "phone") };
}

QString CashierMemberIdentityDisplay::primaryLabel() const
{
    // The order is the preference: name, then phone, then email, then the short member number.
    for (const QString &candidate : { displayName, maskedPhone(), maskedEmail(),
             shortCashierMemberNumber(membershipNo) }) {
        if (!candidate.isEmpty())
            return candidate;
    }
    return QString();
}

QStringList CashierMemberIdentityDisplay::secondaryIdentityLines(const QString &langCode) const
{
    QStringList lines;
    const QString number = shortCashierMemberNumber(membershipNo);
    if (!number.isEmpty())
        lines.append(posT(langCode, QStringLiteral("member.number_label")) + u' ' + number);
    // Without a display name the headline is itself a masked contact, and comparing with it keeps
    // that contact from appearing again below. With a name, both contacts can be listed.
    const QString primary = primaryLabel();
    for (const QString &contact : { maskedPhone(), maskedEmail() }) {
        if (!contact.isEmpty() && contact != primary)
            lines.append(contact);
    }
    return lines;
}

CashierCouponIdentityDisplay CashierCouponIdentityDisplay::fromMap(const QJsonObject &coupon)
{
    return { textOrElse(coupon, "coupon_code", "coupon_no"),
        textOrElse(coupon, "promotion_name", "default_name"), textOf(coupon, "promotion_code"),
        textOf(coupon, "expires_at") };
}

QString CashierCouponIdentityDisplay::primaryLabel() const
{
    QStringList parts;
    if (!name.isEmpty())
        parts.append(name);
    // A promotion named after its own code shows once: "LUNCH", not "LUNCH · LUNCH".
    if (!promotionCode.isEmpty() && promotionCode != name)
        parts.append(promotionCode);
    return parts.isEmpty() ? code : parts.join(QStringLiteral(" · "));
}

QStringList CashierCouponIdentityDisplay::secondaryLines(
    const QString &langCode, const QString &dateFormat, const QString &timezone) const
{
    QStringList lines;
    // With no name and no promotion code the headline is already the code, so it gets no line of
    // its own.
    if (!name.isEmpty() && !code.isEmpty())
        lines.append(posT(langCode, QStringLiteral("member.coupon_code_label")) + u' ' + code);
    const QString expiry = formatCashierCouponExpiry(expiresAt, dateFormat, timezone);
    if (!expiry.isEmpty()) {
        lines.append(posT(langCode, QStringLiteral("member.coupon_expires"),
            { { QStringLiteral("date"), expiry } }));
    }
    return lines;
}

QString formatCashierCouponExpiry(
    const QString &expiresAt, const QString &dateFormat, const QString &timezone)
{
    // An expiry that cannot be parsed gives an empty text, and secondaryLines then drops the whole
    // expiry line.
    const std::optional<QDateTime> instant = cashierParseDateTime(expiresAt.trimmed());
    if (!instant)
        return QString();
    return PosTimeFormatter::date(
        *instant, PosDateTimePreferences { timezone, dateFormat, QStringLiteral("hour_24") });
}

bool cashierCouponIsUsableNow(const QJsonObject &coupon, std::optional<QDateTime> now)
{
    // Only a JSON true passes; a missing value, the text "true" or the number 1 does not.
    if (coupon.value(QLatin1String("eligible")) != QJsonValue(true))
        return false;
    const QString status = textOf(coupon, "status");
    if (status != u"issued" && status != u"claimed")
        return false;
    // Start and end are both held against this one moment, the current time when the caller gives
    // none.
    const QDateTime at = (now ? *now : QDateTime::currentDateTimeUtc()).toUTC();
    const QString startsAt = textOf(coupon, "starts_at");
    if (!startsAt.isEmpty()) {
        const std::optional<QDateTime> start = cashierParseDateTime(startsAt);
        // A start that is given but unreadable refuses the coupon, while a missing one sets no
        // limit. A start equal to the moment is allowed.
        if (!start || start->toUTC() > at)
            return false;
    }
    const QString expiresAt = textOf(coupon, "expires_at");
    if (expiresAt.isEmpty())
        return true;
    const std::optional<QDateTime> end = cashierParseDateTime(expiresAt);
    // The end is exclusive: a coupon expiring at 12:00 is no longer usable at 12:00 sharp. An
    // unreadable end refuses it as well.
    return end && end->toUTC() > at;
}

} // namespace quorvale
