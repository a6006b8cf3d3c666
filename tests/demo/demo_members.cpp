/*
 * Answers two signed-in GET routes from a fixed set of members: a search by text, and one
 * membership by id with its coupons. Both serve members to the harbour restaurant alone; for
 * another, the search comes back empty and the lookup is refused with 404. Nothing is stored
 * between requests: members and coupons are built anew for each answer, with coupon dates counted
 * from the current moment.
 */
#include "demo/demo_members.h"

#include "demo/demo_auth.h"
#include "demo/demo_benefits.h"
#include "demo/demo_restaurant.h"
#include "demo/demo_signed_in_route.h"
#include "support/fake_cloud.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace quorvale::test {

namespace {

// Counting from now keeps a coupon's state the same however long the demo runs: inDays(-1) is past
// and inDays(20) still to come whenever it is asked. The time is in UTC, so the text does not
// depend on the machine's time zone.
QString inDays(int days)
{
    return QDateTime::currentDateTimeUtc().addDays(days).toString(Qt::ISODate);
}

// An empty date leaves its key out of the object instead of sending an empty string, so a coupon
// can be open at either end.
QJsonObject coupon(qint64 id, const QString &code, const QString &name, const QString &status,
    bool eligible, const QString &startsAt, const QString &expiresAt)
{
    QJsonObject out { { "id", id }, { "coupon_code", code }, { "promotion_name", name },
        { "status", status }, { "eligible", eligible } };
    if (!startsAt.isEmpty())
        out.insert("starts_at", startsAt);
    if (!expiresAt.isEmpty())
        out.insert("expires_at", expiresAt);
    return out;
}

// The members of the harbour restaurant; the other restaurant has none.
QList<QJsonObject> members()
{
    return {
        { { "id", DemoMembers::lenaId }, { "membership_no", "M-000501" },
            { "display_name", "Lena Fischer" }, { "email", "lena.fischer@example.com" },
            { "phone", "+1 (555) 123-4567" }, { "tier_code", "gold" }, { "points_balance", 320 },
            { "status", "active" } },
        { { "id", DemoMembers::omarId }, { "membership_no", "M-000502" },
            { "display_name", "Omar Haddad" }, { "email", "omar@example.com" },
            { "phone", "600 11 22 33" }, { "tier_code", "silver" }, { "points_balance", 85 },
            { "status", "active" } },
        { { "id", DemoMembers::anonymousId }, { "membership_no", "M202600077777" },
            { "tier_code", "" }, { "points_balance", 0 }, { "status", "active" } },
    };
}

QJsonArray couponsOf(qint64 memberId)
{
    if (memberId == DemoMembers::lenaId) {
        return { coupon(DemoBenefits::fiveOffCouponId, "FIVE-OFF-2026", "€5.00 off from €20.00",
                     "issued", true, inDays(-10), inDays(30)),
            coupon(8803, "SPRING-15", "Spring 15%", "claimed", true, QString(), inDays(-1)),
            coupon(8804, "SUMMER-10", "Summer 10%", "issued", true, inDays(20), inDays(90)),
            coupon(DemoBenefits::usedUpCouponId, "USED-1", "Free dessert", "redeemed", true,
                QString(), QString()),
            coupon(8805, "VIP-ONLY", "VIP tasting", "issued", false, QString(), QString()) };
    }
    if (memberId == DemoMembers::omarId)
        return { coupon(
            8806, "WINTER-5", "Winter €5.00 off", "issued", true, QString(), inDays(-3)) };
    // The anonymous member has no coupons, and gets an empty array.
    return {};
}

// The text fields match by any part, ignoring case. An empty query would match every member, as
// each string contains the empty one, so search() keeps it away from here.
bool matches(const QJsonObject &member, const QString &query)
{
    const QString needle = query.toLower();
    for (const char *key : { "membership_no", "display_name", "email" }) {
        if (member.value(QLatin1String(key)).toString().toLower().contains(needle))
            return true;
    }
    // Phone numbers match by their digits.
    QString digits;
    // The query "555-1234" becomes "5551234", which is found in "15551234567", the digits of "+1
    // (555) 123-4567".
    for (const QChar c : query) {
        if (c.isDigit())
            digits.append(c);
    }
    QString phone;
    for (const QChar c : member.value("phone").toString()) {
        if (c.isDigit())
            phone.append(c);
    }
    // A single digit would match almost any phone number, so two are required. This also keeps a
    // query without digits from matching, since its empty string is contained in every number.
    return digits.size() >= 2 && phone.contains(digits);
}

} // namespace

DemoMembers::DemoMembers(DemoRestaurant &restaurant)
    : QObject(&restaurant)
{
    // The handlers take the restaurant from their restaurantId argument; the one in the search
    // path is not read.
    signedInRoute(restaurant, "GET", QStringLiteral("/v2/pos/restaurants/*/memberships/search"),
        signedInHandler(this, &DemoMembers::search));
    signedInRoute(restaurant, "GET", QStringLiteral("/v2/pos/memberships/*"),
        signedInHandler(this, &DemoMembers::membership));
}

FakeReply DemoMembers::search(const RecordedRequest &request, qint64 restaurantId, QString &note)
{
    // Full decoding turns "%40" into "@", without which an encoded e-mail address would not match.
    const QString query = request.query.queryItemValue(QStringLiteral("q"),
        QUrl::FullyDecoded).trimmed();
    QJsonArray items;
    if (restaurantId == DemoRestaurant::harbourRestaurantId && !query.isEmpty()) {
        for (const QJsonObject &member : members()) {
            // The limit equals the page_size reported below; total counts the members returned.
            if (matches(member, query) && items.size() < 20)
                items.append(member);
        }
    }
    note = QStringLiteral("%1 members for \"%2\"").arg(items.size()).arg(query);
    return FakeReply::json({ { "items", items }, { "total", items.size() }, { "page", 1 },
        { "page_size", 20 } });
}

FakeReply DemoMembers::membership(const RecordedRequest &request, qint64 restaurantId,
    QString &note)
{
    // For "/v2/pos/memberships/501" section 4 is "501", as the leading slash makes section 0
    // empty. Text that is no number becomes 0, which no member has, and ends in the 404.
    const qint64 id = request.path.section(QLatin1Char('/'), 4, 4).toLongLong();
    if (restaurantId == DemoRestaurant::harbourRestaurantId) {
        // Each member is a copy, so adding the coupons changes this answer only.
        for (QJsonObject member : members()) {
            if (member.value("id").toInteger() != id)
                continue;
            member.insert("coupons", couponsOf(id));
            note = QStringLiteral("membership %1").arg(id);
            return FakeReply::json(member);
        }
    }
    note = QStringLiteral("no membership %1").arg(id);
    return demoRefusal(404, "MEMBERSHIP_NOT_FOUND", "No such member.");
}

} // namespace quorvale::test
