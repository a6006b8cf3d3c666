#pragma once

// The money model's record of writes whose outcome a till never learned: a write that went
// unanswered (or met a failure of the server) is sent again, as long as its outcome stays
// unknown there, under the key it first went with. Judged on the requests the service got.

#include "demo/demo_checkout.h"
#include "demo/demo_restaurant.h"
#include "support/fake_cloud.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

using quorvale::test::DemoCheckout;
using quorvale::test::DemoRestaurant;
using quorvale::test::FakeCloud;
using quorvale::test::FakeReply;
using quorvale::test::RecordedRequest;

class KeysInDoubt
{
public:
    void watch(DemoRestaurant *restaurant, DemoCheckout *checkout, FakeCloud &cloud)
    {
        m_restaurant = restaurant;
        m_checkout = checkout;
        QObject::connect(&cloud, &FakeCloud::replied, restaurant,
                         [this](const RecordedRequest &request, const FakeReply &reply) {
                             note(request, reply);
                         });
    }

    // Writes the model makes itself, standing in for another terminal's staff, are each a press
    // of their own: they are not judged.
    void standIn(bool on) { m_standingIn = on; }

    // What went again under a new key since the last call, or empty.
    QString takeBroken() { return std::exchange(m_broken, QString()); }

    // A key lasts as long as the staff action that took it: a payment's, a refund's or a split's
    // while its dialog stays open, a ticket's while its staff member stays signed in, a cash
    // movement's as long as the till keeps it for whoever pressed it.
    void follow(qint64 terminalId, bool moneyDialogOpen, quint64 signIn)
    {
        const QByteArray till = QByteArray::number(terminalId);
        QList<Doubt> &doubts = m_doubts[till];
        const bool signedInAgain = m_signIns.value(till, signIn) != signIn;
        m_signIns.insert(till, signIn);
        doubts.removeIf([&](const Doubt &doubt) {
            return (doubt.kind == u"ticket" && signedInAgain)
                || (doubt.kind != u"ticket" && doubt.kind != u"cash" && !moneyDialogOpen);
        });
    }

    // The till's process ended: what it kept in memory went with it.
    void forget(qint64 terminalId) { m_doubts.remove(QByteArray::number(terminalId)); }

private:
    // The money writes whose key the terminal keeps while their outcome is unknown (a payer
    // change, a split's own bill or a merge takes a new key on every press).
    struct Write {
        const char *method;
        const char *pattern;
        const char *kind;
    };
    static const QList<Write> &writes()
    {
        static const QList<Write> table{
            {"POST", "/v2/pos/payment-transactions", "payment"},
            {"POST", "/v2/pos/payment-refunds", "refund"},
            {"POST", "/v2/pos/payment-refunds/*/complete", "refund"},
            {"POST", "/v2/pos/cash-drawer-events", "cash"},
            {"POST", "/v2/pos/settlement-bills/*/split-groups", "bill"},
            {"POST", "/v2/pos/orders", "ticket"},
            {"POST", "/v2/pos/orders/*/items", "ticket"},
        };
        return table;
    }

    struct Doubt {
        QString identity;
        QByteArray key;
        QString what;
        QStringList reads; // patterns of the reads that show what it made
        QString kind;
        qint64 recordId = 0; // what the service made of it, when it did
        bool made = false;
        bool readSince = false; // the till read what would show it, after its answer
    };

    static const Write *writeOf(const RecordedRequest &request)
    {
        for (const Write &write : writes()) {
            if (request.method == write.method && FakeCloud::matches(write.pattern, request.path))
                return &write;
        }
        return nullptr;
    }

