/*
 * Answers the guest check print command of a signed-in terminal and remembers which bills were
 * printed. The route handler works on that set, and the two callbacks given to keep turn it into
 * JSON and back, so a restored day still answers 0 jobs for those bills.
 */
#include "demo/demo_workspace.h"

#include "demo/demo_signed_in_route.h"

#include <QJsonArray>

namespace quorvale::test {

DemoWorkspace::DemoWorkspace(DemoRestaurant &restaurant) : QObject(&restaurant)
{
    signedInRoute(restaurant, "POST", QStringLiteral("/v2/pos/settlement-bills/*/guest-check-prints"),
        [this](const RecordedRequest &request, qint64, QString &note) {
            // In /v2/pos/settlement-bills/17/guest-check-prints the leading slash makes section 0
            // empty, so the id 17 is section 4.
            const qint64 billId = request.path.section(QLatin1Char('/'), 4, 4).toLongLong();
            const bool first = !m_printedBills.contains(billId);
            m_printedBills.insert(billId);
            note = first ? QStringLiteral("guest check of bill %1: 1 job queued").arg(billId)
                         : QStringLiteral("guest check of bill %1: already queued").arg(billId);
            return FakeReply::json({ { "jobs_queued", first ? 1 : 0 } });
        });
    restaurant.keep(
        QStringLiteral("guest_checks"),
        [this] {
            QJsonArray bills;
            for (const qint64 id : std::as_const(m_printedBills))
                bills.append(id);
            return QJsonObject { { "printed_bills", bills } };
        },
        [this](const QJsonObject &saved) {
            // Restoring replaces the set instead of adding to it.
            m_printedBills.clear();
            for (const QJsonValue &id : saved.value("printed_bills").toArray())
                m_printedBills.insert(id.toInteger());
        });
}

} // namespace quorvale::test
