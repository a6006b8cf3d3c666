#pragma once

#include "features/realtime/domain/pos_realtime_models.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <initializer_list>
#include <optional>

namespace quorvale {

// The event types the terminal knows and what each asks of it, and the notice an event
// raises. Pure: the controller applies what these say.
struct PosRealtimeEvents {
    // Raises a notice.
    static bool isNoticeEvent(const QString &type);
    // "order.accepted" to "order.completed": the order's acceptance notices are done.
    static bool isOrderAcceptanceResolutionEvent(const QString &type);
    // "order.item_batch.accepted" to "order.item_batch.cancelled".
    static bool isItemBatchResolutionEvent(const QString &type);
    // The four ends of a transfer review.
    static bool isManualTransferResolutionEvent(const QString &type);
    // Moves the refresh counter.
    static bool isOperationalRefreshEvent(const QString &type);
    // Also refreshes the cashier's tables.
    static bool shouldRefreshTables(const QString &type);

    // Payload readers: the first key that gives a whole number (a number's integer part, or a
    // text spelling one), else 0; the first key that gives a non-blank text, trimmed, else "".
    static qint64 firstInt(const QJsonObject &payload, std::initializer_list<const char *> keys);
    static QString firstString(const QJsonObject &payload,
                               std::initializer_list<const char *> keys);
    // The order's display label: its display number unless that is a bare "#123", else its
    // order number, else "".
    static QString orderLabel(const QJsonObject &payload);
    // English, Spanish, simplified or traditional Chinese by the terminal language.
    static QString noticeText(const QString &language, const QString &english,
                              const QString &spanish, const QString &simplified,
                              const QString &traditional);
    // Replaces each "{name}" of `values` in one pass, so a value that itself looks like a
    // placeholder stays as written.
    static QString fill(const QString &text, const QHash<QString, QString> &values);

    // The notice of an event in the terminal language; nothing for a type that raises none.
    // `now` stamps an event without a readable "created_at".
    static std::optional<PosRealtimeNotice> noticeFromEvent(const PosRealtimeEnvelope &event,
                                                            const QString &language,
                                                            const QDateTime &now);
};

} // namespace quorvale
