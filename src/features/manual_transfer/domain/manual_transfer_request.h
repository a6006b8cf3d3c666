#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quorvale {

// One image a guest uploaded as proof of a bank transfer; the image itself is fetched on demand.
struct ManualTransferProof {
    qint64 id = 0;

    static ManualTransferProof fromJson(const QJsonObject &map);

    bool operator==(const ManualTransferProof &) const = default;
};

// A guest's payment of an order by manual bank transfer, as the service last described it. Read
// leniently: a missing or ill-typed value gives 0, an empty text or no time, never a failure.
struct ManualTransferRequest {
    qint64 id = 0;
    QString orderNo;
    QString displayNumber;
    QString tableName;
    QString status;
    qint64 amountMinor = 0;
    QString currency;
    QString transferReference;
    QString bankName;
    QString accountHolder;
    QString accountNumber;
    QString iban;
    QString swiftBic;
    std::optional<QDateTime> submittedAt; // UTC
    QString rejectionReason;
    QList<ManualTransferProof> proofs;

    static ManualTransferRequest fromJson(const QJsonObject &map);

    // A proof waits and nobody has opened it for review yet.
    bool canReview() const;
    // Staff may confirm or reject it.
    bool canResolve() const;
    // The display number, else the table, else the order number (possibly empty).
    QString displayLabel() const;

    bool operator==(const ManualTransferRequest &) const = default;
};

} // namespace quorvale
