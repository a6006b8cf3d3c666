// The menu catalog, tables and table sessions.
#include "shared/data/api/pos_api_client.h"

#include "shared/data/api/pos_request_fields.h"

namespace quorvale {

namespace {

// Reads the menu, catalog snapshot and tables of a restaurant, and changes item availability,
// table sessions and table parties. The two menu reads share one query builder, so they filter
// alike. The writes put their target id in the path and send a reason, which in most of them is a
// fixed text. Only the availability update accepts a caller's idempotency key.
QUrlQuery menuQuery(qint64 areaId, const QString &langCode, const QString &orderType)
{
    // An areaId of 0 leaves area_id out, so the request is not limited to an area. Order type and
    // language are sent even when empty.
    return PosRequestFields()
        .always("order_type", orderType)
        .always("lang_code", langCode)
        .ifPositive("area_id", areaId)
        .query();
}

} // namespace

QCoro::Task<QJsonObject> PosApiClient::listMenus(qint64 restaurantId, qint64 areaId,
                                                 QString langCode, QString orderType)
{
    return get(QStringLiteral("/v2/pos/restaurants/%1/menus").arg(restaurantId),
               menuQuery(areaId, langCode, orderType));
}

// Takes the same filters as listMenus and differs from it only in the path, so a change to
// menuQuery reaches both.
QCoro::Task<QJsonObject> PosApiClient::getCatalogSnapshot(qint64 restaurantId, qint64 areaId,
                                                          QString langCode, QString orderType)
{
    return get(QStringLiteral("/v2/pos/restaurants/%1/catalog-snapshot").arg(restaurantId),
               menuQuery(areaId, langCode, orderType));
}

QCoro::Task<QJsonObject> PosApiClient::listTables(qint64 restaurantId)
{
    return get(QStringLiteral("/v2/pos/restaurants/%1/tables").arg(restaurantId));
}

QCoro::Task<QJsonObject>
PosApiClient::updateMenuItemAvailability(qint64 menuItemId, std::optional<QString> idempotencyKey)
{
    // The flag is fixed to false, so this call can put an item back on sale but cannot mark it
    // sold out. Doing that would need another flag and another reason, not just a new caller.
    const QJsonObject body = PosRequestFields()
                                 .always("is_sold_out", false)
                                 .always("reason", QStringLiteral("stock_replenished"))
                                 .body();
    return put(QStringLiteral("/v2/pos/menu-items/%1/availability").arg(menuItemId), body,
               QStringLiteral("menu-item-availability-%1").arg(menuItemId),
               std::move(idempotencyKey));
}

QCoro::Task<QJsonObject> PosApiClient::moveTableSession(qint64 tableSessionId, qint64 targetTableId)
{
    // The session being moved is in the path and the destination table in the body. Both ids are
    // qint64, so the compiler will not notice swapped arguments.
    const QJsonObject body = PosRequestFields()
                                 .always("target_table_id", targetTableId)
                                 .always("reason", QStringLiteral("pos_table_move"))
                                 .body();
    return post(QStringLiteral("/v2/pos/table-sessions/%1/move-table").arg(tableSessionId), body,
                QStringLiteral("table-move"));
}

QCoro::Task<QJsonObject> PosApiClient::closeEmptyTableSession(qint64 tableSessionId)
{
    // Whether the session really is empty is not checked here; the method just sends the request
    // with that fixed reason.
    const QJsonObject body =
        PosRequestFields().always("reason", QStringLiteral("empty_session")).body();
    return post(QStringLiteral("/v2/pos/table-sessions/%1/close-empty").arg(tableSessionId), body,
                QStringLiteral("table-close-empty"));
}

QCoro::Task<QJsonObject> PosApiClient::completeAndCloseTableParty(qint64 tablePartyId,
                                                                  QString trigger, QString reason)
{
    // The trigger is sent even when empty, while an empty reason is dropped. The id is that of a
    // table party, not of the table session used by the two methods above.
    const QJsonObject body =
        PosRequestFields().always("trigger", trigger).ifNotEmpty("reason", reason).body();
    return post(QStringLiteral("/v2/pos/table-parties/%1/complete-and-close").arg(tablePartyId),
                body, QStringLiteral("table-party-complete-close"));
}

} // namespace quorvale
