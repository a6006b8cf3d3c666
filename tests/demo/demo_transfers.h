#pragma once

#include "demo/demo_idempotency.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

namespace quorvale::test {

class DemoRestaurant;
struct FakeReply;
struct RecordedRequest;

// Bank-transfer payments of the demo restaurant: one request in each status, two of them with
// a proof a guest uploaded (transfer slips drawn here as PNG), the summary that drives the
// shell's module and badge, and the review, confirmation and rejection of a proof.
class DemoTransfers : public QObject
{
    Q_OBJECT
public:
    // Requests whose proofs wait for a review.
    static constexpr qint64 firstProofRequestId = 5102;
    static constexpr qint64 secondProofRequestId = 5103;

    explicit DemoTransfers(DemoRestaurant *restaurant);

    QJsonObject request(qint64 id) const;
    // The next confirmation is applied but its answer breaks off on the way, as on a bad
    // network: the terminal does not know the outcome and confirms again under the same key.
    // POST /demo/transfers/lose-next-answer does the same from another shell.
    void loseNextConfirmationAnswer() { m_loseNextAnswer = true; }
    // Confirmations that changed a request; one repeated under its key is not counted again.
    int confirmationsApplied() const { return m_confirmationsApplied; }
    // The slip of a proof as the guest uploaded it.
    QByteArray proofImage(qint64 proofId) const { return m_images.value(proofId); }
    // Draws a transfer slip: the bank's colour band, then the lines in block letters.
    static QByteArray drawSlip(quint32 bankColour, const QStringList &lines);

private:
    struct Request {
        qint64 restaurantId = 0;
        QJsonObject record;
    };

    void seed();
    QJsonObject state() const;
    void restore(const QJsonObject &state);
    // The request the path names, of the caller's restaurant; null with the refusal otherwise.
    Request *find(
        const RecordedRequest &request, qint64 restaurantId, QString &note, FakeReply &refusal);

    FakeReply summary(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply list(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply detail(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply review(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply confirm(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply reject(const RecordedRequest &request, qint64 restaurantId, QString &note);
    FakeReply proof(const RecordedRequest &request, qint64 restaurantId, QString &note);

    DemoRestaurant &m_restaurant;
    QList<Request> m_requests;
    QHash<qint64, QByteArray> m_images; // by proof id
    QHash<QString, qint64> m_confirmations; // idempotency key -> request id
    int m_confirmationsApplied = 0;
    bool m_loseNextAnswer = false;
    DemoIdempotency m_answers;
};

} // namespace quorvale::test
