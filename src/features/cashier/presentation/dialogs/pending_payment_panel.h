#pragma once

#include "features/checkout/domain/checkout_models.h"

#include <QVariantMap>

#include <optional>

namespace quorvale {

// What the pending payment panel shows of a payment the guest pays on a phone, for the dialog
// that waits for it: "qrPayload" (empty: only a spinner), "amount", "validUntil" (the service's
// expiry as it wrote it; empty without one), and the panel's texts "title", "instruction",
// "print" and "check" in the cashier's language.
QVariantMap pendingPaymentPanelFacts(const QString &langCode,
                                     const std::optional<CheckoutPaymentReceipt> &receipt,
                                     const QString &currency);

} // namespace quorvale
