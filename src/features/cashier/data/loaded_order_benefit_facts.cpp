/*
 * Turns a loaded order's adjustments and price lines into positive discount figures, kept apart by
 * source: items, the whole order, promotions and member coupons. The adjustments are walked first
 * for voids, then for live discounts, each looking up its price line for the item id or rate. A
 * further walk over the price lines sums coupons and promotions, passing over negative lines tied
 * to an adjustment, so one discount is not counted from both lists. The single-adjustment lookup
 * uses the same search as the full reading, so both pick a line by the same rule.
 */
#include "features/cashier/data/loaded_order_benefit_facts.h"

#include "core/json_readers.h"
#include "core/json_strict_readers.h"
#include "features/cashier/data/cashier_mapping_error.h"
#include "features/cashier/domain/cashier_arithmetic.h"

#include <QSet>

#include <numeric>

namespace quorvale {

using json::StrictObject;
using namespace cashier;

namespace {

// The entry's "metadata", or an empty object when it is absent or not an object.
StrictObject metadataOf(const StrictObject &entry, const json::Path &path)
{
    // With an empty object in its place, the reads on absent or malformed metadata find no value
    // and fall to their defaults, so such an entry is treated as naming no adjustment, coupon or
    // promotion.
    const QJsonValue value = entry.value("metadata");
    return StrictObject(value.isObject() ? value.toObject() : QJsonObject(), path);
}

// Any value in its text form, as sent.
QString rawText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    return json::text(value);
}

// The index of the adjustment's price line; `indices` are the lines' places in the answer.
std::optional<qsizetype> findPriceLine(const QList<QJsonObject> &priceLines,
    const QList<qsizetype> &indices, qint64 adjustmentId, const QString &kind, qint64 amountMinor,
    const json::Path &linesPath)
{
    for (qsizetype i = priceLines.size() - 1; i >= 0; --i) {
        const json::Path at(linesPath, indices.at(i));
        const StrictObject line(priceLines.at(i), at);
        const json::Path metaPath(at, "metadata");
        if (metadataOf(line, metaPath).integer("order_adjustment_id") == adjustmentId)
            return i;
    }
    // Reached only when no line names the id. The amount is compared signed, so a discount of -500
    // does not match a correction of +500. The line's type is trimmed and lower-cased here but
    // `kind` is not, so it must arrive in that form.
    for (qsizetype i = priceLines.size() - 1; i >= 0; --i) {
        const json::Path at(linesPath, indices.at(i));
        const StrictObject line(priceLines.at(i), at);
        if (line.integer("amount_minor", 0) == amountMinor
            && rawText(line.value("line_type")).trimmed().toLower() == kind)
            return i;
    }
    return std::nullopt;
}

} // namespace

std::optional<QJsonObject> priceLineForAdjustment(const QList<QJsonObject> &priceLines,
    qint64 adjustmentId, const QString &kind, qint64 amountMinor)
{
    // The work runs inside cashierMapping so that a reader's type error leaves as the
    // CashierMappingError the header promises.
    return cashierMapping([&]() -> std::optional<QJsonObject> {
        const json::Path root("price_lines");
        QList<qsizetype> indices(priceLines.size());
        // The caller's list is searched unfiltered, so each line's place in the answer is simply
        // its index: 0, 1, 2 and so on.
        std::iota(indices.begin(), indices.end(), 0);
        const std::optional<qsizetype> found
            = findPriceLine(priceLines, indices, adjustmentId, kind, amountMinor, root);
        if (!found)
            return std::nullopt;
        return priceLines.at(*found);
    });
}

