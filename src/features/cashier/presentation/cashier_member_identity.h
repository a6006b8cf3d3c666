#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvale {

// Contact data of members is shown only masked: the last four digits of a phone number, the
// first two characters of an e-mail address. An empty result means nothing to show.
QString maskCashierMemberPhone(const QString &phone);
QString maskCashierMemberEmail(const QString &email);

// How a member object (a search result or a membership) is shown.
struct CashierMemberIdentityDisplay {
    QString membershipNo;
    QString displayName;
    QString email;
    QString phone;

    static CashierMemberIdentityDisplay fromMap(const QJsonObject &member);

    QString maskedPhone() const { return maskCashierMemberPhone(phone); }
    QString maskedEmail() const { return maskCashierMemberEmail(email); }
    // The name, else the masked phone, the masked e-mail, the shortened member number.
    QString primaryLabel() const;
    // The member number line and the masked contacts the primary label does not already show.
    QStringList secondaryIdentityLines(const QString &langCode) const;
};

// How a member coupon is shown.
struct CashierCouponIdentityDisplay {
    QString code;
    QString name;
    QString promotionCode;
    QString expiresAt;

    static CashierCouponIdentityDisplay fromMap(const QJsonObject &coupon);

    QString primaryLabel() const;
    QStringList secondaryLines(
        const QString &langCode, const QString &dateFormat, const QString &timezone) const;
};

// The coupon's expiry date in the restaurant's zone and date format; empty when unreadable.
QString formatCashierCouponExpiry(
    const QString &expiresAt, const QString &dateFormat, const QString &timezone);

// Eligible, issued or claimed, started and not expired at `now` (the present when not given).
bool cashierCouponIsUsableNow(
    const QJsonObject &coupon, std::optional<QDateTime> now = std::nullopt);

} // namespace quorvale
