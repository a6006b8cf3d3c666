#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

class QQuickItem;

namespace quorvale {

// The one way the terminal obtains a manager's approval token: a manager approves on the spot
// by staff number and PIN while the cashier stays signed in. None (or an empty token) means the
// operation is not approved. Until the approval dialog is built, a stand-in says what will be
// asked and approves nothing.
//
// The arguments are positional on purpose: g++ 12 destroys an aggregate temporary twice when it
// is built inside a co_await expression.
QCoro::Task<std::optional<QString>> requestManagerApproval(QPointer<QQuickItem> context,
    QString approvalType, QString reason, qint64 targetId, QString targetType, QString title,
    qint64 amountMinor = 0, QVariantMap approvalContext = {},
    std::optional<QString> cancelLabel = std::nullopt,
    std::optional<QString> confirmLabel = std::nullopt, QString currency = {},
    QString explanation = {});

} // namespace quorvale