LoadedOrderBenefitFacts loadedOrderBenefitFactsFromOrder(const QJsonObject &orderJson)
{
    return cashierMapping([&] {
        const json::Path root;
        const StrictObject order(orderJson, root);
        const json::Path adjustmentsPath(root, "adjustments");
        const json::Path linesPath(root, "price_lines");
        // Indices into the lists as sent, for error paths.
        QList<std::pair<qsizetype, QJsonObject>> adjustments;
        {
            qsizetype i = 0;
            for (const QJsonValue &value : order.list("adjustments")) {
                if (value.isObject())
                    adjustments.append({ i, value.toObject() });
                // Counts skipped entries too: for [object, null, object] the kept indices are 0
                // and 2, so an error names the place in the answer and not in the filtered list.
                ++i;
            }
        }
        QList<QJsonObject> priceLines;
        QList<qsizetype> priceLineIndices;
        {
            qsizetype i = 0;
            for (const QJsonValue &value : order.list("price_lines")) {
                if (value.isObject()) {
                    priceLines.append(value.toObject());
                    priceLineIndices.append(i);
                }
                ++i;
            }
        }

        LoadedOrderBenefitFacts facts;

        // Voids are gathered in a walk of their own because a void may stand before or after the
        // adjustment it cancels; the next loop needs the full set.
        QSet<qint64> voided;
        for (const auto &[index, object] : adjustments) {
            const json::Path at(adjustmentsPath, index);
            const StrictObject adjustment(object, at);
            if (rawText(adjustment.value("adjustment_type")) == u"adjustment_void") {
                const json::Path metaPath(at, "metadata");
                voided.insert(metadataOf(adjustment, metaPath).integer("voids_adjustment_id", 0));
            }
        }
        // 0 is the default for a void that names no target, not an id.
        voided.remove(0);

        for (const auto &[index, object] : adjustments) {
            const json::Path at(adjustmentsPath, index);
            const StrictObject adjustment(object, at);
            const qint64 id = adjustment.integer("id", 0);
            const qint64 amount = adjustment.integer("amount_minor", 0);
            // A live discount needs a real id, a negative amount and no void against it. Zero and
            // positive amounts are skipped here, before any price line is searched.
            if (id < 1 || amount >= 0 || voided.contains(id))
                continue;
            const QString kind = rawText(adjustment.value("adjustment_type")).trimmed().toLower();
            const QString reason = json::text(adjustment.value("reason"));
            const std::optional<qsizetype> found
                = findPriceLine(priceLines, priceLineIndices, id, kind, amount, linesPath);
            const json::Path linePath(linesPath, found ? priceLineIndices.at(*found) : 0);
            const std::optional<StrictObject> line = found
                ? std::optional<StrictObject>(StrictObject(priceLines.at(*found), linePath))
                : std::nullopt;
            // Without a price line there is no item to attach to, so a gift or item discount then
            // adds nothing to the facts.
            const qint64 itemId = line ? line->integer("order_item_id", 0) : 0;
            // Flips the sign, -500 becoming 500. The subtraction saturates because the lowest
            // qint64 has no positive counterpart.
            const qint64 positive = subSaturating(0, amount);
            if (itemId >= 1 && (kind == u"gift" || kind == u"item_discount")) {
                // Starts from what is already known of the item, so a gift and a discount on it
                // end up in one fact. Of two live gifts on the same item, the later replaces the
                // earlier.
                LoadedOrderItemBenefitFact fact = facts.itemFacts.value(itemId);
                if (kind == u"gift") {
                    fact.giftAdjustmentId = id;
                    fact.giftAmountMinor = positive;
                    fact.giftReason = reason;
                } else {
                    fact.discountAdjustmentId = id;
                    fact.discountAmountMinor = positive;
                    fact.discountReason = reason;
                }
                facts.itemFacts.insert(itemId, fact);
            } else if (kind == u"fixed" || kind == u"percentage" || kind == u"rounding") {
                facts.orderAdjustmentIds.append(id);
                facts.orderDiscountMinor = addSaturating(facts.orderDiscountMinor, positive);
                // The amount adds up while rate and type are overwritten: -300 "fixed" followed by
                // -200 "percentage" at 1000 basis points gives 500, 1000 and "percentage". A last
                // discount without a price line sets the rate back to 0.
                facts.orderDiscountRateBasisPoints
                    = line ? line->integer("rate_basis_points", 0) : 0;
                facts.orderDiscountType = kind;
                if (!reason.isEmpty())
                    facts.orderDiscountReason = reason;
            }
        }

        // Searched from the end and left at the first hit, so the latest code update decides, even
        // if the code it carries is empty.
        for (qsizetype i = adjustments.size() - 1; i >= 0; --i) {
            const json::Path at(adjustmentsPath, adjustments.at(i).first);
            const StrictObject adjustment(adjustments.at(i).second, at);
            if (rawText(adjustment.value("adjustment_type")) != u"promotion_code_update")
                continue;
            const json::Path metaPath(at, "metadata");
            facts.promotionCode
                = json::text(metadataOf(adjustment, metaPath).value("promotion_code")).toUpper();
            break;
        }

        struct Coupon {
            qint64 totalMinor = 0;
            QString label;
            QString code;
        };
        // Keeps the coupons in order of first appearance, which QHash does not; the closing loop
        // relies on it to choose the coupon whose id, label and code are reported.
        QList<qint64> couponOrder;
        QHash<qint64, Coupon> coupons;
        QStringList labels;
        QSet<QString> promotions;
        for (qsizetype i = 0; i < priceLines.size(); ++i) {
            const json::Path at(linesPath, priceLineIndices.at(i));
            const StrictObject line(priceLines.at(i), at);
            const json::Path metaPath(at, "metadata");
            const StrictObject meta = metadataOf(line, metaPath);
            const qint64 amount = line.integer("amount_minor", 0);
            const QString label = json::text(line.value("label"));
            // Both results are dropped: the reads are there to reject a value of the wrong kind,
            // also on lines no adjustment refers to.
            line.integer("order_item_id");
            line.integer("rate_basis_points");
            const qint64 couponId = meta.integer("member_coupon_id", 0);
            if (couponId >= 1) {
                // Must come before the operator[] below, which inserts the id and would make it
                // look already seen.
                if (!coupons.contains(couponId))
                    couponOrder.append(couponId);
                Coupon &coupon = coupons[couponId];
                // Corrections count against the coupon: lines of -500 and +200 leave 300.
                coupon.totalMinor = subSaturating(coupon.totalMinor, amount);
                // Only discount lines name the coupon, so a positive correction cannot replace its
                // label or code.
                if (amount < 0) {
                    if (!label.isEmpty())
                        coupon.label = label;
                    const QString code = json::text(meta.value("coupon_code"));
                    if (!code.isEmpty())
                        coupon.code = code;
                }
                continue;
            }
            // A line naming an adjustment belongs to the adjustments handled above and would
            // otherwise be taken for a promotion.
            if (amount >= 0 || meta.integer("order_adjustment_id", 0) >= 1)
                continue;
            const qint64 promotionId = meta.integer("promotion_id", 0);
            const QString promotionType = json::text(meta.value("promotion_type"));
            if (promotionId < 1 && promotionType.isEmpty())
                continue;
            if (!label.isEmpty() && !labels.contains(label))
                labels.append(label);
            // The prefixes keep id 5 and a type called "5" apart. Two lines of -100 for promotion
            // 5 and one of -50 with only a type give a count of 2 and a discount of 250.
            promotions.insert(promotionId >= 1 ? QStringLiteral("id:%1").arg(promotionId)
                                               : QStringLiteral("type:") + promotionType);
            facts.promotionDiscountMinor = subSaturating(facts.promotionDiscountMinor, amount);
        }

        for (const qint64 couponId : couponOrder) {
            const Coupon &coupon = coupons[couponId];
            // A coupon whose corrections cancel it, such as -500 and +500, is left out altogether,
            // so it cannot become the reported one.
            if (coupon.totalMinor <= 0)
                continue;
            facts.couponDiscountMinor = addSaturating(facts.couponDiscountMinor, coupon.totalMinor);
            facts.memberCouponId = couponId;
            facts.memberCouponLabel = coupon.label;
            facts.memberCouponCode = coupon.code;
        }
        facts.promotionLabel = labels.join(QStringLiteral(" + "));
        facts.promotionCount = promotions.size();
        return facts;
    });
}

} // namespace quorvale
