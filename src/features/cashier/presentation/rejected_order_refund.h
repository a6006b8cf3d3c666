#pragma once

// An order the restaurant turned down after its guest paid for it keeps that money until staff
// give it back. Wherever staff reject an order, the terminal reads what it kept and, when it kept
// something, says so plainly and offers the refund there.

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <memory>

class QQuickItem;

namespace quorvale {

class OrdersRepository;

// What the order's payments took for it and still hold, by its own record read after the
// decision; `listed` (the record as staff saw it) stands in when the read fails.
QCoro::Task<qint64> moneyKeptByOrder(std::shared_ptr<OrdersRepository> repository, qint64 orderId,
                                     QJsonObject listed);

// Tells staff the guest paid `keptMinor` for a rejected order and must have it back, and opens
// the order's refund when they choose to refund now. True once a refund was made there.
QCoro::Task<bool> offerRefundOfRejectedOrder(QPointer<QQuickItem> context, qint64 orderId,
                                             qint64 keptMinor, QString currency, QString lang,
                                             QString subtitle);

} // namespace quorvale
