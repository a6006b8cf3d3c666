/*
 * Turns a preview answer into the cashier's own value, the promotion list first and the figures
 * after it. The strict reader throws on a value of the wrong kind, so a caller gets a complete
 * preview or an exception, not a half-filled one.
 */
#include "features/cashier/data/cashier_benefits_preview.h"

#include "core/json_readers.h"
#include "core/json_strict_readers.h"

#include <QSet>

namespace quorvale {

CashierBenefitsPreview CashierBenefitsPreview::fromJson(const QJsonObject &answer)
{
    const json::Path root("preview");
    const json::StrictObject object(answer, root);
    CashierBenefitsPreview preview;

    const QJsonArray results = object.list("promotion_results");
    preview.promotionCount = results.size();
    QSet<QString> seen;
    for (const QJsonValue &entry : results) {
        if (!entry.isObject())
            continue;
        const QJsonObject result = entry.toObject();
        const QString name = json::text(result.value(QLatin1String("default_name")));
        // The first entry of a name wins. Name and type are appended together, so both lists keep
        // the same length and an index means the same promotion in each. Entries named A, blank
        // and A give a count of 3 but one label.
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        preview.promotionLabels.append(name);
        preview.promotionTypes.append(json::text(result.value(QLatin1String("promotion_type"))));
    }

    // Figures the preview does not keep still have to be numbers.
    object.integer("subtotal_minor");
    object.integer("total_minor");
    preview.promotionCode = json::text(object.value("promotion_code")).toUpper();
    preview.benefitDiscountMinor = object.integer("discount_minor", 0);
    preview.couponDiscountMinor = object.integer("member_coupon_discount_minor", 0);
    preview.taxPriceMode = json::text(object.value("tax_price_mode"));
    preview.taxAmountMinor = object.integer("tax_minor", 0);
    preview.taxDisclaimer = json::text(object.value("tax_disclaimer"));
    preview.requiresCouponVoid = object.isTrue("requires_coupon_void");
    return preview;
}

} // namespace quorvale
