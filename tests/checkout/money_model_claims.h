#pragma once

// The money model's ledger of the money writes each till sent (payments, refunds and their
// completions, cash movements), each with its key and what it asked, and of the money writes the
// service refused. What a dialog calls done is judged against the service's record of that
// dialog's own write, found under its key.

#include "demo/demo_restaurant.h"
#include "support/fake_cloud.h"

#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

using quorvale::test::DemoRestaurant;
using quorvale::test::FakeCloud;
using quorvale::test::FakeReply;
using quorvale::test::RecordedRequest;

// One money write as a till sent it, and what became of its answer.
struct MoneyWrite {
    QString kind; // "payment", "refund", "refund-complete", "cash"
    QByteArray key;
    qint64 amountMinor = 0;
    qint64 methodId = 0;
    qint64 billId = 0;
    qint64 payerId = 0;
    qint64 paymentId = 0; // of a refund: the payment it gives back
    qint64 refundId = 0; // of a completion: the refund it completes
    QString eventType; // of a cash movement
    int status = 0; // 0: no answer reached the till
    QString code; // the error code of a refusal
};

// A money write the service refused for a money rule, and whether anything the till did not do
// itself changed the service's records since the till last read them.
struct RefusedWrite {
    QByteArray terminal;
    QString what;
    QString code;
    bool unforeseeable = false;
};

class ClaimLedger
{
public:
    void watch(DemoRestaurant *restaurant, FakeCloud &cloud)
    {
        m_restaurant = restaurant;
        QObject::connect(&cloud, &FakeCloud::replied, restaurant,
                         [this](const RecordedRequest &request, const FakeReply &reply) {
                             note(request, reply);
                         });
    }

    // How many money writes the till (by its terminal id) sent so far: a dialog opened now
    // claims only what it sends from here on.
    int mark(qint64 terminalId) const
    {
        return int(m_writes.value(QByteArray::number(terminalId)).size());
    }
    // The till's writes of these kinds since `mark`, oldest first.
    QList<MoneyWrite> since(qint64 terminalId, int mark, const QStringList &kinds) const
    {
        QList<MoneyWrite> out;
        const QList<MoneyWrite> &all = m_writes[QByteArray::number(terminalId)];
        for (qsizetype i = std::max(0, mark); i < all.size(); ++i) {
            if (kinds.contains(all.at(i).kind))
                out.append(all.at(i));
        }
        return out;
    }

    // Whether the till sent a write under this key before.
    bool sentBefore(const QByteArray &terminal, const QByteArray &key) const
    {
        const QList<MoneyWrite> &all = m_writes[terminal];
        return std::any_of(all.begin(), all.end(),
                           [&key](const MoneyWrite &write) { return write.key == key; });
    }

    // Something changed at the service that no till wrote (guests, providers, another terminal
    // stood in for by the model): every till's last read is out of date.
    void foreignChange()
    {
        for (auto it = m_changes.begin(); it != m_changes.end(); ++it)
            ++it.value();
        ++m_allChanges;
    }

    // The next read this till gets answers as the record stood before a write it did not make:
    // it knows no more of the service than before.
    void servedStale(const QByteArray &terminal) { m_staleNext.insert(terminal); }

    // The refused money writes since the last call.
    QList<RefusedWrite> takeRefused() { return std::exchange(m_refused, {}); }

private:
    static QString kindOf(const RecordedRequest &request)
    {
        if (request.method != "POST")
            return {};
        if (request.path == u"/v2/pos/payment-transactions")
            return QStringLiteral("payment");
        if (request.path == u"/v2/pos/payment-refunds")
            return QStringLiteral("refund");
        if (FakeCloud::matches(QStringLiteral("/v2/pos/payment-refunds/*/complete"), request.path))
            return QStringLiteral("refund-complete");
        if (request.path == u"/v2/pos/cash-drawer-events") {
            const QString type = request.json().value("event_type").toString();
            return type == u"cash_in" || type == u"cash_out" ? QStringLiteral("cash") : QString();
        }
        return {};
    }

    // The writes whose refusal for a money rule means the terminal asked what the records it
    // read did not allow.
    static bool isMoneyWrite(const RecordedRequest &request)
    {
        static const QStringList patterns{
            QStringLiteral("/v2/pos/payment-transactions"),
            QStringLiteral("/v2/pos/payment-refunds"),
            QStringLiteral("/v2/pos/payment-refunds/*/complete"),
            QStringLiteral("/v2/pos/settlement-bills"),
            QStringLiteral("/v2/pos/settlement-bills/*/split-groups"),
            QStringLiteral("/v2/pos/settlement-bills/*/payers"),
            QStringLiteral("/v2/pos/settlement-bills/*/merge"),
            QStringLiteral("/v2/pos/table-parties/*/complete-and-close"),
        };
        return request.method != "GET"
            && std::any_of(patterns.begin(), patterns.end(), [&request](const QString &pattern) {
                   return FakeCloud::matches(pattern, request.path);
               });
    }

