#pragma once

#include "shared/presentation/pos_dialogs.h"

namespace quorvale {

// The checkout dialog openers for QML, answering through a callback like PosDialogs:
//   refund(context, orderId, callback) -> true (a refund finished), false (cancelled or closed),
//                                         or null (closed with the header's close button)
//   settle(context, orderId)             -> shows the settlement of the order (0: the ticket, sent
//                                         first) and answers nothing
//   split(context, orderId)              -> shows the split bill of the order (0: the ticket, sent
//                                         first) and answers nothing
class CheckoutDialogs : public PosDialogs
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit CheckoutDialogs(QJSEngine *engine);
    static CheckoutDialogs *create(QQmlEngine *, QJSEngine *engine);

    Q_INVOKABLE void refund(QQuickItem *context, qint64 orderId, const QJSValue &callback);
    Q_INVOKABLE void settle(QQuickItem *context, qint64 orderId);
    Q_INVOKABLE void split(QQuickItem *context, qint64 orderId);
};

} // namespace quorvale
