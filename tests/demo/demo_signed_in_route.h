#pragma once

#include "demo/demo_restaurant.h"
#include "support/fake_cloud.h"

#include <functional>

namespace quorvale::test {

// A route of the demo restaurant that serves only a signed-in staff member: the handler gets
// the restaurant of the calling terminal; anyone else gets a 401.
inline void signedInRoute(DemoRestaurant &restaurant, const QByteArray &method,
    const QString &pattern,
    std::function<FakeReply(const RecordedRequest &, qint64 restaurantId, QString &note)> handler)
{
    restaurant.route(
        method, pattern, [&restaurant, handler](const RecordedRequest &request, QString &note) {
            const DemoRestaurant::Caller who = restaurant.caller(request);
            if (!who.terminal || !who.staff) {
                note = QStringLiteral("not signed in");
                return FakeReply::error(
                    401, QStringLiteral("UNAUTHORIZED"), QStringLiteral("Sign in first."));
            }
            return handler(request, who.terminal->restaurantId, note);
        });
}

// Binds a member handler of an area's demo object for signedInRoute.
template <class Area>
auto signedInHandler(
    Area *area, FakeReply (Area::*handler)(const RecordedRequest &, qint64, QString &))
{
    return [area, handler](const RecordedRequest &request, qint64 restaurantId, QString &note) {
        return (area->*handler)(request, restaurantId, note);
    };
}

} // namespace quorvale::test