    // The same write: the same staff at the same till asking the same of the same target.
    // What the cash handed over was, a fiscal recipient or an approval do not change it.
    QString identityOf(const RecordedRequest &request) const
    {
        QJsonObject body = request.json();
        for (const char *aside : {"received_amount_minor", "fiscal_recipient", "approval_token"})
            body.remove(QLatin1String(aside));
        const DemoRestaurant::Caller who = m_restaurant->caller(request);
        return QStringLiteral("%1 %2 %3 %4")
            .arg(who.staff ? who.staff->staffNo : QString(), QString::fromLatin1(request.method),
                 request.path,
                 QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
    }

    static QStringList readsOf(const Write &write, const RecordedRequest &request)
    {
        const QString kind = QLatin1String(write.kind);
        if (kind == u"payment") {
            QStringList bills;
            for (const QJsonValue &allocation : request.json().value("allocations").toArray())
                bills.append(QStringLiteral("/v2/pos/settlement-bills/%1")
                                 .arg(allocation["target_id"].toInteger()));
            return bills;
        }
        if (kind == u"refund")
            return {QStringLiteral("/v2/pos/orders/*")};
        if (request.path.count(QLatin1Char('/')) > 3)
            return {request.path.section(QLatin1Char('/'), 0, 4)};
        // A cash movement or a new order shows in no read a till makes: only its answer tells.
        return {};
    }

    // No answer, or a failure of the server: the write may have been done.
    static bool leftUnknown(const FakeReply &reply)
    {
        return reply.drop || reply.stall || reply.status >= 500;
    }

    // Turned away unread: nothing was done, and nothing is told of an earlier send.
    static bool turnedAway(const FakeReply &reply)
    {
        return QList<int>{401, 408, 425, 429}.contains(reply.status)
            || (reply.status == 409 && reply.body.contains("IDEMPOTENCY_KEY_IN_PROGRESS"));
    }

    // What the write made has reached its end at the service (a payment or refund no longer
    // pending); then a read of it tells the till how it ended.
    bool finished(const Doubt &doubt) const
    {
        if (doubt.kind == u"payment") {
            for (const DemoCheckout::SettlementPayment &payment : m_checkout->settlementPayments()) {
                if (payment.id == doubt.recordId)
                    return payment.status != u"pending";
            }
        } else if (doubt.kind == u"refund") {
            for (const DemoCheckout::Refund &refund : m_checkout->refunds()) {
                if (refund.id == doubt.recordId)
                    return refund.status != u"pending";
            }
        }
        return true;
    }

    void note(const RecordedRequest &request, const FakeReply &reply)
    {
        if (m_standingIn && request.method != "GET")
            return;
        const QByteArray till = request.header("X-Terminal-Id");
        QList<Doubt> &doubts = m_doubts[till];
        const bool answered = !reply.drop && !reply.stall;
        if (request.method == "GET") {
            if (!answered || reply.status < 200 || reply.status >= 300)
                return;
            const auto shows = [&request](const Doubt &doubt) {
                return std::any_of(doubt.reads.begin(), doubt.reads.end(),
                    [&](const QString &read) { return FakeCloud::matches(read, request.path); });
            };
            for (Doubt &doubt : doubts)
                doubt.readSince = doubt.readSince || shows(doubt);
            doubts.removeIf([&](const Doubt &doubt) {
                return doubt.made && shows(doubt) && finished(doubt);
            });
            return;
        }
        const Write *write = writeOf(request);
        const QByteArray key = request.header("Idempotency-Key");
        if (!write || key.isEmpty())
            return;
        const QString identity = identityOf(request);
        // A till that read the target after the answer and found nothing made there, then asks
        // the same target another way (another method, another amount), knew the outcome.
        const QStringList target = readsOf(*write, request);
        doubts.removeIf([&](const Doubt &doubt) {
            return !doubt.made && doubt.readSince && !target.isEmpty() && doubt.reads == target
                && doubt.kind == QLatin1String(write->kind) && doubt.identity != identity;
        });
        for (const Doubt &doubt : std::as_const(doubts)) {
            if (doubt.identity == identity && doubt.key != key && m_broken.isEmpty())
                m_broken = QStringLiteral("terminal %1 sent %2 again under a new key while the "
                                          "first one's outcome was unknown there")
                               .arg(QString::fromLatin1(till), doubt.what);
        }
        if (turnedAway(reply))
            return;
        if (!leftUnknown(reply)) {
            doubts.removeIf([&key](const Doubt &doubt) { return doubt.key == key; });
            return;
        }
        const bool known = std::any_of(doubts.begin(), doubts.end(), [&](const Doubt &doubt) {
            return doubt.identity == identity && doubt.key == key;
        });
        if (known)
            return;
        Doubt doubt{identity, key,
                    QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(request.method),
                                                   request.path,
                                                   QString::fromUtf8(request.body.left(160))),
                    readsOf(*write, request), QLatin1String(write->kind)};
        doubt.made = reply.status >= 200 && reply.status < 300;
        doubt.recordId = QJsonDocument::fromJson(reply.body).object().value("id").toInteger();
        doubts.append(doubt);
    }

    DemoRestaurant *m_restaurant = nullptr;
    DemoCheckout *m_checkout = nullptr;
    QHash<QByteArray, QList<Doubt>> m_doubts; // by till
    QHash<QByteArray, quint64> m_signIns; // the sign-in each till was last seen in
    QString m_broken;
    bool m_standingIn = false;
};

} // namespace
