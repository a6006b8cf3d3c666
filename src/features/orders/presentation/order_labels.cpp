/*
 * Turns an order's codes into short texts for a language code, with English, Spanish and Chinese
 * wordings kept inline. The label of a filter chip also serves as the label of a row's type, so
 * both read the same. Codes are compared exactly, case included. Nothing is kept between calls, so
 * a caller has to ask again when the language changes.
 */
#include "features/orders/presentation/order_labels.h"

#include "features/orders/domain/order_records.h"
#include "shared/i18n/pos_i18n.h"

namespace quorvale {

namespace {

QString text(const QString &langCode, const char *en, const char *es, const char *zhCN)
{
    return posAdhocTextForLang(langCode, QString::fromUtf8(en), QString::fromUtf8(es),
        QString::fromUtf8(zhCN));
}

} // namespace

// A value that matches none of the four codes falls through to the text for "all", which is why
// typeLabel checks the type itself before it calls here.
QString filterLabel(const QString &langCode, const QString &value)
{
    if (value == QLatin1String("dine_in"))
        return text(langCode, "Dine-in", "Mesa", "堂食");
    if (value == QLatin1String("takeaway"))
        return text(langCode, "Pickup", "Recogida", "到店自取");
    if (value == QLatin1String("delivery"))
        return text(langCode, "Delivery", "Entrega", "自营外卖");
    if (value == QLatin1String("platform"))
        return text(langCode, "Third-party", "Terceros", "第三方平台订单");
    return posT(langCode, QStringLiteral("cashier.all"));
}

QString typeLabel(const QString &langCode, const OrderSummary &order)
{
    // The source is tested before the type: a takeaway order from a platform reads "Third-party",
    // not "Pickup".
    if (order.orderSource == QLatin1String("platform"))
        return filterLabel(langCode, order.orderSource);
    if (order.orderType == QLatin1String("dine_in") || order.orderType == QLatin1String("takeaway")
        || order.orderType == QLatin1String("delivery"))
        return filterLabel(langCode, order.orderType);
    return order.orderType.isEmpty() ? QStringLiteral("-") : order.orderType;
}

QString batchStatusLabel(const QString &langCode, const QString &status)
{
    if (status == QLatin1String("submitted"))
        return text(langCode, "Awaiting confirmation", "Pendiente de confirmación", "加菜待确认");
    if (status == QLatin1String("accepted"))
        return text(langCode, "Accepted", "Aceptada", "已接收");
    if (status == QLatin1String("rejected"))
        return text(langCode, "Rejected", "Rechazada", "已拒绝");
    if (status == QLatin1String("cancelled"))
        return text(langCode, "Cancelled", "Cancelada", "已取消");
    return status;
}

} // namespace quorvale
