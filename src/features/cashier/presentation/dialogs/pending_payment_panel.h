#pragma once

#include "features/checkout/domain/checkout_models.h"
#include "shared/time/pos_time_formatter.h"

#include <QObject>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>

#include <optional>

namespace quorvale {

struct PosSessionState;

// What the pending payment panel shows of a payment the guest pays on a phone, for the dialog
// that waits for it: "qrPayload" (empty: only a spinner), "amount", "validUntil" (the service's
// expiry in the restaurant's zone and formats, or its own words when they are no time; empty
// without one), "notice" (what the last check staff asked for found, or empty) and the panel's
// texts "title", "instruction", "print" and "check" in the cashier's language.
QVariantMap pendingPaymentPanelFacts(const QString &langCode,
                                     const std::optional<CheckoutPaymentReceipt> &receipt,
                                     const QString &currency, const PosDateTimePreferences &time,
                                     bool checkedUnpaid = false);

// How the restaurant of a session shows dates and clocks.
PosDateTimePreferences checkoutTimePreferences(const PosSessionState &session);

// What a dialog keeps for its pending payment panel beside the payment itself: the restaurant's
// formats, and whether the check staff asked for last found the payment not made yet. That
// answer goes with the code it was given for.
class PendingPaymentNotes : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void setTime(PosDateTimePreferences time) { m_time = std::move(time); }
    // The dialog's code now: another one (or none) forgets the last check's answer.
    void follow(const std::optional<CheckoutPaymentReceipt> &receipt);
    // Awaits a check staff asked for; `stillWaiting` then tells whether the code still shows.
    QCoro::Task<> check(QCoro::Task<> reading, std::function<bool()> stillWaiting);
    QVariantMap facts(const QString &langCode,
                      const std::optional<CheckoutPaymentReceipt> &receipt,
                      const QString &currency) const;

signals:
    void changed();

private:
    PosDateTimePreferences m_time;
    std::optional<CheckoutPaymentReceipt> m_receipt;
    bool m_checkedUnpaid = false;
};

} // namespace quorvale