    static QString refusalCode(const FakeReply &reply)
    {
        const QJsonObject body = QJsonDocument::fromJson(reply.body).object();
        if (reply.status >= 200 && reply.status < 300) {
            // A party's close turned down in its answer.
            if (body.value("outcome").toString() == u"blocked")
                return body.value("block_reason").toString();
            return {};
        }
        static const QStringList moneyRules{
            "BILL_ORDERS_INVALID",       "BILL_NOT_OPEN",         "BILL_NOT_PAYABLE",
            "PAYMENT_IN_PROGRESS",       "PAYMENT_AMOUNT_INVALID", "CASH_RECEIVED_INSUFFICIENT",
            "REFUND_ORDER_INVALID",      "REFUND_AMOUNT_INVALID",  "REFUND_NOT_MANUAL",
            "BILL_LOCKED",               "PAYER_AMOUNTS_INVALID",  "BILL_MERGE_INVALID",
        };
        const QString code = body.value("code").toString();
        return moneyRules.contains(code) ? code : QString();
    }

    void note(const RecordedRequest &request, const FakeReply &reply)
    {
        const QByteArray terminal = request.header("X-Terminal-Id");
        if (terminal.isEmpty())
            return;
        if (!m_changes.contains(terminal))
            m_changes.insert(terminal, m_allChanges);
        const bool answered = !reply.drop && !reply.stall;
        const bool ok = reply.status >= 200 && reply.status < 300;
        const bool reads = request.method == "GET"
            && (request.path.startsWith(u"/v2/pos/orders")
                || request.path.startsWith(u"/v2/pos/settlement-bills"));
        const bool stale = reads && m_staleNext.remove(terminal);
        if (reads && answered && ok && !stale) {
            m_seen.insert(terminal, m_changes.value(terminal));
            m_blind.remove(terminal);
        }
        if (stale)
            m_blind.insert(terminal);
        // A write it got no answer to, or a read that failed: the till may not know what the
        // service holds until it reads again.
        if (!answered || reply.status >= 500 || (reads && !ok))
            m_blind.insert(terminal);
        if (request.method != "GET" && ok) {
            // What one till wrote, the other did not read.
            for (auto it = m_changes.begin(); it != m_changes.end(); ++it) {
                if (it.key() != terminal)
                    ++it.value();
            }
            ++m_allChanges;
        }
        // A write sent again under a key the till used before asks after that write's own
        // record: its refusal is how a service says the first one was never made.
        const bool again = sentBefore(terminal, request.header("Idempotency-Key"));
        if (isMoneyWrite(request) && !again) {
            const QString code = refusalCode(reply);
            if (!code.isEmpty())
                m_refused.append({terminal,
                                  QStringLiteral("%1 %2 %3")
                                      .arg(QString::fromLatin1(request.method), request.path,
                                           QString::fromUtf8(request.body.left(160))),
                                  code,
                                  m_changes.value(terminal) != m_seen.value(terminal, -1)
                                      || m_blind.contains(terminal)});
        }
        const QString kind = kindOf(request);
        const QByteArray key = request.header("Idempotency-Key");
        if (kind.isEmpty() || key.isEmpty())
            return;
        const QJsonObject body = request.json();
        const QJsonObject allocation = body.value("allocations").toArray().first().toObject();
        MoneyWrite write;
        write.kind = kind;
        write.key = key;
        write.amountMinor = body.value("amount_minor").toInteger();
        write.methodId = body.value("payment_method_id").toInteger();
        write.billId = allocation.value("target_id").toInteger();
        write.payerId = allocation.value("settlement_bill_payer_id").toInteger();
        write.paymentId = body.value("payment_transaction_id").toInteger();
        if (kind == u"refund-complete")
            write.refundId = request.path.section(QLatin1Char('/'), 4, 4).toLongLong();
        write.eventType = body.value("event_type").toString();
        write.status = answered ? reply.status : 0;
        write.code = QJsonDocument::fromJson(reply.body).object().value("code").toString();
        m_writes[terminal].append(write);
    }

    DemoRestaurant *m_restaurant = nullptr;
    QHash<QByteArray, QList<MoneyWrite>> m_writes; // by terminal
    // Changes at the service each till did not make itself, and how many of them it had seen
    // when it last read an order or a bill.
    QHash<QByteArray, qint64> m_changes;
    QHash<QByteArray, qint64> m_seen;
    QSet<QByteArray> m_blind;
    QSet<QByteArray> m_staleNext;
    qint64 m_allChanges = 0;
    QList<RefusedWrite> m_refused;
};

} // namespace
