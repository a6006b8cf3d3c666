#pragma once

#include <QObject>

namespace quorvale::test {

class DemoRestaurant;
struct FakeReply;
struct RecordedRequest;

// The demo restaurant's members, found by number, name, e-mail or phone: Lena Fischer (the member
// of the unpaid demo order) with coupons that are usable, expired, not yet started, of another
// status and not eligible (the usable one is the 5.00 coupon of the benefits preview); Omar
// Haddad, whose only coupon has expired; a member without name, phone or e-mail. Orders move
// between the first two.
class DemoMembers : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 lenaId = 501;
    static constexpr qint64 omarId = 502;
    static constexpr qint64 anonymousId = 503;

    explicit DemoMembers(DemoRestaurant &restaurant);

private:
    FakeReply search(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply membership(const RecordedRequest &request, qint64 restaurantId, QString &note);
};

} // namespace quorvale::test
