// The demo restaurant's split bills: payers by equal shares or typed amounts, partly paid
// payers, and bills merged back into the bill they were split from.
#include "demo/demo_checkout.h"

#include "core/json_readers.h"
#include "support/fake_cloud.h"

#include <QJsonArray>

namespace quorvale::test {

namespace {

FakeReply splitRefused(int status, const char *code, const char *message)
{
    return FakeReply::error(status, QLatin1String(code), QLatin1String(message));
}

qint64 billIdInPath(const QString &path)
{
    return json::intValue(path.section(QLatin1Char('/'), 4, 4)).value_or(0);
}

} // namespace

void DemoCheckout::seedSplitBills()
{
    m_openOrders.append({partlyPaidOrderId, QStringLiteral("C05"), QStringLiteral("takeaway"), 0,
                         QString(),
                         {{QStringLiteral("Roast duck rice"), 1250},
                          {QStringLiteral("Wonton soup"), 550}}});
    Bill split;
    split.id = partlyPaidBillId;
    split.billNo = QStringLiteral("B-%1").arg(split.id);
    split.orderIds = {partlyPaidOrderId};
    split.totalMinor = 1800;
    split.paidMinor = 1000;
    split.status = QStringLiteral("open");
    split.splitMode = QStringLiteral("by_amount");
    split.payers = {{m_nextPayerId++, QStringLiteral("P1"), 1000, 7090},
                    {m_nextPayerId++, QStringLiteral("P2"), 800, 0}};
    m_bills.append(split);
}

FakeReply DemoCheckout::replacePayers(const RecordedRequest &request, QString &note)
{
    FakeReply reply;
    if (replayed(request, reply, note))
        return reply;
    Bill *target = bill(billIdInPath(request.path));
    const QJsonObject body = request.json();
    const QString mode = body.value("split_mode").toString();
    QList<Payer> payers;
    qint64 sum = 0;
    bool positive = true;
    for (const QJsonValue &entry : body.value("payers").toArray()) {
        const QJsonObject payer = entry.toObject();
        const qint64 amount = json::intValue(payer.value("payer_amount_minor")).value_or(0);
        positive = positive && amount >= 1;
        sum += amount;
        payers.append({0, payer.value("payer_label").toString(), amount, 0});
    }
    const bool anyPaid = target
        && std::any_of(target->payers.begin(), target->payers.end(),
                       [](const Payer &payer) { return payer.paymentTransactionId > 0; });
    if (!target) {
        reply = splitRefused(404, "BILL_NOT_FOUND", "No such bill.");
    } else if (target->status != QLatin1String("open") || target->paidMinor > 0 || anyPaid) {
        note = QStringLiteral("%1 has payments").arg(target->billNo);
        reply = splitRefused(409, "BILL_LOCKED", "Payers cannot change once money is collected.");
    } else if (mode != QLatin1String("by_payer") && mode != QLatin1String("by_amount")) {
        reply = splitRefused(422, "SPLIT_MODE_INVALID", "Unknown split mode.");
    } else if (payers.size() < 2 || !positive || sum != target->totalMinor) {
        note = QStringLiteral("payers add up to %1 of %2").arg(sum).arg(target->totalMinor);
        reply = splitRefused(422, "PAYER_AMOUNTS_INVALID", "Payer amounts must add up to the bill.");
    } else {
        for (Payer &payer : payers)
            payer.id = m_nextPayerId++;
        target->payers = payers;
        target->splitMode = mode;
        note = QStringLiteral("%1 split %2 among %3").arg(target->billNo, mode).arg(payers.size());
        reply = FakeReply::json(billJson(*target));
    }
    remember(request, reply);
    return reply;
}

FakeReply DemoCheckout::mergeBills(const RecordedRequest &request, QString &note)
{
    FakeReply reply;
    if (replayed(request, reply, note))
        return reply;
    Bill *target = bill(billIdInPath(request.path));
    QList<Bill *> sources;
    bool valid = target != nullptr;
    for (const QJsonValue &id : request.json().value("source_bill_ids").toArray()) {
        Bill *source = bill(json::intValue(id).value_or(0));
        valid = valid && source && source != target && source->paidMinor == 0
            && source->status == QLatin1String("open");
        sources.append(source);
    }
    if (!target) {
        reply = splitRefused(404, "BILL_NOT_FOUND", "No such bill.");
    } else if (!valid || sources.isEmpty() || target->paidMinor > 0) {
        reply = splitRefused(409, "BILL_MERGE_INVALID", "Only unpaid open bills can be merged.");
    } else {
        for (Bill *source : std::as_const(sources)) {
            target->totalMinor += source->totalMinor;
            for (const qint64 orderId : std::as_const(source->orderIds)) {
                if (!target->orderIds.contains(orderId))
                    target->orderIds.append(orderId);
            }
            source->status = QStringLiteral("voided");
            source->totalMinor = 0;
        }
        target->splitMode = QStringLiteral("none");
        target->payers.clear();
        target->status = QStringLiteral("open");
        note = QStringLiteral("%1 bill(s) merged into %2").arg(sources.size()).arg(target->billNo);
        reply = FakeReply::json(billJson(*target));
    }
    remember(request, reply);
    return reply;
}

void DemoCheckout::allocateToPayer(Bill &target, qint64 paymentId, qint64 payerId)
{
    for (Payer &payer : target.payers) {
        if (payer.id == payerId && payer.paymentTransactionId == 0)
            payer.paymentTransactionId = paymentId;
    }
}

} // namespace quorvale::test
