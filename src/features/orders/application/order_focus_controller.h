#pragma once

#include "core/pos_text_source.h"
#include "core/scope.h"

#include <QObject>

namespace quorvale {

// The order that the order list is asked to select next; 0 for none. The list selects it after
// its next load and then consumes the request.
class OrderFocusController : public QObject
{
    Q_OBJECT
public:
    explicit OrderFocusController(QObject *parent = nullptr) : QObject(parent) {}

    qint64 state() const { return m_orderId; }
    void setState(qint64 orderId);
    // Clears the request when it is still for `orderId`; a newer request stays.
    void consume(qint64 orderId);

signals:
    void stateChanged();

private:
    qint64 m_orderId = 0;
};

// Lives as long as the scope.
extern const Provider<OrderFocusController> orderFocusControllerProvider;

// The language of the order list's texts and error texts: the cashier's.
extern const Provider<PosTextSource> &cashierControllerLangProvider;

} // namespace quorvale
