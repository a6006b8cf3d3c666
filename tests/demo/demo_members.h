#pragma once

#include <QObject>

namespace quorvale::test {

class DemoRestaurant;
struct FakeReply;
struct RecordedRequest;

// The demo restaurant's members, found by number, name, e-mail or phone: Lina Chen with coupons
// that are usable, expired, not yet started, of another status and not eligible (the usable one
// is the 5.00 coupon of the benefits preview); a member without name, phone or e-mail; a member
// whose only coupon has expired.
class DemoMembers : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 linaId = 5101;
    static constexpr qint64 anonymousId = 5102;
    static constexpr qint64 omarId = 5103;

    explicit DemoMembers(DemoRestaurant &restaurant);

private:
    FakeReply search(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply membership(const RecordedRequest &request, qint64 restaurantId, QString &note);
};

} // namespace quorvale::test
